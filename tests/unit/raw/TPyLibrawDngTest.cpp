// The RAW decoder on synthetic DNGs of known content: exact orientation, thumbnails, shooting
// data, white balance and failures.
#include <gtest/gtest.h>

#include <ctime>

#include <QFile>
#include <QTemporaryDir>

#include "DngFixture.h"
#include "ImageCompare.h"
#include "imaging/RotateBitmap32.h"
#include "raw/TPyLibraw.h"

using namespace dravik::raw;
using namespace dravik::test;
using dravik::imaging::Bitmap32;

namespace {

// Each test gets its own temporary directory, removed with the fixture; write records a non-fatal
// failure when writeDng reports an error and returns the path anyway.
class TPyLibrawDng : public ::testing::Test {
protected:
    QString write(const DngDescription& d, const QString& name)
    {
        const QString path = dir_.filePath(name);
        QString error;
        EXPECT_TRUE(writeDng(d, path, &error)) << error.toStdString();
        return path;
    }
    QTemporaryDir dir_;
};

struct OrientationCase {
    int tiffOrientation;
    TImageFlip flip;
};
// Pairs the TIFF orientation tag with the flip the decoder should report: 1 upright, 3 half turn,
// 6 and 8 the two quarter turns.
const OrientationCase kOrientations[] = {{1, ifNone}, {3, ifDeg180}, {6, ifDeg90}, {8, ifDeg270}};

} // namespace

TEST_F(TPyLibrawDng, ThumbnailsAreTurnedUprightByTheFilesOrientation)
{
    // Every orientation is tried with an uncompressed bitmap thumbnail and with a JPEG one; the
    // file name joins kind and orientation, so each of the eight files is distinct.
    for (const DngThumbnail kind : {DngThumbnail::Bitmap, DngThumbnail::Jpeg}) {
        for (const OrientationCase& o : kOrientations) {
            SCOPED_TRACE(testing::Message() << "orientation " << o.tiffOrientation << " jpeg " << (kind == DngThumbnail::Jpeg));
            DngDescription d;
            d.thumbnail = kind;
            d.orientation = o.tiffOrientation;
            const QString path = write(d, QStringLiteral("thumb%1_%2.dng").arg(int(kind)).arg(o.tiffOrientation));

            TPyLibraw decoder;
            Bitmap32 thumb;
            ASSERT_TRUE(decoder.LoadThumbnailToIEBitmap(&thumb, path, 0, 0)) << decoder.LastResultStr().toStdString();
            // Flip in the base parameters is read from the file's orientation tag during the
            // thumbnail load.
            EXPECT_EQ(decoder.BaseRAWParameters()->Flip, o.flip);

            // The stored picture (red square top-left, blue top-right) turned clockwise by the flip.
            Bitmap32 expected = thumbnailPicture(d);
            // The test passes the flip's integer value as the number of quarter turns, so ifNone
            // through ifDeg270 must be 0 through 3.
            dravik::imaging::RotateBitmap32(expected, int(o.flip));
            const ImageDifference diff = compareImages(thumb, expected);
            ASSERT_TRUE(diff.sameSize) << thumb.width() << "x" << thumb.height();
            // A bitmap thumbnail must match exactly; a JPEG one may differ by up to 4 per channel
            // because of compression.
            EXPECT_LE(diff.maxChannelDifference, kind == DngThumbnail::Jpeg ? 4 : 0);
        }
    }
}

