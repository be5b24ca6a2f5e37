// The RAW decoder on the real camera samples: opening, developing, thumbnails, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSamples.h"
#include "imaging/RotateBitmap32.h"
#include "raw/TPyLibraw.h"

using dravik::imaging::Bitmap32;
using namespace dravik::raw;

namespace {

// Expected sizes for one sample; the thumbnail pair is 0 x 0 for files whose thumbnail load must
// fail.
struct SampleFacts {
    const char* name;
    int fullW, fullH;   // developed at full size
    int halfW, halfH;   // developed at half size
    int thumbW, thumbH; // thumbnail fitted toward 160 x 120; 0 when the file has none
};

// Sizes as LibRaw 0.20.2 develops them (see the samples' README).
const SampleFacts kSamples[] = {
    {"IMG_5952.CR2", 3522, 2348, 1761, 1174, 216, 144},                  // JPEG 1728x1152 at 1/8
    {"RAW_CANON_D30_SRGB.CRW", 2176, 1448, 1088, 724, 180, 120},         // JPEG 1440x960 at 1/8
    {"RAW_KODAK_C330_FORMAT_NONE_YRGB.raw", 1216, 912, 1216, 912, 0, 0}, // 3-colour: half size is full
    {"RAW_KODAK_DC50.KDC", 768, 512, 384, 256, 160, 107},                // bitmap 96x64 resampled
    {"canon_eos_6d.dng", 1224, 816, 1224, 816, 256, 171},                // JPEG 1024x683 at 2/8
    {"colorchart.dng", 1734, 1156, 867, 578, 0, 0},
};

bool allOpaque(const Bitmap32& b)
{
    // Alpha is the top byte of each pixel; an empty bitmap passes, since all_of is true on an
    // empty range.
    return std::all_of(b.bits(), b.bits() + b.pixelCount(), [](uint32_t c) { return (c >> 24) == 0xFF; });
}

// Sets the process-wide cancel flag for one test and clears it again.
struct CancelGuard {
    // CancelRAWProcessing is process-wide, so the destructor lowers it again at scope exit and
    // later decoders run uncancelled.
    CancelGuard() { CancelRAWProcessing = true; }
    ~CancelGuard() { CancelRAWProcessing = false; }
};

} // namespace

// Missing samples are skipped one by one; the test is reported skipped only when none was found.
TEST(TPyLibraw, DevelopsEverySampleAtFullAndHalfSize)
{
    int tested = 0;
    for (const SampleFacts& s : kSamples) {
        const QString path = dravik::test::samplePath(QLatin1String(s.name));
        if (path.isEmpty())
            continue;
        SCOPED_TRACE(s.name);
        TPyLibraw decoder;
        ASSERT_TRUE(decoder.OpenRAWFile(path, false)) << decoder.LastResultStr().toStdString();
        EXPECT_EQ(decoder.PathCurrentFile(), path);
        // A plain open does not ask for half size.
        EXPECT_FALSE(decoder.BaseRAWParameters()->HalfSize);

        // One open is developed twice; switching HalfSize between the two developments takes
        // effect without reopening.
        for (bool half : {false, true}) {
            decoder.RAWParameters()->HalfSize = half;
            Bitmap32 image;
            ASSERT_TRUE(decoder.UpdateProcessedImage(&image, 0, 0)) << decoder.LastResultStr().toStdString();
            EXPECT_EQ(image.width(), half ? s.halfW : s.fullW) << "half " << half;
            EXPECT_EQ(image.height(), half ? s.halfH : s.fullH) << "half " << half;
            EXPECT_TRUE(allOpaque(image));
            int w = 0, h = 0;
            // DevelopedSize must predict exactly the size that developing produced.
            ASSERT_TRUE(decoder.DevelopedSize(half, w, h));
            EXPECT_EQ(w, image.width());
            EXPECT_EQ(h, image.height());
        }
        ++tested;
    }
    if (tested == 0)
        GTEST_SKIP() << "no samples in " << dravik::test::samplesDir().toStdString();
}

