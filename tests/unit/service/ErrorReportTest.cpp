/*
 * Checks the text of an error report. ErrorReportLines turns an ErrorReportContext into labelled
 * lines. MemoryReportLine formats the memory figures behind the Memory line, and ProcFieldBytes
 * parses those figures from proc-style text. The last test reads this process's figures live and
 * is built on Linux only.
 */
#include <gtest/gtest.h>

#include "service/ErrorReport.h"
#include "service/MemoryReport.h"

using namespace dravik::service;

TEST(ErrorReport, LinesInOrderAndMissingSourcesLeftOut)
{
    ErrorReportContext c;
    c.ClassName = "std::runtime_error";
    c.Message = "Cannot open local .DAT file";
    c.LastOsError = 2;
    c.Form = "dravik::app::TMainForm";
    c.Control = "TrackBarGamma | QSlider";
    c.ActivePage = "PageSave";
    c.Memory = "2048 / 8192 (25%) | 312";
    c.ImageFile = "";
    c.ImageSize = QSize(0, 0);
    // Each field set here yields its line, even an empty image file or a 0x0 size, and the app and
    // version lines lead.
    EXPECT_EQ(ErrorReportLines(c), (QStringList{"App: Dravik", "Version: 2.0", "Class: std::runtime_error",
                                       "Message: Cannot open local .DAT file", "Last OS error: 2",
                                       "Form: dravik::app::TMainForm", "Control: TrackBarGamma | QSlider",
                                       "Active page: PageSave", "Memory: 2048 / 8192 (25%) | 312", "Image file: ",
                                       "Image dimensions: 0x0"}));

    // Fields left unassigned produce no line at all, whereas the empty image file above still
    // produced one.
    ErrorReportContext bare;
    bare.ClassName = "int";
    bare.Memory = "1 / 2 (50%) | 3";
    EXPECT_EQ(ErrorReportLines(bare),
        (QStringList{"App: Dravik", "Version: 2.0", "Class: int", "Memory: 1 / 2 (50%) | 3"}));
}

TEST(MemoryReport, LineFromTheFigures)
{
    MemoryFigures f;
    // This is 2048 MiB plus one byte short of another MiB, so dividing by 1048576 keeps 2048.
    f.AvailablePhysical = 2048ull * 1048576 + 1048575; // truncated to whole MiB
    f.TotalPhysical = 8192ull * 1048576;
    f.LoadPercent = 75;
    f.WorkingSet = 312ull << 20;
    // Both cases fit the shown percentage being 100 minus LoadPercent: 100 − 75 = 25, and 100 − 0
    // = 100 for default figures, where a ratio of 0 / 0 could not give it.
    EXPECT_EQ(MemoryReportLine(f), QStringLiteral("2048 / 8192 (25%) | 312"));
    EXPECT_EQ(MemoryReportLine(MemoryFigures{}), QStringLiteral("0 / 0 (100%) | 0"));
}

TEST(MemoryReport, ProcFields)
{
    const QByteArray meminfo = "MemTotal:        8388608 kB\nMemFree:   1 kB\nMemAvailable:    2097152 kB\n"
                               "HugePages_Total:       0\nVmRSSX: 5 kB\nbroken: x kB\n";
    // A value with a kB unit is multiplied by 1024, and a bare number such as HugePages_Total is
    // still read. The key must end at the colon, so VmRSS does not match VmRSSX, and a value that
    // is not a number gives no result.
    EXPECT_EQ(ProcFieldBytes(meminfo, "MemTotal"), 8388608ull * 1024);
    EXPECT_EQ(ProcFieldBytes(meminfo, "MemAvailable"), 2097152ull * 1024);
    EXPECT_EQ(ProcFieldBytes(meminfo, "HugePages_Total"), 0ull);
    EXPECT_FALSE(ProcFieldBytes(meminfo, "VmRSS").has_value()); // no prefix matches
    EXPECT_FALSE(ProcFieldBytes(meminfo, "broken").has_value());
    EXPECT_FALSE(ProcFieldBytes(QByteArray(), "MemTotal").has_value());
}

#ifdef __linux__
TEST(MemoryReport, ThisProcessHasFigures)
{
    // Live figures can only be checked against bounds, not exact values.
    const MemoryFigures f = ReadMemoryFigures();
    EXPECT_GT(f.TotalPhysical, 0u);
    EXPECT_LE(f.AvailablePhysical, f.TotalPhysical);
    EXPECT_GT(f.WorkingSet, 0u);
    EXPECT_GE(f.LoadPercent, 0);
    EXPECT_LE(f.LoadPercent, 100);
}
#endif