TEST_F(TPyLibrawDng, BitmapThumbnailIsResampledIntoTheBoxBeforeTurning)
{
    struct Case {
        int orientation, boxW, boxH, w, h;
    };
    // The 160 x 120 thumbnail scales by the smaller box ratio: min(100/160, 100/120) = 0.625 gives
    // 100 x 75, turned to 75 x 100; min(320/160, 480/120) = 2 gives 320 x 240; a 1 x 1 box still
    // yields one pixel.
    const Case cases[] = {
        {1, 100, 100, 100, 75}, // 160 x 120 into 100 x 100
        {6, 100, 100, 75, 100}, // the same, then turned
        {1, 320, 480, 320, 240}, // enlarged to fit
        {1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        DngDescription d;
        d.thumbnail = DngThumbnail::Bitmap;
        d.orientation = c.orientation;
        const QString path = write(d, QStringLiteral("box%1.dng").arg(c.orientation));
        TPyLibraw decoder;
        Bitmap32 thumb;
        ASSERT_TRUE(decoder.LoadThumbnailToIEBitmap(&thumb, path, c.boxW, c.boxH));
        EXPECT_EQ(thumb.width(), c.w) << c.boxW << "x" << c.boxH;
        EXPECT_EQ(thumb.height(), c.h) << c.boxW << "x" << c.boxH;
    }
}

// A monochrome DNG filled with a gradient must develop to grey pixels, with red, green and blue
// equal and alpha 255 everywhere.
TEST_F(TPyLibrawDng, OneColourImageBecomesEqualChannels)
{
    DngDescription d;
    d.monochrome = true;
    d.fill = DngFill::Gradient;
    const QString path = write(d, QStringLiteral("mono.dng"));
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    Bitmap32 image;
    ASSERT_TRUE(decoder.UpdateProcessedImage(&image, 0, 0)) << decoder.LastResultStr().toStdString();
    ASSERT_EQ(image.width(), d.width);
    int unequal = 0;
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        const uint32_t c = image.bits()[i];
        // Each comparison is a bool, so every mismatching pixel adds exactly 1 to unequal.
        unequal += dravik::imaging::redOf(c) != dravik::imaging::greenOf(c) ||
                   dravik::imaging::greenOf(c) != dravik::imaging::blueOf(c) || dravik::imaging::alphaOf(c) != 255;
    }
    EXPECT_EQ(unequal, 0);
    // Row 20 must get brighter from column 2 to column 60, proving the gradient survives rather
    // than a flat grey.
    EXPECT_LT(dravik::imaging::greenOf(image.pixel(2, 20)), dravik::imaging::greenOf(image.pixel(60, 20)));
}

TEST_F(TPyLibrawDng, ShootingDataAndBaseParametersAsWritten)
{
    DngDescription d;
    d.blackLevel = 512;
    d.orientation = 6;
    // The Cyrillic file name checks that non-ASCII paths reach the decoder intact.
    const QString path = write(d, QStringLiteral("снимок.dng"));
    TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));

    const TEXIFData& e = *decoder.EXIFData();
    EXPECT_EQ(e.Make, QStringLiteral("Testmaker"));
    EXPECT_EQ(e.Model, QStringLiteral("Synthetic One"));
    EXPECT_FLOAT_EQ(e.ShutterSpeed, 1 / 250.0f);
    EXPECT_NEAR(e.Aperture, 5.6, 1e-4);
    EXPECT_EQ(e.ISO, 400);
    EXPECT_EQ(e.FocalLength, 35);
    EXPECT_EQ(e.Artist, QStringLiteral("Ivan Testov"));
    EXPECT_EQ(e.Description, QStringLiteral("Synthetic test frame"));
    // LibRaw reads "2021:06:15 14:30:45" as local time.
    std::tm t{};
    // tm_year counts from 1900 (121 is 2021) and tm_mon from zero (5 is June); tm_isdst -1 lets
    // mktime decide daylight saving for that local time.
    t.tm_year = 121;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_hour = 14;
    t.tm_min = 30;
    t.tm_sec = 45;
    t.tm_isdst = -1;
    // Seconds from mktime are turned into days by dividing by 86400 and then shifted by 25569
    // days, the scale DateAndTime uses.
    EXPECT_DOUBLE_EQ(e.DateAndTime, double(uint32_t(std::mktime(&t))) / 86400 + 25569);

    const TRAWParameters& base = *decoder.BaseRAWParameters();
    // AsShotNeutral 0.5, 1, 2/3 is as-shot multipliers 2, 1, 1.5.
    EXPECT_EQ(base.WhiteBalanceManualMul, (TCChannelCorr{0, 0, -25}));
    EXPECT_EQ(base.BlackLevel, 512);
    EXPECT_EQ(base.Flip, ifDeg90);
    EXPECT_EQ(base.Gamma, 0);
    EXPECT_EQ(base.ExposureShift, 0);
    EXPECT_FALSE(base.HalfSize);

    // Developing without our parameters keeps the file's orientation.
    Bitmap32 image;
    ASSERT_TRUE(decoder.LoadImageToBitmap32(&image, false));
    // Orientation 6 is a quarter turn, so the developed image swaps the written width and height.
    EXPECT_EQ(image.width(), d.height);
    EXPECT_EQ(image.height(), d.width);
}