// JPEG thumbnails seem scaled by the smallest eighth that is not below the box: 1728 x 1152 at 1/8
// is 216 x 144, while 1024 x 683 needs 2/8 (256 x 171) because 1/8 would be 128 x 85; the 96 x 64
// bitmap is resampled by 160/96 to 160 x 107.
TEST(TPyLibraw, EmbeddedThumbnailsFittedTowardTheBox)
{
    int tested = 0;
    for (const SampleFacts& s : kSamples) {
        const QString path = dravik::test::samplePath(QLatin1String(s.name));
        if (path.isEmpty())
            continue;
        ++tested;
        SCOPED_TRACE(s.name);
        TPyLibraw decoder;
        // The 3 x 3 pre-filled bitmap shows whether a failed load writes anything into it.
        Bitmap32 thumb(3, 3);
        thumb.fill(0x12345678);
        const bool loaded = decoder.LoadThumbnailToIEBitmap(&thumb, path, 160, 120);
        if (s.thumbW == 0) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(decoder.LastResultStr(), QStringLiteral("Cannot unpack the image"));
            EXPECT_EQ(thumb.width(), 3) << "a failed thumbnail leaves the image alone";
            continue;
        }
        ASSERT_TRUE(loaded) << decoder.LastResultStr().toStdString();
        EXPECT_EQ(thumb.width(), s.thumbW);
        EXPECT_EQ(thumb.height(), s.thumbH);
        EXPECT_TRUE(allOpaque(thumb));
        // The base parameters come from the thumbnail's own open, which sets HalfSize.
        EXPECT_TRUE(decoder.BaseRAWParameters()->HalfSize) << "a thumbnail open asks for half size";
    }
    if (tested == 0)
        GTEST_SKIP() << "no samples in " << dravik::test::samplesDir().toStdString();
}

TEST(TPyLibraw, UnboxedThumbnailKeepsItsOwnSize)
{
    DRAVIK_REQUIRE_SAMPLE(path, "RAW_CANON_D30_SRGB.CRW");
    TPyLibraw decoder;
    Bitmap32 thumb;
    // A 0 x 0 box means no fitting, so the whole 1440 x 960 JPEG comes back.
    ASSERT_TRUE(decoder.LoadThumbnailToIEBitmap(&thumb, path, 0, 0));
    EXPECT_EQ(thumb.width(), 1440);
    EXPECT_EQ(thumb.height(), 960);
}

