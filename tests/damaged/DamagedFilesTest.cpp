// The damaged-file table through the decoder and through the editor controller: each file is
// refused, shown as partial with the message, or shown whole, as the table says. Built on its own
// so that CI can run it under the sanitizers without building every test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include "DamagedFiles.h"
#include "EventLoopWait.h"
#include "SettingsSandbox.h"
#include "editor/TMainHelper.h"
#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace dravik;
using test::DamageOutcome;
using test::DamagedFile;

namespace {

// Builds the application, the settings sandbox, the temporary folder and the damaged files once
// for the suite. Every test reads them through these statics.
class DamagedFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication requires argc and argv to stay valid for its lifetime, hence the
        // statics.
        static int argc = 1;
        static char name[] = "dravik_damaged_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        sandbox = std::make_unique<test::SettingsSandbox>();
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        // Also counts, in missingSamples, the sample files that could not be found.
        files = test::writeDamagedFiles(folder->path(), &missingSamples);
    }
    static void TearDownTestSuite()
    {
        // Tears down in reverse order of creation. The files go first, the folder and its contents
        // next, and the application last.
        files.clear();
        folder.reset();
        sandbox.reset();
        app.reset();
    }

    // The count of files per outcome, as the figures list them.
    static void printCounts(const char* who, const std::map<DamageOutcome, int>& counts)
    {
        // count() guards each at(), which would throw for an outcome that never happened. Such an
        // outcome prints as 0.
        std::printf("[ figures  ] %s: refused %d, partial %d, whole %d (%d sample files absent)\n", who,
                    counts.count(DamageOutcome::Refused) ? counts.at(DamageOutcome::Refused) : 0,
                    counts.count(DamageOutcome::Partial) ? counts.at(DamageOutcome::Partial) : 0,
                    counts.count(DamageOutcome::Whole) ? counts.at(DamageOutcome::Whole) : 0, missingSamples);
    }

    static inline std::unique_ptr<QCoreApplication> app;
    static inline std::unique_ptr<test::SettingsSandbox> sandbox;
    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline std::vector<DamagedFile> files;
    static inline int missingSamples = 0;
};

TEST_F(DamagedFiles, TheDecoderGivesEachFileItsOutcome)
{
    // The synthetic files alone make eleven. Sample files can only add to that.
    ASSERT_GE(files.size(), 11u) << "the synthetic files are always there";
    std::map<DamageOutcome, int> counts;
    for (const DamagedFile& f : files) {
        SCOPED_TRACE((f.name + QStringLiteral(": ") + f.what).toStdString());
        raw::TPyLibraw decoder;
        decoder.RAWParameters()->HalfSize = true;
        imaging::Bitmap32 image;
        // UpdateProcessedImage runs only if the file opened. A failure at either step counts as
        // refused.
        const bool developed = decoder.OpenRAWFile(f.path, false) && decoder.UpdateProcessedImage(&image, 0, 0);
        // Partial needs a developed image and rdsPartial. A developed image in any other state is
        // whole.
        const DamageOutcome got = !developed ? DamageOutcome::Refused
            : decoder.RawDataState() == raw::TRawDataState::rdsPartial ? DamageOutcome::Partial
                                                                        : DamageOutcome::Whole;
        ++counts[got];
        // Comparing outcome names makes a failure readable. The decoder's own messages are
        // appended to it.
        EXPECT_EQ(test::outcomeName(got).toStdString(), test::outcomeName(f.expected).toStdString()) << decoder.LastResultStr().toStdString() << " / "
                                                                       << decoder.LastLibRawErrorText().toStdString();
        if (developed) {
            EXPECT_FALSE(image.isEmpty());
        } else {
            // A refusal must carry a non-empty reason.
            EXPECT_FALSE(decoder.LastResultStr().isEmpty()) << "a refusal says why";
        }
    }
    printCounts("decoder", counts);
}

TEST_F(DamagedFiles, ThumbnailsOfDamagedFilesAreTheSameEveryTime)
{
    // A thumbnail made from memory LibRaw never filled would differ between two loads. The
    // KDC's bitmap thumbnail is cut by the cut at a tenth of the file: shown, and marked partial.
    int cutThumbnails = 0;
    for (const DamagedFile& f : files) {
        SCOPED_TRACE(f.name.toStdString());
        imaging::Bitmap32 first, second;
        raw::TPyLibraw a, b;
        // Two separate decoders load the same file at 96×64, and both must agree on success.
        const bool loaded = a.LoadThumbnailToIEBitmap(&first, f.path, 96, 64);
        ASSERT_EQ(b.LoadThumbnailToIEBitmap(&second, f.path, 96, 64), loaded);
        // The KDC must load and be marked partial.
        if (f.name == QStringLiteral("RAW_KODAK_DC50-100.KDC")) {
            ++cutThumbnails;
            EXPECT_TRUE(loaded);
            EXPECT_EQ(a.RawDataState(), raw::TRawDataState::rdsPartial);
        }
        if (!loaded)
            continue;
        ASSERT_EQ(first.width(), second.width());
        ASSERT_EQ(first.height(), second.height());
        // Compares width × 4 bytes per row, the 32-bit pixels only. A width of 96 gives 384 bytes.
        for (int y = 0; y < first.height(); ++y)
            ASSERT_EQ(0, std::memcmp(first.scanLine(y), second.scanLine(y), size_t(first.width()) * 4)) << "row " << y;
    }
    // The KDC is only certain to be among the files when no sample is missing.
    if (missingSamples == 0) {
        EXPECT_EQ(cutThumbnails, 1);
    }
}

