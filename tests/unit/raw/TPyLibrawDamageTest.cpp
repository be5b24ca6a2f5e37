// What the RAW decoder says about files it cannot read, and about files it can only partly read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSamples.h"
#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using dravik::imaging::Bitmap32;
using dravik::raw::TPyLibraw;
using dravik::raw::TRawDataState;

namespace {

// Returns true only when the file opens for writing and every byte is written; an empty array
// writes zero bytes and still counts as success, which is how the empty-file case below is made.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each case is refused at OpenRAWFile with the same fixed message plus the path, while
// LastLibRawErrorText carries the specific cause: a missing path, a zero-byte file, a directory,
// and, outside Windows, a symlink loop and a path that continues past a regular file.
TEST(TPyLibrawDamage, RefusedFilesNameTheRealCause)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString empty = tmp.filePath("empty.CR2");
    ASSERT_TRUE(writeFile(empty, {}));
    struct Case {
        QString path;
        QString cause;
    };
    std::vector<Case> cases = {
        {tmp.filePath("missing.CR2"), QStringLiteral("No such file or directory")},
        {empty, QStringLiteral("the file is empty, 0 bytes")},
        {tmp.path(), QStringLiteral("a folder, not a file")},
    };
#ifndef _WIN32
    const QString loop = tmp.filePath("loop.CR2");
    // The first link points at back.CR2 before that name exists, which symlink allows; the next
    // line makes back.CR2 point back at loop.CR2, so resolving either name never ends.
    ASSERT_EQ(::symlink(qPrintable(tmp.filePath("back.CR2")), qPrintable(loop)), 0);
    ASSERT_EQ(::symlink(qPrintable(loop), qPrintable(tmp.filePath("back.CR2"))), 0);
    cases.push_back({loop, QStringLiteral("Too many levels of symbolic links")});
    // /proc/self/status is a regular file, so a path that treats it as a folder fails with the
    // not-a-directory cause.
    cases.push_back({QStringLiteral("/proc/self/status/x.CR2"), QStringLiteral("Not a directory")});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A fresh decoder per case keeps one failure's result text from leaking into the next
        // case.
        TPyLibraw decoder;
        EXPECT_FALSE(decoder.OpenRAWFile(c.path, false));
        EXPECT_EQ(decoder.LastResultStr(), QStringLiteral("Cannot open file: ") + c.path);
        EXPECT_EQ(decoder.LastLibRawErrorText(), c.cause);
    }
}

TEST(TPyLibrawDamage, APictureCutShortIsReportedAsPartial)
{
    // A lossy DNG keeps its picture in JPEG tiles at the end of the file: cut inside the last
    // tiles, it still opens and develops, with the missing tiles grey.
    DRAVIK_REQUIRE_SAMPLE(sample, "canon_eos_6d.dng");
    QFile in(sample);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    struct Case {
        int permille;
        TRawDataState state;
    };
    // Only the uncut file (1000 per mille) must be complete; every shorter copy must still open
    // and develop, but report rdsPartial.
    for (const Case c : {Case {1000, TRawDataState::rdsComplete}, {999, TRawDataState::rdsPartial},
             {970, TRawDataState::rdsPartial}, {950, TRawDataState::rdsPartial}}) {
        SCOPED_TRACE(c.permille);
        const QString path = tmp.filePath(QStringLiteral("cut%1.dng").arg(c.permille));
        // Integer arithmetic truncates the length: a 10,000,000-byte sample at 970 per mille gives
        // a 9,700,000-byte copy.
        ASSERT_TRUE(writeFile(path, bytes.left(bytes.size() * c.permille / 1000)));
        TPyLibraw decoder;
        // HalfSize is set before opening and survives the open, so each cut copy is developed at
        // half size.
        decoder.RAWParameters()->HalfSize = true;
        ASSERT_TRUE(decoder.OpenRAWFile(path, false)) << decoder.LastResultStr().toStdString();
        Bitmap32 image;
        ASSERT_TRUE(decoder.UpdateProcessedImage(&image, 0, 0));
        EXPECT_FALSE(image.isEmpty());
        // The state is read after UpdateProcessedImage, because the missing tiles only show up
        // while the picture is decoded.
        EXPECT_EQ(decoder.RawDataState(), c.state);
    }
    EXPECT_FALSE(dravik::raw::PartialPictureMessage().isEmpty());
}

// Every uncut sample must report rdsComplete both after opening and after a thumbnail load; opened
// counts the files that were really RAW, so a folder holding only stray files still fails the
// test.
TEST(TPyLibrawDamage, WholeSamplesAreComplete)
{
    const QStringList samples = dravik::test::allSamples();
    if (samples.isEmpty())
        GTEST_SKIP() << "no samples in " << dravik::test::samplesDir().toStdString();
    int opened = 0;
    for (const QString& sample : samples) {
        SCOPED_TRACE(sample.toStdString());
        TPyLibraw decoder;
        if (!decoder.OpenRAWFile(sample, false))
            continue; // not a RAW file (a stray data file in the folder)
        ++opened;
        EXPECT_EQ(decoder.RawDataState(), TRawDataState::rdsComplete);
        Bitmap32 thumb;
        // Not every sample has a thumbnail, so only a successful load is followed by the second
        // state check.
        if (decoder.LoadThumbnailToIEBitmap(&thumb, sample, 160, 120)) {
            EXPECT_EQ(decoder.RawDataState(), TRawDataState::rdsComplete);
        }
    }
    EXPECT_GT(opened, 0);
}