TEST(TPyLibraw, FailedOpensReportThePathAndForgetIt)
{
    DRAVIK_REQUIRE_SAMPLE(sample, "RAW_KODAK_DC50.KDC");
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString text = tmp.filePath(QStringLiteral("notes.CR2"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    const QString empty = tmp.filePath(QStringLiteral("empty.NEF"));
    // Opening for writing creates a zero-byte file; the temporary QFile closes it at once.
    QFile(empty).open(QIODevice::WriteOnly);

    const QString paths[] = {tmp.filePath(QStringLiteral("missing.CR2")), text, empty, tmp.path()};
    TPyLibraw decoder;
    // A good file is opened first so the loop can check what survives each failed open.
    ASSERT_TRUE(decoder.OpenRAWFile(sample, false));
    const TEXIFData exifBefore = *decoder.EXIFData();
    const TRAWParameters baseBefore = *decoder.BaseRAWParameters();
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(decoder.OpenRAWFile(path, false));
        EXPECT_EQ(decoder.LastResultStr(), QStringLiteral("Cannot open file: ") + path);
        EXPECT_TRUE(decoder.PathCurrentFile().isEmpty());
        // LibRaw's own result code must be non-zero whenever the open failed.
        EXPECT_NE(decoder.LastLibRawResult(), 0);
        // The shooting data and parameters of the last good file stay.
        EXPECT_EQ(*decoder.EXIFData(), exifBefore);
        EXPECT_EQ(*decoder.BaseRAWParameters(), baseBefore);
        // The handle left by a failed open has nothing to develop.
        Bitmap32 image(2, 2);
        image.fill(0xFF010203);
        // The 2 x 2 bitmap must keep its size and colour after the refused development.
        EXPECT_FALSE(decoder.LoadImageToBitmap32(&image, true));
        EXPECT_EQ(image.width(), 2);
        EXPECT_EQ(image.pixel(1, 1), 0xFF010203u);
    }
}

// Every sample is cut to 1, 30, 90 and 99 percent; each copy either develops or fails with one of
// three known messages, and a thumbnail load on it must return without crashing.
TEST(TPyLibraw, TruncatedFilesFailCleanlyOrDevelop)
{
    const QStringList samples = dravik::test::allSamples();
    if (samples.isEmpty())
        GTEST_SKIP() << "no samples in " << dravik::test::samplesDir().toStdString();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const QString& sample : samples) {
        QFile in(sample);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        for (int percent : {1, 30, 90, 99}) {
            // The percent prefix keeps the four copies of one sample apart in the same folder.
            const QString path = tmp.filePath(QStringLiteral("%1_%2").arg(percent).arg(QFileInfo(sample).fileName()));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The integer length truncates: 1 percent of 250,050 bytes is 2,500.
            out.write(bytes.left(bytes.size() * percent / 100));
            out.close();
            SCOPED_TRACE(path.toStdString());

            TPyLibraw decoder;
            decoder.RAWParameters()->HalfSize = true;
            Bitmap32 image;
            if (decoder.OpenRAWFile(path, false) && decoder.UpdateProcessedImage(&image, 0, 0)) {
                EXPECT_FALSE(image.isEmpty()); // LibRaw develops some damaged files; that is fine
                continue;
            }
            const QString why = decoder.LastResultStr();
            EXPECT_TRUE(why == QStringLiteral("Cannot open file: ") + path || why == QStringLiteral("Cannot unpack the image") ||
                        why.startsWith(QStringLiteral("Cannot develop the image: ")))
                << why.toStdString();
            Bitmap32 thumb;
            decoder.LoadThumbnailToIEBitmap(&thumb, path, 160, 120); // must not crash either
        }
    }
}

TEST(TPyLibraw, OpensAFileWithACyrillicName)
{
    DRAVIK_REQUIRE_SAMPLE(sample, "RAW_KODAK_DC50.KDC");
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Both the folder and the file name are non-ASCII, so the whole path must reach the decoder
    // intact.
    const QString path = tmp.filePath(QStringLiteral("Снимки лета/Закат №1.KDC"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(QFile::copy(sample, path));
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false)) << decoder.LastResultStr().toStdString();
    EXPECT_EQ(decoder.PathCurrentFile(), path);
    EXPECT_EQ(decoder.EXIFData()->Model, QStringLiteral("DC50"));
    Bitmap32 thumb;
    EXPECT_TRUE(decoder.LoadThumbnailToIEBitmap(&thumb, path, 0, 0));
}

// A second open replaces gamma and white balance with the second file's base values but keeps
// HalfSize as the caller set it.
TEST(TPyLibraw, SecondOpenKeepsHalfSizeAndReplacesTheRest)
{
    DRAVIK_REQUIRE_SAMPLE(first, "RAW_CANON_D30_SRGB.CRW");
    DRAVIK_REQUIRE_SAMPLE(second, "RAW_KODAK_DC50.KDC");
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(first, false));
    decoder.RAWParameters()->HalfSize = true;
    decoder.RAWParameters()->Gamma = 40;
    decoder.RAWParameters()->WhiteBalanceManualMul = {11, 12, 13};
    ASSERT_TRUE(decoder.OpenRAWFile(second, false));
    TRAWParameters expected = *decoder.BaseRAWParameters();
    expected.HalfSize = true;
    EXPECT_EQ(*decoder.RAWParameters(), expected);
    EXPECT_EQ(decoder.EXIFData()->Make, QStringLiteral("Kodak"));
    EXPECT_EQ(decoder.EXIFData()->ISO, 84);
    EXPECT_EQ(decoder.EXIFData()->FocalLength, 37);
}

