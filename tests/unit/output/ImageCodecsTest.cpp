/*
 * Exercises the output codecs: JPEG, PNG, BMP and TIFF encoding, JPEG decoding into RGB and into
 * 32-bit bitmaps, and the EXIF block writer. PNG and TIFF files are read back with libpng and
 * libtiff, EXIF with exiftool when it is installed, and JPEG through the module's own decoders.
 * The JPEG tests also require repeatable output, equal bytes from the RGB and bitmap paths, early
 * stops on cancel or a size cap, a decoding that runs while the file is written, and reduced
 * decodings in eighths.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <QFile>
#include <QTemporaryDir>

#include "OutputTestImages.h"
#include "output/ImageCodecs.h"

using namespace dravik::output;
using dravik::imaging::Bitmap32;
using dravik::output::testing::exiftoolPath;
using dravik::output::testing::exiftoolTags;
using dravik::output::testing::makeTestImage;

namespace {

// Returns the largest per-byte difference over a.rgb. b must hold at least as many bytes, as a
// same-size decoding does.
int maxDifference(const Image24& a, const Image24& b)
{
    int m = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        m = std::max(m, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return m;
}

// Returns the written path, or an empty string when the file cannot be opened for writing.
QString writeTemp(const QTemporaryDir& dir, const QString& name, const Bytes& data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    return path;
}

ExifFields fullExif()
{
    ExifFields e;
    e.make = "Canon";
    e.model = "Canon EOS 30D";
    e.dateTime = "2009:07:21 13:03:20";
    e.artist = "Test Artist";
    e.description = "A test picture";
    // APEX aperture value 2·log2(N): f/22 gives about 8.92, which exiftool -n shows back as the
    // f-number 22.
    e.apertureValue = 2.0 * std::log2(22.0);
    // APEX shutter speed value −log2(t): 1/400 s gives about 8.64.
    e.shutterSpeedValue = -std::log2(1.0 / 400.0);
    e.iso = 640;
    e.focalLength = 22.0;
    return e;
}

// The raster's colours as a 32-bit bitmap, with an alpha that varies and must be ignored.
Bitmap32 bitmapOf(const Image24& img)
{
    Bitmap32 bmp(img.width, img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.row(y) + 3 * x;
            // The alpha byte wraps modulo 256, so x = 7, y = 0 gives 259 → 3. The encoders must
            // ignore it.
            bmp.setPixel(x, y, dravik::imaging::makeColor(p[0], p[1], p[2], uint8_t(x * 37 + y)));
        }
    return bmp;
}

} // namespace

TEST(ImageCodecs, JpegRoundTripKeepsSizeAndColoursCloseAndHonoursSmoothing)
{
    const Image24 img = makeTestImage(123, 77); // odd sizes exercise partial MCUs
    const Bytes jpeg = encodeJpeg(img, 95, 0);
    ASSERT_GT(jpeg.size(), 100u);
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const Image24 back = decodeJpeg(jpeg);
    ASSERT_EQ(back.width, 123);
    ASSERT_EQ(back.height, 77);
    // A loose bound, because quality 95 is lossy and the test image carries per-pixel noise.
    EXPECT_LT(maxDifference(img, back), 80);
    // The same input gives the same bytes; smoothing gives other bytes.
    EXPECT_EQ(encodeJpeg(img, 95, 0), jpeg);
    EXPECT_NE(encodeJpeg(img, 95, 60), jpeg);
    // A file cut to its first 50 bytes must raise CodecError rather than return a partial picture.
    EXPECT_THROW(decodeJpeg(Bytes(jpeg.begin(), jpeg.begin() + 50)), CodecError);
    const Bytes garbage(300, 0x42);
    // Three hundred 0x42 bytes lack the start-of-image marker.
    EXPECT_THROW(decodeJpeg(garbage), CodecError);
}

TEST(ImageCodecs, JpegCancelAndSizeCapStopEarly)
{
    const Image24 img = makeTestImage(256, 256);
    std::atomic<bool> cancel{true};
    // With the cancel flag already set, the encoder stops and returns no bytes.
    EXPECT_TRUE(encodeJpeg(img, 90, 0, {}, &cancel).empty());
    const Bytes full = encodeJpeg(img, 90, 0);
    JpegStop under;
    // A cap of half the full size is passed part way through. The encoder then returns nothing and
    // reports why through stoppedOverCap.
    under.sizeCap = int64_t(full.size()) / 2;
    EXPECT_TRUE(encodeJpeg(img, 90, 0, {}, under).empty());
    EXPECT_TRUE(under.stoppedOverCap);
    JpegStop exact;
    exact.sizeCap = int64_t(full.size()); // a file of exactly the cap is not over it
    // At the cap, the output is the same bytes as an uncapped encode.
    EXPECT_EQ(encodeJpeg(img, 90, 0, {}, exact), full);
    EXPECT_FALSE(exact.stoppedOverCap);
}

// The 32-bit paths skip the 24-bit copy and must change nothing: the same file from the bitmap
// as from its RGB copy, and the same colours decoded into a bitmap as into RGB.
TEST(ImageCodecs, JpegThroughBitmap32MatchesTheRgbPathExactly)
{
    ExifFields exif;
    exif.make = "Canon";
    // One EXIF block is shared by the cases that carry it, so both paths embed identical APP1
    // bytes.
    const Bytes app1 = buildExifApp1(exif);
    struct Case {
        int w, h, quality, smoothing;
        bool withExif;
    };
    // Sizes off the 16-pixel MCU grid and the 16-row batches of the row loops.
    const Case cases[] = {
        {1, 1, 80, 0, false}, {17, 9, 95, 0, false}, {123, 77, 85, 0, true},
        {64, 33, 10, 30, false}, {300, 200, 100, 0, false},
    };
    for (const Case& c : cases) {
        // Seeding with w·h gives each case different noise.
        const Image24 rgb = makeTestImage(c.w, c.h, uint32_t(c.w * c.h));
        const Bytes expected = encodeJpeg(rgb, c.quality, c.smoothing, c.withExif ? app1 : Bytes{});
        const Bytes jpeg = encodeJpeg(bitmapOf(rgb), c.quality, c.smoothing, c.withExif ? app1 : Bytes{});
        // The test requires byte equality, not just similar colours: the bitmap path must
        // reproduce the RGB path's file exactly.
        ASSERT_EQ(jpeg, expected) << c.w << "x" << c.h << " q" << c.quality;

        const Image24 decoded = decodeJpeg(jpeg);
        Bitmap32 bmp(5, 5); // a bitmap of another size is resized
        decodeJpegToBitmap32(jpeg.data(), jpeg.size(), bmp);
        ASSERT_EQ(bmp.width(), c.w);
        ASSERT_EQ(bmp.height(), c.h);
        int mismatches = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint8_t* p = decoded.row(y) + 3 * x;
                // Each pixel of the bitmap decoding must equal makeColor of the RGB decoder's
                // bytes at the same place.
                mismatches += bmp.pixel(x, y) != dravik::imaging::makeColor(p[0], p[1], p[2]);
            }
        EXPECT_EQ(mismatches, 0) << c.w << "x" << c.h << " q" << c.quality;
    }
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(encodeJpeg(bitmapOf(makeTestImage(64, 64)), 90, 0, {}, &cancel).empty());
    // An empty bitmap has nothing to encode and raises CodecError.
    EXPECT_THROW(encodeJpeg(Bitmap32(), 90, 0), CodecError);
}

// The preview's JPEG is decoded on a second thread as the encoder writes it, chunk by chunk:
// the file must be encodeJpeg's and the picture that file's decoding, from either source.
TEST(ImageCodecs, JpegDecodedWhileEncodedIsTheFileAndItsDecoding)
{
    ExifFields exif;
    exif.model = "Canon EOS 30D";
    struct Case {
        int w, h, quality;
        bool withExif;
    };
    const Case cases[] = {
        {1, 1, 80, false},     // less than one chunk
        {123, 77, 85, true},
        {640, 480, 100, false}, // many chunks
    };
    for (const Case& c : cases) {
        const Image24 rgb = makeTestImage(c.w, c.h, 7);
        const Bytes app1 = c.withExif ? buildExifApp1(exif) : Bytes{};
        const Bytes expected = encodeJpeg(rgb, c.quality, 0, app1);
        Bitmap32 expectedPicture;
        // The reference picture is the ordinary decoding of the ordinary file.
        decodeJpegToBitmap32(expected.data(), expected.size(), expectedPicture);
        for (const bool fromBitmap : {false, true}) {
            Bitmap32 decoded;
            // Both overloads must give encodeJpeg's file and fill decoded with exactly the
            // reference picture.
            const Bytes jpeg = fromBitmap ? encodeJpegDecoding(bitmapOf(rgb), c.quality, 0, app1, decoded)
                                          : encodeJpegDecoding(rgb, c.quality, 0, app1, decoded);
            EXPECT_EQ(jpeg, expected) << c.w << "x" << c.h << (fromBitmap ? " bitmap" : " rgb");
            EXPECT_TRUE(decoded == expectedPicture) << c.w << "x" << c.h << (fromBitmap ? " bitmap" : " rgb");
        }
    }
    // Keeps the 640×480 quality-100 case above 131072 bytes (4 << 15), so it still spans many
    // chunks.
    EXPECT_GT(encodeJpeg(makeTestImage(640, 480, 7), 100, 0).size(), size_t(4) << 15);
    // An encoder that fails before its first byte must not leave the decoder waiting.
    Image24 tooWide;
    // 70000 columns exceed JPEG's 65535-pixel limit on a side, so the encoder throws at once. The
    // call must surface CodecError instead of blocking on the decoding thread.
    tooWide.resize(70000, 1);
    Bitmap32 decoded;
    EXPECT_THROW(encodeJpegDecoding(tooWide, 90, 0, {}, decoded), CodecError);
    EXPECT_THROW(encodeJpegDecoding(Image24(), 90, 0, {}, decoded), CodecError);
}

TEST(ImageCodecs, DecodingADamagedJpegIntoABitmapLeavesItEmpty)
{
    const Bytes jpeg = encodeJpeg(makeTestImage(40, 30), 90, 0);
    const Bytes garbage(300, 0x42);
    struct Case {
        const char* what;
        const uint8_t* data;
        size_t size;
    };
    const Case cases[] = {
        {"truncated", jpeg.data(), 50},
        {"not a JPEG", garbage.data(), garbage.size()},
        {"no data", nullptr, 0},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty 8×8 bitmap shows that a failed decode clears it.
        Bitmap32 bmp(8, 8);
        EXPECT_THROW(decodeJpegToBitmap32(c.data, c.size, bmp), CodecError) << c.what;
        EXPECT_TRUE(bmp.isEmpty()) << c.what;
    }
}

TEST(ImageCodecs, PngIsLossless)
{
    const Image24 img = makeTestImage(61, 33);
    const Bytes data = encodePng(img);
    png_image pi;
    // The simplified libpng read API needs a zeroed png_image with its version set before the
    // first call.
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&pi, data.data(), data.size()));
    EXPECT_EQ(pi.width, 61u);
    EXPECT_EQ(pi.height, 33u);
    // The encoder writes no alpha channel.
    EXPECT_EQ(pi.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    // Asks libpng for packed 8-bit RGB, the layout of Image24::rgb.
    pi.format = PNG_FORMAT_RGB;
    Image24 back;
    back.resize(61, 33);
    // A row stride of 0 lets libpng derive the stride from width and format. No background or
    // colormap is used.
    ASSERT_TRUE(png_image_finish_read(&pi, nullptr, back.rgb.data(), 0, nullptr));
    EXPECT_EQ(back, img);
}

TEST(ImageCodecs, BmpIsBottomUpBgrWithPaddedRows)
{
    Image24 img;
    img.resize(3, 2); // 9 bytes of pixels per row, padded to 12
    for (size_t i = 0; i < img.rgb.size(); ++i)
        img.rgb[i] = uint8_t(i + 1);
    const Bytes bmp = encodeBmp(img);
    // A 14-byte file header, a 40-byte info header and two 12-byte rows make 78 bytes.
    ASSERT_EQ(bmp.size(), 14u + 40u + 2u * 12u);
    // Reads a little-endian 32-bit field at a byte offset.
    auto u32 = [&](size_t at) { return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 | uint32_t(bmp[at + 3]) << 24; };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Offset 2 holds the file size, 10 the pixel data offset (54, right after both headers), 18
    // the width and 22 the height. A positive height means rows are stored bottom-up; offset 28
    // holds the bits per pixel.
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(bmp[28], 24);
    // First stored row is the bottom row (y = 1): its first pixel is R=10, G=11, B=12.
    EXPECT_EQ(bmp[54], 12);
    EXPECT_EQ(bmp[55], 11);
    EXPECT_EQ(bmp[56], 10);
    // Byte 9 of the first stored row is the first of three padding bytes after 3 × 3 pixel bytes.
    EXPECT_EQ(bmp[54 + 9], 0); // padding
    // The second stored row is the top row. Its first pixel, R=1, G=2, B=3, is stored blue first.
    EXPECT_EQ(bmp[54 + 12], 3); // top row, first pixel: B=3
}

TEST(ImageCodecs, TiffIsLosslessLzw)
{
    QTemporaryDir dir;
    const Image24 img = makeTestImage(70, 45);
    const Image24 original = img;
    const QString path = writeTemp(dir, QStringLiteral("t.tif"), encodeTiff(img, nullptr));
    EXPECT_EQ(img, original); // the encoder leaves its input alone
    // encodeName gives the path in the local 8-bit encoding that TIFFOpen takes.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    uint16_t compression = 0, spp = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(w, 70u);
    EXPECT_EQ(h, 45u);
    EXPECT_EQ(compression, COMPRESSION_LZW);
    EXPECT_EQ(spp, 3);
    Image24 back;
    back.resize(70, 45);
    for (uint32_t y = 0; y < h; ++y)
        ASSERT_EQ(TIFFReadScanline(tif, back.row(int(y)), y, 0), 1);
    TIFFClose(tif);
    EXPECT_EQ(back, img);
}

// Every EXIF field the writer stores, read back by an independent reader.
TEST(ImageCodecs, ExifFieldsReadBackWithExiftool)
{
    // Skips rather than fails where exiftool cannot be found on the search path.
    if (exiftoolPath().isEmpty())
        GTEST_SKIP() << "exiftool not installed (package libimage-exiftool-perl)";
    QTemporaryDir dir;
    const Image24 img = makeTestImage(40, 30);
    const ExifFields exif = fullExif();
    struct Case {
        const char* name;
        Bytes data;
    };
    // The same fields go into a JPEG through its APP1 block and into a TIFF directly, and each
    // file is read back.
    const Case cases[] = {
        {"e.jpg", encodeJpeg(img, 90, 0, buildExifApp1(exif))},
        {"e.tif", encodeTiff(img, &exif)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject t = exiftoolTags(writeTemp(dir, QString::fromLatin1(c.name), c.data));
        // An empty object means exiftool did not run or printed no tags.
        ASSERT_FALSE(t.isEmpty());
        EXPECT_EQ(t.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Canon"));
        EXPECT_EQ(t.value(QStringLiteral("IFD0:Model")).toString(), QStringLiteral("Canon EOS 30D"));
        EXPECT_EQ(t.value(QStringLiteral("IFD0:ModifyDate")).toString(), QStringLiteral("2009:07:21 13:03:20"));
        EXPECT_EQ(t.value(QStringLiteral("IFD0:Artist")).toString(), QStringLiteral("Test Artist"));
        EXPECT_EQ(t.value(QStringLiteral("IFD0:ImageDescription")).toString(), QStringLiteral("A test picture"));
        // exiftool -n shows ApertureValue as the f-number and ShutterSpeedValue as seconds.
        EXPECT_NEAR(t.value(QStringLiteral("ExifIFD:ApertureValue")).toVariant().toDouble(), 22.0, 0.01);
        EXPECT_NEAR(t.value(QStringLiteral("ExifIFD:ShutterSpeedValue")).toVariant().toDouble(), 1.0 / 400.0, 1e-6);
        EXPECT_EQ(t.value(QStringLiteral("ExifIFD:ISO")).toInt(), 640);
        EXPECT_DOUBLE_EQ(t.value(QStringLiteral("ExifIFD:FocalLength")).toVariant().toDouble(), 22.0);
        EXPECT_FALSE(t.contains(QStringLiteral("ExifIFD:ImageNumber"))) << "the shot order is never written";
    }
}

TEST(ImageCodecs, UnrecordedExposureTagsAreLeftOut)
{
    if (exiftoolPath().isEmpty())
        GTEST_SKIP() << "exiftool not installed (package libimage-exiftool-perl)";
    QTemporaryDir dir;
    const Image24 img = makeTestImage(40, 30);
    ExifFields exif = fullExif();
    // Resetting the optionals must drop their tags entirely rather than write a zero.
    exif.apertureValue.reset();
    exif.shutterSpeedValue.reset();
    const Bytes app1 = buildExifApp1(exif);
    for (const auto& [name, data] : {std::pair{QStringLiteral("n.jpg"), encodeJpeg(img, 90, 0, app1)},
                                     std::pair{QStringLiteral("n.tif"), encodeTiff(img, &exif)}}) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject t = exiftoolTags(writeTemp(dir, name, data));
        ASSERT_FALSE(t.isEmpty());
        EXPECT_FALSE(t.contains(QStringLiteral("ExifIFD:ApertureValue")));
        EXPECT_FALSE(t.contains(QStringLiteral("ExifIFD:ShutterSpeedValue")));
        // Tags that were not reset must still be written, so the absence checked above comes only
        // from the reset fields.
        EXPECT_EQ(t.value(QStringLiteral("ExifIFD:ISO")).toInt(), 640);
        EXPECT_EQ(t.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Canon"));
    }
}

// A reduced decoding: the fewest eighths that cover a box, each side rounded up, and each pixel
// the mean of its block of the whole decoding (within the rounding of a scaled inverse DCT); the
// encoder's own reduced decoding while it writes is the same picture.
TEST(ImageCodecs, ReducedDecodingCoversTheBoxWithBlockMeans)
{
    struct Cover {
        int w, h;
        QSize box;
        int eighths;
    };
    // EighthsToCover picks the smallest n from 1 to 8 whose ceil(w·n/8) × ceil(h·n/8) reaches the
    // box. For 1200×800, n = 1 gives 750×500 and n = 2 gives 1500×1000, so the answer is 2. For a
    // width of 3001, n = 4 gives 3000 and n = 5 gives 3750. A box wider than the photo gets 8.
    const Cover covers[] = {
        {6000, 4000, {1200, 800}, 2}, {6000, 4000, {1920, 1080}, 3}, {6000, 4000, {750, 500}, 1},
        {6000, 4000, {751, 100}, 2},  {6000, 4000, {3001, 10}, 5},   {6000, 4000, {7000, 10}, 8},
        {100, 61, {10, 9}, 2}, // 61 / 8 rounds up to 8, not yet 9
    };
    for (const Cover& c : covers)
        EXPECT_EQ(EighthsToCover(c.w, c.h, c.box), c.eighths) << c.w << "x" << c.h << " in " << c.box.width() << "x"
                                                              << c.box.height();

    // A smooth picture, as photographs mostly are (sharp colour edges blur differently).
    Image24 rgb;
    rgb.resize(203, 150);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            uint8_t* p = rgb.row(y) + 3 * x;
            // Dividing by 202 = width − 1 spreads the red ramp over exactly 0..255.
            p[0] = uint8_t(x * 255 / 202);
            p[1] = uint8_t(y * 255 / 149);
            p[2] = uint8_t(128 + 100 * std::sin(x / 9.0) * std::cos(y / 7.0));
        }
    const Bytes jpeg = encodeJpeg(rgb, 95, 0);
    Bitmap32 whole;
    decodeJpegToBitmap32(jpeg.data(), jpeg.size(), whole);
    for (int eighths : {1, 2, 4}) {
        Bitmap32 reduced;
        decodeJpegToBitmap32(jpeg.data(), jpeg.size(), reduced, eighths);
        // Each side is rounded up: 203 × 2 / 8 = 50.75 gives 51, and 150 × 1 / 8 = 18.75 gives 19.
        ASSERT_EQ(reduced.width(), (203 * eighths + 7) / 8) << eighths;
        ASSERT_EQ(reduced.height(), (150 * eighths + 7) / 8) << eighths;
        // Each reduced pixel stands for a block of 8, 4 or 2 pixels a side for 1, 2 or 4 eighths.
        const int block = 8 / eighths;
        double difference = 0;
        int samples = 0;
        // The last row and column are skipped because their blocks may run past the image. At 2
        // eighths, x = 50 would read whole columns 200 to 203, beyond the last column 202.
        for (int y = 0; y + 1 < reduced.height(); ++y)
            for (int x = 0; x + 1 < reduced.width(); ++x)
                for (int shift : {0, 8, 16}) {
                    double sum = 0;
                    for (int by = 0; by < block; ++by)
                        for (int bx = 0; bx < block; ++bx)
                            sum += (whole.pixel(x * block + bx, y * block + by) >> shift) & 255;
                    difference += std::abs(sum / (block * block) - ((reduced.pixel(x, y) >> shift) & 255));
                    ++samples;
                }
        // The mean absolute difference per channel must stay under 1.5 levels.
        EXPECT_LT(difference / samples, 1.5) << eighths;
        Bitmap32 whileWritten;
        // The bitmap encoder's reduced decoding, made while it writes, must give the same file and
        // exactly the reduced picture.
        EXPECT_EQ(encodeJpegDecoding(bitmapOf(rgb), 95, 0, {}, whileWritten, eighths), jpeg);
        EXPECT_TRUE(whileWritten == reduced) << eighths;
    }
    // A cancelled decoding leaves nothing behind.
    const std::atomic<bool> cancel {true};
    Bitmap32 cancelled(4, 4);
    // A cancel flag set before a full-size decode leaves the 4×4 bitmap emptied.
    decodeJpegToBitmap32(jpeg.data(), jpeg.size(), cancelled, 8, &cancel);
    EXPECT_TRUE(cancelled.isEmpty());
}
