#include <gtest/gtest.h>

#include <vector>

#include "LevelsTestUtil.h"
#include "imaging/TGimpHistogram32.h"

using namespace dravik::imaging;
using dravik::test::rowBitmap;

namespace {

constexpr uint32_t kLine = 0xFF102030;
constexpr uint32_t kBack = 0xFFA4A0A0;

// A bitmap whose red channel holds `count` pixels of each value in `bins`; green and blue are 0.
Bitmap32 redCounts(const std::vector<std::pair<int, int>>& bins)
{
    int total = 0;
    for (const auto& b : bins)
        total += b.second;
    Bitmap32 bmp(total, 1);
    int x = 0;
    for (const auto& [value, count] : bins) {
        for (int i = 0; i < count; ++i)
            bmp.setPixel(x++, 0, makeColor(uint8_t(value), 0, 0));
    }
    return bmp;
}

// Height of the bar in column x: rows from the bottom in the line colour, checking that the
// column is one run of line colour under background.
int barHeight(const Bitmap32& map, int x)
{
    int h = 0;
    while (h < map.height() && map.pixel(x, map.height() - 1 - h) == kLine)
        ++h;
    for (int y = 0; y < map.height() - h; ++y) {
        if (map.pixel(x, y) != kBack)
            return -1;
    }
    return h;
}

TGimpHistogram32 histogramOf(const Bitmap32& bmp, TGimpHistogramScale scale)
{
    TGimpHistogram32 hist;
    hist.prty_LineColor(kLine);
    hist.prty_BackgroundColor(kBack);
    hist.prty_scale(scale);
    hist.gimp_histogram_calculate(bmp);
    return hist;
}

} // namespace

TEST(TGimpHistogram32, StartsEmptyWithItsDefaults)
{
    const TGimpHistogram32 hist;
    EXPECT_EQ(hist.n_channels(), 0);
    EXPECT_EQ(hist.prty_LineColor(), 0xFFBFBFBFu);
    EXPECT_EQ(hist.prty_BackgroundColor(), 0xFFFFFFFFu);
    EXPECT_EQ(hist.prty_scale(), GIMP_HISTOGRAM_SCALE_LINEAR);
    EXPECT_EQ(hist.prty_HistogramMap().width(), 256);
    EXPECT_EQ(hist.prty_HistogramMap().height(), 256);
    EXPECT_EQ(hist.gimp_histogram_get_count(1, 0, 255), 0.0);
    EXPECT_EQ(hist.gimp_histogram_get_value(0, 0), 0.0);
}

TEST(TGimpHistogram32, CountsEachChannelAndValueAsTheLargestComponent)
{
    TGimpHistogram32 hist;
    hist.gimp_histogram_calculate(rowBitmap({ makeColor(10, 20, 30), makeColor(200, 5, 5, 0),
        makeColor(0, 0, 0), makeColor(10, 250, 3), makeColor(30, 30, 30) }));
    ASSERT_EQ(hist.n_channels(), 4);
    struct Case {
        int channel, bin;
        double count;
    };
    for (const Case c : { Case { 0, 30, 2 }, { 0, 200, 1 }, { 0, 0, 1 }, { 0, 250, 1 }, { 0, 10, 0 },
             { 1, 10, 2 }, { 1, 200, 1 }, { 1, 0, 1 }, { 1, 30, 1 }, { 2, 20, 1 }, { 2, 5, 1 }, { 2, 250, 1 },
             { 2, 30, 1 }, { 3, 30, 2 }, { 3, 5, 1 }, { 3, 3, 1 }, { 3, 0, 1 },
             // No range checking was ever promised; out of range reads are 0, not a crash.
             { 4, 0, 0 }, { -1, 0, 0 }, { 1, 256, 0 }, { 1, -1, 0 } }) {
        EXPECT_EQ(hist.gimp_histogram_get_value(c.channel, c.bin), c.count) << c.channel << "/" << c.bin;
    }

    // A new calculation starts from zero.
    hist.gimp_histogram_calculate(rowBitmap({ makeColor(1, 2, 3) }));
    EXPECT_EQ(hist.gimp_histogram_get_value(1, 10), 0.0);
    EXPECT_EQ(hist.gimp_histogram_get_count(5, 0, 255), 3.0);
}

TEST(TGimpHistogram32, CountOfARangeClampsItsEnds)
{
    TGimpHistogram32 hist;
    hist.gimp_histogram_calculate(redCounts({ { 0, 3 }, { 7, 2 }, { 255, 4 } }));
    struct Case {
        int channel, start, end;
        double count;
    };
    for (const Case c : { Case { 1, 0, 255, 9 }, { 1, 1, 254, 2 }, { 1, 7, 7, 2 }, { 1, -50, 6, 3 },
             { 1, 300, 400, 4 }, // both ends clamp to 255
             { 1, -9, -1, 3 }, // both ends clamp to 0
             { 1, 8, 7, 0 }, { 2, 0, 255, 9 }, { 2, 1, 255, 0 }, { 5, 0, 255, 27 }, { 5, 0, 0, 3 + 9 + 9 },
             { 4, 0, 255, 0 }, { -3, 0, 255, 0 }, { 6, 0, 255, 0 } }) {
        EXPECT_EQ(hist.gimp_histogram_get_count(c.channel, c.start, c.end), c.count)
            << c.channel << ": " << c.start << ".." << c.end;
    }
}