TEST(TPyLibraw, RotationMatchesTurningTheUprightImage)
{
    DRAVIK_REQUIRE_SAMPLE(path, "RAW_KODAK_DC50.KDC");
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    decoder.RAWParameters()->HalfSize = true;
    Bitmap32 upright;
    ASSERT_TRUE(decoder.UpdateProcessedImage(&upright, 0, 0));
    for (int steps : {1, 1, 1, 1, -2}) {
        const int before = int(decoder.RAWParameters()->Flip);
        decoder.Rotate(steps);
        // The double modulo keeps negative sums in 0..3: before 0 with steps -2 gives -2 % 4 = -2,
        // then (-2 + 4) % 4 = 2.
        const int turns = ((before + steps) % 4 + 4) % 4;
        Bitmap32 developed;
        ASSERT_TRUE(decoder.UpdateProcessedImage(&developed, 0, 0));
        Bitmap32 expected = upright;
        dravik::imaging::RotateBitmap32(expected, turns);
        // Developing at the new flip must equal turning the upright image by the same number of
        // quarter turns.
        EXPECT_TRUE(developed == expected) << "quarter turns " << turns;
    }
}

// Rotate adds steps to the flip modulo 4: INT32_MIN is a multiple of 4 and leaves ifNone, and
// INT32_MAX leaves remainder 3, so from ifDeg90 it wraps to ifNone; both check that the sum is
// reduced without overflowing.
TEST(TPyLibraw, RotateStepsWrapAround)
{
    struct Case {
        TImageFlip start;
        int steps;
        TImageFlip expected;
    };
    const Case cases[] = {
        {ifNone, -1, ifDeg270}, {ifNone, 5, ifDeg90}, {ifDeg270, 1, ifNone}, {ifDeg90, 0, ifDeg90},
        {ifDeg180, -6, ifNone}, {ifNone, INT32_MIN, ifNone}, {ifDeg90, INT32_MAX, ifNone},
    };
    for (const Case& c : cases) {
        TPyLibraw decoder;
        decoder.RAWParameters()->Flip = c.start;
        decoder.Rotate(c.steps);
        EXPECT_EQ(decoder.RAWParameters()->Flip, c.expected) << int(c.start) << " by " << c.steps;
    }
}

TEST(TPyLibraw, UpdateProcessedImageFitsIntoTheBox)
{
    DRAVIK_REQUIRE_SAMPLE(path, "RAW_KODAK_DC50.KDC");
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    decoder.RAWParameters()->HalfSize = true;
    Bitmap32 image;
    // The half-size 384 x 256 image fitted into 100 x 100 scales by 100/384, giving 100 x 66.7,
    // which becomes 67.
    ASSERT_TRUE(decoder.UpdateProcessedImage(&image, 100, 100));
    EXPECT_EQ(image.width(), 100);
    EXPECT_EQ(image.height(), 67);
}

TEST(TPyLibraw, WithoutAHandleNothingIsDeveloped)
{
    TPyLibraw decoder;
    Bitmap32 image(1, 1);
    EXPECT_FALSE(decoder.LoadImageToBitmap32(&image, true));
    EXPECT_FALSE(decoder.UpdateProcessedImage(&image, 0, 0));
    EXPECT_FALSE(decoder.RAWParametersReadFromFile());
    EXPECT_FALSE(decoder.HasHandle());
    EXPECT_EQ(image.width(), 1);
    // Applying parameters creates a handle even though no file is open; developing from it must
    // still fail and leave the bitmap alone.
    decoder.RAWParametersApply(nullptr, false); // creates a handle with nothing opened
    EXPECT_TRUE(decoder.HasHandle());
    EXPECT_FALSE(decoder.UpdateProcessedImage(&image, 0, 0));
    EXPECT_EQ(image.width(), 1);
}