TEST_F(TPyLibrawDng, TruncatedAndForeignFilesFailWithTheirStep)
{
    DngDescription d;
    d.thumbnail = DngThumbnail::Jpeg;
    const QString full = write(d, QStringLiteral("full.dng"));
    // The layout gives the byte offsets of the preview and the mosaic, so each cut below lands in
    // a known part of the file.
    const std::optional<DngLayout> layout = readDngLayout(full);
    ASSERT_TRUE(layout);

    enum Expect { OpenFails, UnpackFails, Develops };
    struct Case {
        const char* where;
        qint64 bytes;
        Expect develop;
        int thumbnail; // 1 loads, 0 fails, -1 either
    };
    // Cuts before the preview break the directories and fail at open; later cuts open but fail at
    // unpacking; once the preview's bytes are whole the thumbnail must load even with the mosaic
    // cut, and a cut inside the preview may go either way.
    const Case cases[] = {
        {"header only", 8, OpenFails, 0},
        {"inside the directories", layout->previewOffset / 2, OpenFails, 0},
        {"inside the preview", layout->previewOffset + layout->previewLength / 2, UnpackFails, -1},
        {"inside the mosaic", layout->mosaicOffset + layout->mosaicLength / 2, UnpackFails, 1},
        {"last byte missing", layout->fileSize - 1, UnpackFails, 1},
        {"complete", layout->fileSize, Develops, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const QString path = dir_.filePath(QStringLiteral("cut%1.dng").arg(c.bytes));
        ASSERT_TRUE(writeTruncatedCopy(full, path, c.bytes));
        TPyLibraw decoder;
        Bitmap32 image;
        // The && skips UpdateProcessedImage when the open fails, so LastResultStr names the first
        // step that failed.
        const bool developed = decoder.OpenRAWFile(path, false) && decoder.UpdateProcessedImage(&image, 0, 0);
        EXPECT_EQ(developed, c.develop == Develops);
        if (c.develop == OpenFails) {
            EXPECT_EQ(decoder.LastResultStr(), QStringLiteral("Cannot open file: ") + path);
        }
        if (c.develop == UnpackFails) {
            EXPECT_EQ(decoder.LastResultStr(), QStringLiteral("Cannot unpack the image"));
        }
        Bitmap32 thumb;
        // The thumbnail is loaded from the path, independent of whether the open above succeeded.
        const bool thumbLoaded = decoder.LoadThumbnailToIEBitmap(&thumb, path, 80, 60);
        if (c.thumbnail >= 0) {
            EXPECT_EQ(thumbLoaded, c.thumbnail == 1) << decoder.LastResultStr().toStdString();
        }
    }

    // Text, an empty file, a plain TIFF and random bytes all carry the .dng extension and must
    // still be refused at open.
    for (const NonRawKind kind : {NonRawKind::Text, NonRawKind::Empty, NonRawKind::PlainTiff, NonRawKind::Garbage}) {
        const QString path = dir_.filePath(QStringLiteral("foreign%1.dng").arg(int(kind)));
        ASSERT_TRUE(writeNonRawFile(path, kind));
        TPyLibraw decoder;
        EXPECT_FALSE(decoder.OpenRAWFile(path, false)) << int(kind);
        EXPECT_EQ(decoder.LastResultStr(), QStringLiteral("Cannot open file: ") + path);
    }
}