TEST(TGimpHistogram32, BandedCountOfALargeImageIsExact)
{
    // 1200 x 1000 pixels are counted in row bands over the cores; the sums must not change.
    const Bitmap32 bmp = dravik::test::noiseBitmap(1200, 1000, 3);
    TGimpHistogram32 hist;
    hist.gimp_histogram_calculate(bmp);
    std::array<double, 256> red {}, value {};
    for (size_t i = 0; i < bmp.pixelCount(); ++i) {
        const uint32_t p = bmp.bits()[i];
        red[redOf(p)] += 1;
        value[std::max({ redOf(p), greenOf(p), blueOf(p) })] += 1;
    }
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(hist.gimp_histogram_get_value(1, i), red[i]) << i;
        ASSERT_EQ(hist.gimp_histogram_get_value(0, i), value[i]) << i;
    }
    EXPECT_EQ(hist.gimp_histogram_get_count(5, 0, 255), 3.0 * 1200 * 1000);
}

TEST(TGimpHistogram32, LinearBarsRoundHalvesToEven)
{
    TGimpHistogram32 hist
        = histogramOf(redCounts({ { 0, 10 }, { 1, 5 }, { 255, 3 } }), GIMP_HISTOGRAM_SCALE_LINEAR);
    hist.gimp_histogram_view_expose(1);
    const Bitmap32& map = hist.prty_HistogramMap();
    struct Case {
        int x, h;
    };
    // 255 x 5 / 10 = 127.5 -> 128; 255 x 3 / 10 = 76.5 -> 76.
    for (const Case c : { Case { 0, 255 }, { 1, 128 }, { 2, 0 }, { 128, 0 }, { 255, 76 } })
        EXPECT_EQ(barHeight(map, c.x), c.h) << "column " << c.x;
    EXPECT_EQ(map.pixel(0, 0), kBack); // a full bar leaves the top row: it covers H - 1 pixels
}

TEST(TGimpHistogram32, LogarithmicBarsUseTheRoundedLogOfTheLargestCount)
{
    struct Case {
        std::vector<std::pair<int, int>> bins;
        std::vector<std::pair<int, int>> columnHeights;
    };
    const Case cases[] = {
        // M = Round(ln 20) = 3: ln 20 / 3 x 255 = 254.6 -> 255, ln 2 / 3 x 255 = 58.9 -> 59, ln 1 = 0.
        { { { 0, 20 }, { 1, 1 }, { 2, 2 } }, { { 0, 255 }, { 1, 0 }, { 2, 59 }, { 3, 0 } } },
        // A largest count of 1 gives M = 0: no bars at all instead of 0 / 0.
        { { { 0, 1 }, { 9, 1 }, { 255, 1 } }, { { 0, 0 }, { 9, 0 }, { 255, 0 } } },
        // M = Round(ln 4) = 1 makes the bar 353 tall: it is clipped to the whole column.
        { { { 5, 4 }, { 6, 1 } }, { { 5, 256 }, { 6, 0 } } },
    };
    for (const Case& c : cases) {
        TGimpHistogram32 hist = histogramOf(redCounts(c.bins), GIMP_HISTOGRAM_SCALE_LOGARITHMIC);
        hist.gimp_histogram_view_expose(1);
        for (const auto& [x, h] : c.columnHeights)
            EXPECT_EQ(barHeight(hist.prty_HistogramMap(), x), h) << "column " << x;
    }

    // A largest count of 1 really draws nothing.
    TGimpHistogram32 ones
        = histogramOf(redCounts({ { 0, 1 }, { 100, 1 } }), GIMP_HISTOGRAM_SCALE_LOGARITHMIC);
    ones.gimp_histogram_view_expose(1);
    Bitmap32 background(256, 256);
    background.fill(kBack);
    EXPECT_EQ(ones.prty_HistogramMap(), background);
}

TEST(TGimpHistogram32, ColumnsOfOtherMapWidthsReadTheirBinRange)
{
    TGimpHistogram32 hist
        = histogramOf(redCounts({ { 0, 8 }, { 1, 4 }, { 2, 2 }, { 3, 6 } }), GIMP_HISTOGRAM_SCALE_LINEAR);
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> columnHeights;
    };
    const Case cases[] = {
        // 512 wide: column x reads bin x / 2, even where its range is empty (x even).
        { 512, 9, { { 0, 8 }, { 1, 8 }, { 2, 4 }, { 3, 4 }, { 4, 2 }, { 6, 6 }, { 8, 0 } } },
        // 128 wide: column x reads the larger of bins 2x and 2x + 1.
        { 128, 9, { { 0, 8 }, { 1, 6 }, { 2, 0 } } },
    };
    for (const Case& c : cases) {
        hist.setMapSize(c.w, c.h);
        hist.gimp_histogram_view_expose(1);
        for (const auto& [x, h] : c.columnHeights)
            EXPECT_EQ(barHeight(hist.prty_HistogramMap(), x), h) << c.w << " wide, column " << x;
    }
}

TEST(TGimpHistogram32, ChannelsWithoutCountsDrawOnlyTheBackground)
{
    Bitmap32 background(256, 256);
    background.fill(kBack);
    TGimpHistogram32 fresh;
    fresh.prty_BackgroundColor(kBack);
    fresh.gimp_histogram_view_expose(0);
    EXPECT_EQ(fresh.prty_HistogramMap(), background);

    TGimpHistogram32 hist = histogramOf(redCounts({ { 0, 8 } }), GIMP_HISTOGRAM_SCALE_LINEAR);
    for (int channel : { 2, 4, 5, -1 }) { // green is all 0 here but still counted: bin 0 has 8
        hist.gimp_histogram_view_expose(channel);
        EXPECT_EQ(hist.prty_HistogramMap() == background, channel != 2) << channel;
    }
}
