/*
 * Checks JPEG decoding into 32-bit bitmaps, with every test image built in memory by encodeJpeg
 * through libjpeg. The tests cover the choice of eighth-scale numerator for a fitting box, the
 * size and colours of the decoded output at each scale, and grey input. They also check that
 * broken data fails and leaves the target bitmap as it was, and that a scan cut short still
 * decodes but sets the optional damaged flag.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "imaging/JpegDecode.h"

using dravik::imaging::Bitmap32;
using dravik::imaging::DecodeJpegScaled;
using dravik::imaging::JpegScaleNumerator;

namespace {

// A w x h JPEG, quality 95, left half pure red and right half pure blue, or grey.
std::vector<uint8_t> encodeJpeg(int w, int h, bool grey = false)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets mem and size at jpeg_finish_compress; the bytes
    // are copied out and the buffer freed with std::free.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    // The row is sized for three components even when grey; the grey case fills only the first w
    // bytes.
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        if (grey) {
            row[size_t(x)] = 128;
        } else {
            // Columns below w / 2 are red. For w = 320, columns 0 to 159 are red and 160 to 319
            // blue.
            row[size_t(x) * 3] = x < w / 2 ? 255 : 0;
            row[size_t(x) * 3 + 1] = 0;
            row[size_t(x) * 3 + 2] = x < w / 2 ? 0 : 255;
        }
    }
    // The same row is written for every scanline, so each column keeps one colour from top to
    // bottom.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

} // namespace

TEST(JpegScaleNumerator, SmallestEighthThatStillCoversTheFittedSize)
{
    struct Case {
        int w, h, boxW, boxH, expected;
    };
    // The expectations amount to a fit factor of the smaller of boxW / w and boxH / h, capped at
    // 1. A non-positive box is taken as no limit.
    const Case cases[] = {
        {1440, 960, 160, 120, 1},   // fit 0.111: 1/8 gives 180 x 120
        {1024, 683, 160, 120, 2},   // fit 0.156: 1/8 would be 128 wide, too small
        {1600, 1200, 800, 600, 4},  // exactly one half
        {1600, 1200, 801, 601, 5},  // a little more than a half
        {1600, 1200, 801, 600, 4},  // the height decides the fit
        {100, 100, 400, 400, 8},    // never enlarged
        {100, 100, 0, 100, 8},      // no box
        {100, 100, -5, -5, 8},
        {100000, 10, 1, 1000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegScaleNumerator(c.w, c.h, c.boxW, c.boxH), c.expected)
            << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH;
}

TEST(DecodeJpegScaled, DecodesOpaqueAtTheChosenScale)
{
    const std::vector<uint8_t> jpeg = encodeJpeg(320, 240);
    struct Case {
        int boxW, boxH, w, h;
    };
    // For the 100 x 100 box the fit is 100 / 320 = 0.3125. Two eighths give 80 x 60, which is too
    // small, so three eighths give 120 x 90. The 40 x 40 box takes one eighth, 40 x 30.
    for (const Case& c : {Case{0, 0, 320, 240}, Case{40, 40, 40, 30}, Case{100, 100, 120, 90}, Case{1000, 1000, 320, 240}}) {
        Bitmap32 b;
        QString error;
        ASSERT_TRUE(DecodeJpegScaled(jpeg.data(), jpeg.size(), c.boxW, c.boxH, b, error)) << error.toStdString();
        EXPECT_EQ(b.width(), c.w);
        EXPECT_EQ(b.height(), c.h);
        // Left red, right blue, alpha 255, in our channel order.
        const uint32_t left = b.pixel(b.width() / 8, b.height() / 2);
        // Sampling at one eighth and seven eighths of the width keeps away from the centre seam,
        // where lossy compression blends red and blue. The 240 and 15 bounds allow for that loss.
        const uint32_t right = b.pixel(b.width() * 7 / 8, b.height() / 2);
        EXPECT_EQ(dravik::imaging::alphaOf(left), 255);
        EXPECT_GT(dravik::imaging::redOf(left), 240);
        EXPECT_LT(dravik::imaging::blueOf(left), 15);
        EXPECT_GT(dravik::imaging::blueOf(right), 240);
        EXPECT_LT(dravik::imaging::redOf(right), 15);
    }
}

TEST(DecodeJpegScaled, GreyJpegComesOutGrey)
{
    const std::vector<uint8_t> jpeg = encodeJpeg(16, 16, true);
    Bitmap32 b;
    QString error;
    ASSERT_TRUE(DecodeJpegScaled(jpeg.data(), jpeg.size(), 0, 0, b, error));
    // The single grey sample is expected to appear in red, green and blue alike.
    EXPECT_EQ(b.pixel(5, 5), dravik::imaging::makeColor(128, 128, 128));
}

TEST(DecodeJpegScaled, BrokenDataFailsAndLeavesTheTarget)
{
    const std::vector<uint8_t> good = encodeJpeg(64, 48);
    std::vector<uint8_t> noMarkerData = good;
    noMarkerData[0] = 0; // no start-of-image marker
    const std::vector<uint8_t>& noMarker = noMarkerData;
    const std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    const std::vector<uint8_t> garbage(5000, 0x5A);
    for (const std::vector<uint8_t>* data : {&noMarker, &headerOnly, &garbage}) {
        // The target is prefilled with a known colour, so any write by a failed decode would show.
        Bitmap32 b(1, 1);
        b.fill(0xFF112233);
        QString error;
        EXPECT_FALSE(DecodeJpegScaled(data->data(), data->size(), 0, 0, b, error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot decode the JPEG"))) << error.toStdString();
        EXPECT_EQ(b.width(), 1);
        EXPECT_EQ(b.pixel(0, 0), 0xFF112233u);
    }
    Bitmap32 b;
    QString error;
    // A null buffer of size zero also fails.
    EXPECT_FALSE(DecodeJpegScaled(nullptr, 0, 0, 0, b, error));
}

TEST(DecodeJpegScaled, TruncatedScanStillDecodes)
{
    // A JPEG cut inside its scan data decodes what is there (libjpeg fills the rest) without error.
    const std::vector<uint8_t> good = encodeJpeg(256, 256);
    // Half the bytes of a 256 x 256 image keeps the headers but cuts the scan data.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    Bitmap32 b;
    QString error;
    bool damaged = false;
    EXPECT_TRUE(DecodeJpegScaled(cut.data(), cut.size(), 0, 0, b, error, &damaged)) << error.toStdString();
    EXPECT_EQ(b.width(), 256);
    EXPECT_TRUE(damaged); // and says that part of the picture is missing
    // The same flag, left true by the previous call, must be reset to false by a clean decode.
    EXPECT_TRUE(DecodeJpegScaled(good.data(), good.size(), 0, 0, b, error, &damaged));
    EXPECT_FALSE(damaged);
}
