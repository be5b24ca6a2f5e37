/*
 * Exercises TGimpColorBar32, which paints a 256-entry colour ramp into a destination bitmap and
 * keeps each pixel's alpha. A channel picks a grey, red, green or blue ramp, and three complete
 * buffers can replace the entries. Horizontal painting spreads the entries across the width and
 * vertical painting puts the brightest entry at the top. After a horizontal paint the half flag is
 * set, and the next horizontal paint redraws only the upper half of the rows until the flag is
 * cleared.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imaging/TGimpColorBar32.h"

using namespace dravik::imaging;

namespace {

constexpr uint32_t kUnpainted = 0x40313439; // alpha 0x40 must survive painting

Bitmap32 blank(int w, int h)
{
    Bitmap32 b(w, h);
    b.fill(kUnpainted);
    return b;
}

// Combines the colour bits of one value with the alpha bits of another, to build the expected
// painted pixel.
uint32_t withAlpha(uint32_t opaque, uint32_t alphaFrom)
{
    return (opaque & ~kAlphaMask) | (alphaFrom & kAlphaMask);
}

} // namespace

TEST(TGimpColorBar32, ChannelGivesItsPlainRamp)
{
    TGimpColorBar32 bar;
    EXPECT_FALSE(bar.prty_Half_Process());
    EXPECT_EQ(bar.prty_orientation(), GTK_ORIENTATION_HORIZONTAL);
    EXPECT_EQ(bar.entryColor(200), makeColor(200, 200, 200)); // channel 0 from the start
    struct Case {
        int channel;
        uint32_t entry200;
    };
    // Channels 1..3 pick red, green and blue; 0 and anything out of range, such as 4 or -7, fall
    // back to the grey ramp.
    for (const Case c : { Case { 1, makeColor(200, 0, 0) }, { 2, makeColor(0, 200, 0) },
             { 3, makeColor(0, 0, 200) }, { 0, makeColor(200, 200, 200) }, { 4, makeColor(200, 200, 200) },
             { -7, makeColor(200, 200, 200) } }) {
        bar.prty_Channel(c.channel);
        EXPECT_EQ(bar.prty_Channel(), c.channel);
        EXPECT_EQ(bar.entryColor(200), c.entry200) << c.channel;
        EXPECT_EQ(bar.entryColor(0), makeColor(0, 0, 0)) << c.channel;
    }
}

TEST(TGimpColorBar32, BuffersSetTheEntriesOnlyWhenAllThreeAreComplete)
{
    std::array<uint8_t, 256> r {}, g {}, b {};
    for (int i = 0; i < 256; ++i) {
        r[i] = uint8_t(255 - i);
        g[i] = uint8_t(i / 2);
        b[i] = 7;
    }
    TGimpColorBar32 bar;
    // Entry i becomes (r[i], g[i], b[i]), so entry 10 is (255 - 10, 10 / 2, 7).
    bar.gimp_color_bar_set_buffers(r, g, b);
    EXPECT_EQ(bar.entryColor(10), makeColor(245, 5, 7));

    bar.prty_Channel(1);
    const std::vector<uint8_t> shortOne(100, 9);
    // A buffer shorter than 256 or an empty one makes the call ignored, so the red ramp of channel
    // 1 chosen just before stays in place.
    bar.gimp_color_bar_set_buffers(r, shortOne, b);
    bar.gimp_color_bar_set_buffers({}, g, b);
    EXPECT_EQ(bar.entryColor(10), makeColor(10, 0, 0));
}

TEST(TGimpColorBar32, HorizontalPaintSpreadsTheEntriesOverTheWidthAndKeepsAlpha)
{
    struct Case {
        int w;
        int x;
        int entry;
    };
    // The expected entries match x * 256 / w rounded down: 37 * 256 / 128 = 74, 37 * 256 / 512 =
    // 18.5 -> 18, 99 * 256 / 100 = 253.44 -> 253, 2 * 256 / 3 = 170.67 -> 170.
    for (const Case c :
        { Case { 256, 37, 37 }, { 128, 37, 74 }, { 512, 37, 18 }, { 100, 99, 253 }, { 3, 2, 170 } }) {
        TGimpColorBar32 bar;
        bar.prty_Channel(2);
        Bitmap32 dest = blank(c.w, 3);
        bar.gimp_color_bar_expose(dest);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(dest.pixel(c.x, y), withAlpha(makeColor(0, uint8_t(c.entry), 0), kUnpainted))
                << c.w << " wide, x " << c.x;
        EXPECT_TRUE(bar.prty_Half_Process());
    }
}

TEST(TGimpColorBar32, SecondHorizontalPaintChangesOnlyTheUpperHalf)
{
    struct Case {
        int h;
        int paintedRows;
    };
    // The upper half is h / 2 rows rounded down, so 5 rows repaint 2 and a 1-row bitmap repaints
    // none, keeping the first paint.
    for (const Case c : { Case { 12, 6 }, { 5, 2 }, { 1, 0 } }) {
        TGimpColorBar32 bar;
        bar.prty_Channel(1);
        Bitmap32 dest = blank(256, c.h);
        bar.gimp_color_bar_expose(dest);
        bar.prty_Channel(3);
        bar.gimp_color_bar_expose(dest);
        for (int y = 0; y < c.h; ++y) {
            const uint32_t expected = y < c.paintedRows ? makeColor(0, 0, 90) : makeColor(90, 0, 0);
            EXPECT_EQ(dest.pixel(90, y), withAlpha(expected, kUnpainted)) << c.h << " rows, row " << y;
        }

        // Clearing the flag paints every row again.
        bar.prty_Half_Process(false);
        bar.gimp_color_bar_expose(dest);
        EXPECT_EQ(dest.pixel(90, c.h - 1), withAlpha(makeColor(0, 0, 90), kUnpainted));
    }
}

TEST(TGimpColorBar32, VerticalPaintPutsTheBrightestEntryAtTheTop)
{
    for (bool half : { false, true }) {
        TGimpColorBar32 bar;
        bar.prty_orientation(GTK_ORIENTATION_VERTICAL);
        bar.prty_Half_Process(half);
        Bitmap32 dest = blank(2, 128);
        bar.gimp_color_bar_expose(dest);
        EXPECT_EQ(bar.prty_Half_Process(), half);
        struct Case {
            int y, entry;
        };
        // With 128 rows, row y reads entry 255 - 2y: row 0 -> 255, row 1 -> 253, row 64 -> 127,
        // row 127 -> 1.
        for (const Case c : { Case { 0, 255 }, { 1, 253 }, { 127, 1 }, { 64, 127 } }) {
            EXPECT_EQ(dest.pixel(1, c.y),
                withAlpha(makeColor(uint8_t(c.entry), uint8_t(c.entry), uint8_t(c.entry)), kUnpainted))
                << "row " << c.y;
        }
    }
}

TEST(TGimpColorBar32, EmptyDestinationIsLeftAlone)
{
    TGimpColorBar32 bar;
    Bitmap32 empty;
    bar.gimp_color_bar_expose(empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(bar.prty_Half_Process());
}
