/*
 * Checks how the update answer is read. DecodeUtf16Text accepts only well-formed little-endian
 * UTF-16 with short lines, SplitLines breaks the text into lines, and VersionNumber turns the
 * first line into a number. ParseUpdateFile chains these and compares the number with
 * ProgramVersion. A file that fails to decode or has an unreadable version yields no answer at
 * all, while a readable one yields an answer whose Newer flag may be false.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "Utf16Text.h"
#include "service/ServiceText.h"
#include "service/UpdateFile.h"

using namespace dravik::service;

using dravik::test::utf16le;

TEST(ServiceText, SplitLinesCountsLikeAListOfLines)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // CR, LF and CRLF each end a line, and a final line end adds no empty line, so "\n" gives one
    // empty line and "" gives none.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\nb\r\n", {"a", "", "b"}},
        {"\n", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(ServiceText, OnlyCleanUtf16TextIsDecoded)
{
    struct Case {
        const char* what;
        QByteArray body;
        ByteOrderMark bom;
        bool decodes;
    };
    // A line may hold exactly kMaxLineLength characters, and one more is refused. A big-endian
    // mark, an odd byte count, NUL, escape characters and lone surrogates are refused, while a
    // proper surrogate pair passes.
    const QString longLine(kMaxLineLength, u'x');
    const Case cases[] = {
        {"with mark", utf16le("2.1\r\nтекст"), ByteOrderMark::Required, true},
        {"mark missing where required", utf16le("2.1", false), ByteOrderMark::Required, false},
        {"mark missing where optional", utf16le("Active=1", false), ByteOrderMark::Optional, true},
        {"big-endian mark", QByteArray("\xFE\xFF\x00\x32", 4), ByteOrderMark::Optional, false},
        {"odd byte count", utf16le("2.1") + 'x', ByteOrderMark::Required, false},
        {"NUL inside", utf16le(QString("2.1") + QChar(0) + "x"), ByteOrderMark::Required, false},
        {"escape character", utf16le(QString("a") + QChar(0x1B) + "[31m"), ByteOrderMark::Required, false},
        {"lone high surrogate", utf16le(QString("a") + QChar(0xD800) + "b"), ByteOrderMark::Required, false},
        {"lone low surrogate", utf16le(QString("a") + QChar(0xDC00)), ByteOrderMark::Required, false},
        {"surrogate pair", utf16le(QString("a") + QChar(0xD83D) + QChar(0xDE00)), ByteOrderMark::Required, true},
        {"longest line", utf16le(longLine + "\n" + longLine), ByteOrderMark::Required, true},
        {"line too long", utf16le(longLine + "x"), ByteOrderMark::Required, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeUtf16Text(c.body, c.bom).has_value(), c.decodes) << c.what;
    EXPECT_EQ(*DecodeUtf16Text(utf16le("2.1\r\nтекст"), ByteOrderMark::Required), QStringLiteral("2.1\r\nтекст"));
}

TEST(UpdateFile, VersionNumbers)
{
    // The text is trimmed, and anything but a plain decimal becomes 99.99, which ranks "2.0.1" as
    // newer.
    EXPECT_FLOAT_EQ(VersionNumber("2.1"), 2.1f);
    EXPECT_FLOAT_EQ(VersionNumber(" 2.0 "), 2.0f);
    EXPECT_FLOAT_EQ(VersionNumber("2.0.1"), 99.99f);
    EXPECT_FLOAT_EQ(VersionNumber("beta"), 99.99f);
}

TEST(UpdateFile, NewerVersionsAndTheirNotes)
{
    struct Case {
        const char* what;
        QString file;
        bool newer;
        QString version;
        QStringList notes;
    };
    const Case cases[] = {
        {"same version, whatever follows", "2.0\r\n01.02.2017\r\nnote\r\n", false, {}, {}},
        {"same version with blanks", " 2.0 \n01.02.2017\nnote", false, {}, {}},
        {"newer with one note", "2.1\r\n01.02.2017\r\nБыстрее", true, "2.1", {"• Быстрее"}},
        {"older", "1.9\r\n01.02.2017\r\nnote", false, {}, {}},
        {"two points: counts as 99.99", "2.0.1\n01.02.2017\nfix", true, "2.0.1", {"• fix"}},
        {"fewer than three lines", "9.9\n01.02.2017\n", false, {}, {}},
        {"only a version", "9.9", false, {}, {}},
        {"nine lines: notes 3 to 7", "3.0\nd\n1\n2\n3\n4\n5\n6\n7", true, "3.0", {"• 1", "• 2", "• 3", "• 4", "• 5"}},
        {"an empty note line stays", "2.5\nd\n\nb", true, "2.5", {"• ", "• b"}},
    };
    for (const Case& c : cases) {
        const std::optional<UpdateAnswer> a = ParseUpdateFile(utf16le(c.file), ProgramVersion);
        ASSERT_TRUE(a.has_value()) << c.what;
        EXPECT_EQ(a->Newer, c.newer) << c.what;
        EXPECT_EQ(a->Version, c.version) << c.what;
        EXPECT_EQ(a->Notes, c.notes) << c.what;
    }
}

TEST(UpdateFile, HostileOrBrokenFilesCountAsFailedChecks)
{
    struct Case {
        const char* what;
        QByteArray body;
    };
    // Each of these bodies gives no answer: no mark, an empty body, text that is not a version, a
    // 40-digit version, a trailing point, or embedded NUL bytes.
    const Case cases[] = {
        {"empty body", QByteArray()},
        {"only the mark", QByteArray("\xFF\xFE", 2)},
        {"no mark", utf16le("2.1\nd\nnote", false)},
        {"plain 8-bit text", QByteArray("2.1\r\n01.02.2017\r\nnote\r\n")},
        // 8-bit text behind a mark reads as one line of CJK characters: not a version.
        {"8-bit text behind a mark", QByteArray("\xFF\xFE") + QByteArray("2.1\r\n01.02.2017\r\nnotes\r\n")},
        {"one line of junk", utf16le("<?xml?>")},
        {"HTML page", utf16le("<html>\n<body>\n</body>\n</html>")},
        {"version of letters", utf16le("latest\nd\nnote")},
        {"version too long", utf16le(QString(40, u'9') + "\nd\nnote")},
        {"version ending in a point", utf16le("2.\nd\nnote")},
        {"junk bytes", QByteArray("\xFF\xFE\x00\x00\x01\x00\x02\x00", 8)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseUpdateFile(c.body, ProgramVersion).has_value()) << c.what;
}
