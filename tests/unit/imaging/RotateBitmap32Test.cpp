/*
 * Checks that RotateBitmap32 turns a bitmap in place by whole quarter turns, swapping width and
 * height on odd turns. A small numbered bitmap is used, and the expected layout for each turn
 * count is spelled out case by case. A second test confirms that an empty bitmap stays empty.
 */
#include <gtest/gtest.h>

#include "imaging/RotateBitmap32.h"

using dravik::imaging::Bitmap32;
using dravik::imaging::RotateBitmap32;

namespace {

// A 3 x 2 bitmap whose pixels are numbered 1..6 row by row.
Bitmap32 numbered()
{
    Bitmap32 b(3, 2);
    for (int i = 0; i < 6; ++i)
        b.bits()[i] = uint32_t(i + 1);
    return b;
}

} // namespace

TEST(RotateBitmap32, QuarterTurnsMovePixelsExactly)
{
    // 1 2 3        clockwise:  4 1     half:  6 5 4     counter-clockwise:  3 6
    // 4 5 6                    5 2            3 2 1                         2 5
    //                          6 3                                          1 4
    struct Case {
        int turns;
        int w, h;
        std::vector<uint32_t> pixels;
    };
    // Turn counts outside 0..3 are expected to reduce modulo four: -1 matches 3, 5 matches 1 and
    // -6 matches 2.
    const Case cases[] = {
        {0, 3, 2, {1, 2, 3, 4, 5, 6}},  {1, 2, 3, {4, 1, 5, 2, 6, 3}}, {2, 3, 2, {6, 5, 4, 3, 2, 1}},
        {3, 2, 3, {3, 6, 2, 5, 1, 4}},  {-1, 2, 3, {3, 6, 2, 5, 1, 4}}, {5, 2, 3, {4, 1, 5, 2, 6, 3}},
        {-6, 3, 2, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        Bitmap32 b = numbered();
        RotateBitmap32(b, c.turns);
        ASSERT_EQ(b.width(), c.w) << c.turns;
        ASSERT_EQ(b.height(), c.h) << c.turns;
        // Only six values are compared because every case keeps the pixel count at 3 x 2.
        EXPECT_EQ(std::vector<uint32_t>(b.bits(), b.bits() + 6), c.pixels) << c.turns;
    }
}

TEST(RotateBitmap32, EmptyBitmapStaysEmpty)
{
    Bitmap32 b;
    RotateBitmap32(b, 1);
    EXPECT_TRUE(b.isEmpty());
}
