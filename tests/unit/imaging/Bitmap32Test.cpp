/*
 * Checks the basic contract of Bitmap32. Any side that is zero or negative gives an empty bitmap
 * whose width times height is zero. makeColor packs alpha, red, green and blue from the high byte
 * down. A copy is independent of its source, while a bitmap that has been moved from ends up
 * empty.
 */
#include <gtest/gtest.h>

#include "imaging/Bitmap32.h"

using dravik::imaging::Bitmap32;
using dravik::imaging::makeColor;

TEST(Bitmap32, EmptyWhenEitherSideIsZeroOrNegative)
{
    struct Case { int w, h; bool empty; };
    for (const Case c : {Case{0, 0, true}, {0, 5, true}, {5, 0, true}, {-1, 5, true}, {3, 2, false}}) {
        Bitmap32 b(c.w, c.h);
        EXPECT_EQ(b.isEmpty(), c.empty) << c.w << "x" << c.h;
        if (c.empty) {
            EXPECT_EQ(b.width() * b.height(), 0);
        }
    }
}

TEST(Bitmap32, ChannelLayoutIsBgraFromTheLowByte)
{
    const uint32_t c = makeColor(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c, 0x44112233u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
    // On a big-endian host this block is skipped, and only the packed value above is tested.
    if (bytes[0] == 0x33) { // little-endian memory order B, G, R, A
        EXPECT_EQ(bytes[1], 0x22);
        EXPECT_EQ(bytes[2], 0x11);
        EXPECT_EQ(bytes[3], 0x44);
    }
}

TEST(Bitmap32, CopyIsDeepAndMoveEmptiesTheSource)
{
    Bitmap32 a(4, 3);
    a.fill(makeColor(1, 2, 3));
    Bitmap32 b = a;
    b.setPixel(0, 0, 0);
    EXPECT_EQ(a.pixel(0, 0), makeColor(1, 2, 3));
    EXPECT_FALSE(a == b);
    Bitmap32 c = std::move(a);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(c.width(), 4);
    EXPECT_EQ(c.pixel(3, 2), makeColor(1, 2, 3));
}
