#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/Bitmap32.h"
#include "imaging/ImageAdjustments.h"

namespace {

using namespace dravik::imaging;

// Each pixel carries its own coordinates, so a crop shows where it came from.
Bitmap32 coordinateBitmap(int width, int height)
{
    Bitmap32 b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.setPixel(x, y, makeColor(uint8_t(x), uint8_t(y), uint8_t(x ^ y)));
    return b;
}

TEST(FitRectToAspect, PlacesAndAlignsTheImage)
{
    struct Case {
        IntRect bounds;
        int imageWidth, imageHeight;
        uint8_t horz, vert;
        IntRect expected;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, 200, 100, 2, 2, {0, 25, 100, 75}},
        {{0, 0, 100, 100}, 200, 100, 2, 0, {0, 0, 100, 50}},
        {{0, 0, 100, 100}, 200, 100, 2, 1, {0, 50, 100, 100}},
        {{0, 0, 100, 100}, 100, 200, 2, 2, {25, 0, 75, 100}}, // fills the height
        {{0, 0, 100, 100}, 100, 200, 0, 2, {0, 0, 50, 100}},
        {{0, 0, 100, 100}, 100, 200, 1, 9, {50, 0, 100, 100}},
        {{0, 0, 100, 100}, 300, 300, 2, 2, {0, 0, 100, 100}}, // equal aspect fills the height branch
        {{10, 20, 110, 70}, 400, 100, 2, 2, {10, 32, 110, 57}}, // 32.5 rounds to even 32
        {{0, 0, 100, 101}, 200, 100, 2, 2, {0, 26, 100, 76}}, // 25.5 rounds to even 26
        {{0, 0, 100, 103}, 200, 100, 2, 2, {0, 26, 100, 76}}, // 26.5 rounds to even 26
        {{0, 0, 101, 50}, 1, 1, 2, 2, {26, 0, 76, 50}},       // 25.5 -> 26 on the horizontal side
        // Image sizes below 1: the box comes back unchanged.
        {{5, 6, 50, 60}, 0, 100, 0, 0, {5, 6, 50, 60}},
        {{5, 6, 50, 60}, 100, -1, 1, 1, {5, 6, 50, 60}},
        // Boxes without area give a rectangle without area in their centre, never a fault.
        {{0, 0, 100, 0}, 200, 100, 2, 2, {50, 0, 50, 0}},
        {{0, 0, 0, 100}, 200, 100, 2, 2, {0, 50, 0, 50}},
        {{0, 0, 0, 0}, 200, 100, 2, 2, {0, 0, 0, 0}},
        {{10, 10, 0, 0}, 200, 100, 2, 2, {10, 10, 10, 10}}, // inverted: treated as no area
    };
    for (const Case& c : cases) {
        const IntRect r = FitRectToAspect(c.bounds, c.imageWidth, c.imageHeight, c.horz, c.vert);
        EXPECT_EQ(r, c.expected) << "box " << c.bounds.Left << "," << c.bounds.Top << "," << c.bounds.Right << ","
                                 << c.bounds.Bottom << " image " << c.imageWidth << "x" << c.imageHeight << " -> "
                                 << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

TEST(ResizeBitmap32, TargetSizes)
{
    struct Case {
        int width, height; // source
        int boxWidth, boxHeight;
        bool keepAspect;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {400, 200, 100, 100, true, 100, 50},
        {200, 400, 100, 100, true, 50, 100},
        {400, 200, 100, 100, false, 100, 100},
        {40, 20, 400, 400, true, 400, 200}, // enlarging
        {300, 200, 300, 200, true, 300, 200},
        {1000, 1, 10, 10, true, 10, 1},     // the short side keeps at least one pixel
        {30, 20, 0, 10, false, 0, 0},       // no area: the bitmap becomes empty
        {30, 20, -5, 10, true, 0, 0},
        {0, 0, 6, 4, true, 6, 4},           // nothing to draw: zero pixels of the box size
    };
    for (const Case& c : cases) {
        Bitmap32 b(c.width, c.height);
        b.fill(makeColor(10, 200, 30));
        EXPECT_TRUE(ResizeBitmap32(&b, c.boxWidth, c.boxHeight, c.keepAspect));
        EXPECT_EQ(b.width(), c.expectedWidth) << c.width << "x" << c.height << " into " << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(b.height(), c.expectedHeight) << c.width << "x" << c.height << " into " << c.boxWidth << "x" << c.boxHeight;
        const uint32_t expectedColour = c.width > 0 ? makeColor(10, 200, 30) : 0u;
        for (size_t i = 0; i < b.pixelCount(); ++i)
            ASSERT_EQ(b.bits()[i], expectedColour) << "a flat colour stays flat";
    }
    EXPECT_FALSE(ResizeBitmap32(nullptr, 10, 10, true));
}

TEST(ResizeBitmap32, BoxEqualToTheSizeLeavesTheBitmapAlone)
{
    // The box is compared, not the fitted size: 8x2 stays 8x2 even with keepAspect.
    Bitmap32 b = coordinateBitmap(8, 2);
    const Bitmap32 before = b;
    EXPECT_TRUE(ResizeBitmap32(&b, 8, 2, true));
    EXPECT_TRUE(b == before);
}

TEST(ResizeBitmap32, InterpolatesLinearly)
{
    // A horizontal ramp 0, 100, 200 stretched to 6 pixels stays monotonic and keeps its ends;
    // rows stay identical and every channel is interpolated alike.
    Bitmap32 b(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b.setPixel(x, y, makeColor(uint8_t(100 * x), uint8_t(100 * x), uint8_t(100 * x)));
    ASSERT_TRUE(ResizeBitmap32(&b, 6, 4, false));
    EXPECT_EQ(redOf(b.pixel(0, 0)), 0);
    EXPECT_EQ(redOf(b.pixel(5, 0)), 200);
    for (int x = 1; x < 6; ++x)
        EXPECT_GT(redOf(b.pixel(x, 0)), redOf(b.pixel(x - 1, 0))) << x;
    EXPECT_NEAR(redOf(b.pixel(2, 0)), 75, 1); // bilinear: a quarter of the way from 100 back to 0
    for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(b.pixel(x, y), b.pixel(x, 0));
}

TEST(ResizeBitmap32, AwkwardShrinkRatiosKeepAFlatColourFlat)
{
    // Ratios whose kernel weights stray from 1 before normalising (432 -> 320 is one): the resize
    // must neither stop on the library's internal check nor let the weights change a flat colour.
    const uint32_t grey = makeColor(120, 130, 140);
    struct Case { int w, h, toW, toH; };
    for (const Case c : {Case{432, 288, 320, 213}, {1728, 1152, 320, 213}, {1000, 7, 3, 1}, {97, 89, 13, 11}}) {
        Bitmap32 b(c.w, c.h);
        b.fill(grey);
        ASSERT_TRUE(ResizeBitmap32(&b, c.toW, c.toH, false));
        ASSERT_EQ(b.width(), c.toW);
        ASSERT_EQ(b.height(), c.toH);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                ASSERT_EQ(b.pixel(x, y), grey) << c.w << "->" << c.toW << " at " << x << "," << y;
    }
}

TEST(CropBitmap32, Rectangles)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        TFloatRect rect;
        bool absolute;
        int left, top, width, height; // expected window in source coordinates
    };
    const Case cases[] = {
        {"whole", {0, 0, 1, 1}, false, 0, 0, 100, 80},
        {"middle", {0.25f, 0.25f, 0.75f, 0.75f}, false, 25, 20, 50, 40},
        {"halves round to even", {0.125f, 0, 0.375f, 1}, false, 12, 0, 26, 80}, // 12.5 -> 12, 37.5 -> 38
        {"absolute", {10, 5, 30, 20}, true, 10, 5, 20, 15},
        {"absolute halves", {1.5f, 2.5f, 4.5f, 5.5f}, true, 2, 2, 2, 4},
        {"sticking out", {-0.1f, -0.125f, 1.1f, 1.125f}, false, -10, -10, 120, 100},
        {"fully outside", {200, 200, 210, 205}, true, 200, 200, 10, 5},
        {"inverted", {0.75f, 0, 0.25f, 1}, false, 0, 0, 0, 0},
        {"no height", {0, 0.5f, 1, 0.5f}, false, 0, 0, 0, 0},
        {"all zero", {0, 0, 0, 0}, false, 0, 0, 0, 0},
        {"not a number", {0, 0, nan, 1}, false, 0, 0, 0, 0},
    };
    const Bitmap32 source = coordinateBitmap(100, 80);
    for (const Case& c : cases) {
        Bitmap32 b = source;
        CropBitmap32(&b, c.rect, c.absolute);
        ASSERT_EQ(b.width(), c.width) << c.what;
        ASSERT_EQ(b.height(), c.height) << c.what;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int sx = c.left + x, sy = c.top + y;
                const bool inside = sx >= 0 && sy >= 0 && sx < source.width() && sy < source.height();
                ASSERT_EQ(b.pixel(x, y), inside ? source.pixel(sx, sy) : 0u) << c.what << " at " << x << "," << y;
            }
    }
    CropBitmap32(nullptr, {0, 0, 1, 1}, false); // an absent bitmap is ignored
}

TEST(TFloatRect, EmptyMeansNoCrop)
{
    struct Case {
        TFloatRect rect;
        bool empty;
    };
    for (const Case c : {Case{{0, 0, 0, 0}, true}, {{0, 0, 1, 1}, false}, {{0.5f, 0, 0.5f, 1}, true},
                         {{0, 0.6f, 1, 0.2f}, true}, {{0, 0, std::nanf(""), 1}, true}})
        EXPECT_EQ(c.rect.isEmpty(), c.empty) << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom;
}

} // namespace