TEST_F(DamagedFiles, TheEditorSaysWhatItShows)
{
    editor::TMainHelper helper(sandbox->appDataDir());
    helper.setChangeDelay(30);
    QStringList errors, damaged;
    QObject::connect(&helper, &editor::TMainHelper::errorOccurred, [&](const QString& m) { errors << m; });
    QObject::connect(&helper, &editor::TMainHelper::pictureDamaged, [&](const QString& m) { damaged << m; });
    std::map<DamageOutcome, int> counts;
    for (const DamagedFile& f : files) {
        SCOPED_TRACE((f.name + QStringLiteral(": ") + f.what).toStdString());
        errors.clear();
        damaged.clear();
        // After each load, events are pumped until the helper is neither loading nor busy, so
        // every signal has arrived.
        helper.LoadImageToEditor(f.path, false, true);
        ASSERT_TRUE(test::processEventsUntil([&] { return !helper.IsLoading() && !helper.IsBusy(); }));
        // An error means refused even if a damage message also came. No message at all means
        // whole.
        const DamageOutcome got = !errors.isEmpty() ? DamageOutcome::Refused
            : !damaged.isEmpty()                    ? DamageOutcome::Partial
                                                    : DamageOutcome::Whole;
        ++counts[got];
        EXPECT_EQ(test::outcomeName(got).toStdString(), test::outcomeName(f.expected).toStdString()) << errors.join(' ').toStdString();
        EXPECT_LE(errors.size() + damaged.size(), 1) << "one message a file";
        for (const QString& m : errors + damaged)
            EXPECT_TRUE(m.contains(QDir::toNativeSeparators(f.path))) << "names the file: " << m.toStdString();
        if (got == DamageOutcome::Partial) {
            EXPECT_TRUE(damaged[0].contains(raw::PartialPictureMessage())) << damaged[0].toStdString();
        }
        // Partial and whole pictures both become the current image and are shown.
        if (got != DamageOutcome::Refused) {
            EXPECT_EQ(helper.PathCurrentImg(), f.path);
            EXPECT_TRUE(helper.ViewImage()) << "the picture is shown";
        }
    }
    printCounts("editor", counts);
}

#ifndef _WIN32
// Uses mkfifo and symlink, so it runs only off Windows.
TEST_F(DamagedFiles, TheEditorSaysWhatAnEntryIs)
{
    // Entries that exist but are no photograph file: each is named for what it is.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe.CR2"));
    // A FIFO with a raw extension, so the name alone does not give it away.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString loop = dir.filePath(QStringLiteral("loop.CR2"));
    // loop.CR2 points at back.CR2, which the next line points back at loop.CR2, closing a cycle.
    // symlink does not need its target to exist.
    ASSERT_EQ(::symlink(qPrintable(dir.filePath(QStringLiteral("back.CR2"))), qPrintable(loop)), 0);
    ASSERT_EQ(::symlink(qPrintable(loop), qPrintable(dir.filePath(QStringLiteral("back.CR2")))), 0);
    const QString dangling = dir.filePath(QStringLiteral("dangling.CR2"));
    // gone.CR2 is never created, so this link dangles.
    ASSERT_EQ(::symlink(qPrintable(dir.filePath(QStringLiteral("gone.CR2"))), qPrintable(dangling)), 0);
    struct Case {
        QString path;
        QString says;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("не обычный файл")},
        {loop, QStringLiteral("петля символических ссылок")},
        {dangling, QStringLiteral("ссылка указывает на несуществующий файл")},
        {dir.filePath(QStringLiteral("missing.CR2")), QStringLiteral("не найден")},
    };
    editor::TMainHelper helper(sandbox->appDataDir());
    QStringList errors;
    QObject::connect(&helper, &editor::TMainHelper::errorOccurred, [&](const QString& m) { errors << m; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        errors.clear();
        helper.LoadImageToEditor(c.path);
        // Each entry gives exactly one error, carrying its own wording and the path.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.says)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(c.path))) << errors[0].toStdString();
    }
}
#endif

} // namespace