TEST(TPyLibraw, CancelledDevelopmentLeavesTheBitmapAlone)
{
    DRAVIK_REQUIRE_SAMPLE(path, "RAW_KODAK_DC50.KDC");
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    const QString before = decoder.LastResultStr();
    std::vector<TProgressEvent> events;
    // The callback collects every event so the test can check what the last one was.
    decoder.SetProgressCallback([&](TProgressEvent e, int) { events.push_back(e); });
    Bitmap32 image(2, 2);
    image.fill(0xFF0A0B0C);
    {
        CancelGuard cancel;
        // With the flag up, development stops and leaves the 2 x 2 bitmap as it was.
        EXPECT_FALSE(decoder.UpdateProcessedImage(&image, 0, 0));
    }
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.pixel(0, 0), 0xFF0A0B0Cu);
    // A cancelled development keeps the previous result text instead of writing an error.
    EXPECT_EQ(decoder.LastResultStr(), before) << "cancelling is silent";
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), TProgressEvent::Finished) << "the progress bar is hidden again";
    // LibRaw drops a cancelled file; once the flag is down, opening it again develops normally.
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    EXPECT_TRUE(decoder.UpdateProcessedImage(&image, 0, 0)) << decoder.LastResultStr().toStdString();
    EXPECT_EQ(image.width(), 768);
}

TEST(TPyLibraw, ProgressIsBracketedAndFollowsLibRawsStages)
{
    DRAVIK_REQUIRE_SAMPLE(path, "RAW_KODAK_DC50.KDC");
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    std::vector<std::pair<TProgressEvent, int>> events;
    decoder.SetProgressCallback([&](TProgressEvent e, int position) { events.emplace_back(e, position); });
    Bitmap32 image;
    ASSERT_TRUE(decoder.UpdateProcessedImage(&image, 0, 0));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().first, TProgressEvent::Started);
    EXPECT_EQ(events.back().first, TProgressEvent::Finished);
    int last = 0;
    // Events between the first and the last must all be stages, with positions that never go down.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].first, TProgressEvent::Stage);
        // 1 plus the bit count of a one-bit stage code: LibRaw's stages 1 << k land on k + 2.
        EXPECT_GE(events[i].second, 2);
        EXPECT_LE(events[i].second, 22);
        EXPECT_GE(events[i].second, last) << "stages come in order";
        last = events[i].second;
    }
}

TEST(TPyLibraw, DecodersOnSeveralThreadsGiveTheSameImages)
{
    DRAVIK_REQUIRE_SAMPLE(first, "RAW_KODAK_DC50.KDC");
    DRAVIK_REQUIRE_SAMPLE(second, "canon_eos_6d.dng");
    // Each call builds its own decoder; std::thread copies its arguments, so the output bitmap and
    // flag are passed through std::ref and the path through std::cref.
    auto develop = [](const QString& path, Bitmap32& out, bool& ok) {
        TPyLibraw decoder;
        decoder.RAWParameters()->HalfSize = true;
        ok = decoder.OpenRAWFile(path, false) && decoder.UpdateProcessedImage(&out, 0, 0);
    };
    Bitmap32 alone[2], together[2];
    bool okAlone[2] = {}, okTogether[2] = {};
    develop(first, alone[0], okAlone[0]);
    develop(second, alone[1], okAlone[1]);
    std::thread a(develop, std::cref(first), std::ref(together[0]), std::ref(okTogether[0]));
    std::thread b(develop, std::cref(second), std::ref(together[1]), std::ref(okTogether[1]));
    a.join();
    b.join();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(okAlone[i] && okTogether[i]) << i;
        // Running both decoders at once must give images identical to the ones developed one after
        // another.
        EXPECT_TRUE(alone[i] == together[i]) << i;
    }
}
