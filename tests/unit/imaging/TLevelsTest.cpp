/*
 * Tests TLevels, the per-channel levels record: stretching inputs from a histogram, reading a
 * channel's component of a colour, setting inputs or gamma from a picked colour, building the
 * input transfer tables, and resetting. redHistogram builds a one-row image whose red values
 * follow the given runs, so the red channel's counts are known exactly. scrambled moves every
 * field off its default, so resets and untouched channels show up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LevelsTestUtil.h"
#include "imaging/TGimpHistogram32.h"
#include "imaging/TLevels.h"

using namespace dravik::imaging;

namespace {

// A histogram whose red channel has count[i] pixels of value i (green and blue are 0).
TGimpHistogram32 redHistogram(const std::vector<std::pair<int, int>>& runs)
{
    int total = 0;
    for (const auto& r : runs)
        total += r.second;
    // At least one pixel wide, so a run list with no pixels still yields a valid one-pixel black
    // image.
    Bitmap32 bmp(std::max(total, 1), 1);
    bmp.fill(makeColor(0, 0, 0));
    int x = 0;
    for (const auto& [value, count] : runs) {
        for (int i = 0; i < count; ++i)
            bmp.setPixel(x++, 0, makeColor(uint8_t(value), 0, 0));
    }
    TGimpHistogram32 hist;
    hist.gimp_histogram_calculate(bmp);
    return hist;
}

std::vector<std::pair<int, int>> uniform(int from, int to, int each)
{
    std::vector<std::pair<int, int>> runs;
    for (int v = from; v <= to; ++v)
        runs.emplace_back(v, each);
    return runs;
}

// Every channel moved away from its defaults.
TLevels scrambled()
{
    TLevels l;
    // Channel 4 is included, so tests can check that alpha is left as it was.
    for (int c = 0; c < kLevelsChannelCount; ++c) {
        l.f_gamma[c] = 2.5;
        l.f_low_input[c] = 7;
        l.f_high_input[c] = 201;
        l.f_low_output[c] = 9;
        l.f_high_output[c] = 99;
    }
    return l;
}

} // namespace

TEST(TLevels, StretchFindsTheBoundsThatClipCloseToSixPerMille)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> runs;
        int low, high; // red inputs afterwards; the previous ones were 7 and 201
    };
    // In the uniform 0..255 case each value holds 4 of 1024 pixels, so bounds at 2 and 253 leave 8
    // pixels outside at each end.
    const Case cases[] = {
        { "all 256 values equally", uniform(0, 255, 4), 2, 253 },
        { "50..200 equally", uniform(50, 200, 3), 51, 199 },
        { "every pixel 100", { { 100, 500 } }, 100, 100 },
        // No hit for the low bound: it keeps its previous value.
        { "every pixel 0", { { 0, 500 } }, 7, 0 },
        { "two peaks with strays", { { 10, 1 }, { 20, 500 }, { 200, 500 }, { 250, 1 } }, 20, 200 },
    };
    for (const Case& c : cases) {
        const TGimpHistogram32 hist = redHistogram(c.runs);
        TLevels l = scrambled();
        // The second argument turns colour on, stretching red, green and blue rather than the
        // value channel.
        l.levels_stretch(&hist, true);
        EXPECT_EQ(l.f_low_input[1], c.low) << c.what;
        EXPECT_EQ(l.f_high_input[1], c.high) << c.what;
        // Value is reset; gamma and outputs of red, green and blue too.
        EXPECT_EQ(l.f_gamma[0], 1.0);
        EXPECT_EQ(l.f_low_input[0], 0);
        EXPECT_EQ(l.f_high_input[0], 255);
        for (int ch = 0; ch <= 3; ++ch) {
            EXPECT_EQ(l.f_gamma[ch], 1.0) << c.what << " channel " << ch;
            EXPECT_EQ(l.f_low_output[ch], 0) << c.what << " channel " << ch;
            EXPECT_EQ(l.f_high_output[ch], 255) << c.what << " channel " << ch;
        }
        // Green and blue are all 0 in these images; alpha is never touched.
        EXPECT_EQ(l.f_low_input[2], 7) << c.what;
        // All-zero green and blue give a high bound of 0, while the low bound keeps 7, as in the
        // all-zero red case.
        EXPECT_EQ(l.f_high_input[2], 0) << c.what;
        EXPECT_EQ(l.f_gamma[4], 2.5) << c.what;
        EXPECT_EQ(l.f_high_output[4], 99) << c.what;
    }
}

TEST(TLevels, StretchWithoutColourWorksOnTheValueChannelAlone)
{
    const TGimpHistogram32 hist = redHistogram(uniform(50, 200, 3)); // value = red here
    TLevels l = scrambled();
    // With colour off only channel 0 is stretched and reset; red keeps its scrambled inputs and
    // gamma.
    l.levels_stretch(&hist, false);
    EXPECT_EQ(l.f_low_input[0], 51);
    EXPECT_EQ(l.f_high_input[0], 199);
    EXPECT_EQ(l.f_gamma[0], 1.0);
    EXPECT_EQ(l.f_low_input[1], 7);
    EXPECT_EQ(l.f_gamma[1], 2.5);
}

TEST(TLevels, StretchNeedsAHistogram)
{
    const TLevels before = scrambled();
    TLevels l = before;
    // A null histogram and one never calculated both leave every field as it was.
    l.levels_stretch(nullptr, true);
    EXPECT_EQ(l.params(), before.params());
    const TGimpHistogram32 neverCounted;
    l.levels_stretch(&neverCounted, true);
    EXPECT_EQ(l.params(), before.params());

    // A counted empty image has N = 0: both inputs 0.
    TGimpHistogram32 empty;
    empty.gimp_histogram_calculate(Bitmap32 {});
    l.levels_stretch(&empty, true);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(l.f_low_input[c], 0);
        EXPECT_EQ(l.f_high_input[c], 0);
    }
}

TEST(TLevels, ColourValueOfEachChannel)
{
    // Components: red 40, green 200, blue 10, alpha 77.
    const uint32_t color = makeColor(40, 200, 10, 77);
    struct Case {
        int channel, value;
    };
    // Channel 0 takes the largest of red, green and blue, 4 reads alpha, 5 reads 10 here, and 6
    // and -1 read 0.
    for (const Case c :
        { Case { 0, 200 }, { 1, 40 }, { 2, 200 }, { 3, 10 }, { 4, 77 }, { 5, 10 }, { 6, 0 }, { -1, 0 } })
        EXPECT_EQ(levels_color_value(c.channel, color), c.value) << c.channel;
}

TEST(TLevels, PickersSetInputsOrGamma)
{
    struct Case {
        const char* what;
        TLevelsActivePicker picker;
        int channel;
        int low, high; // inputs before
        uint32_t color;
        int lowAfter, highAfter;
        double gammaAfter; // gamma before is 1.5
    };
    // Grey (100, 150, 50): L = Round(30 + 88.5 + 5.5) = 124, gamma = ln(100/255) / ln(124/255).
    // Grey (15, 0, 0) with inputs 0..10: L = Round(4.5) = 4 (half to even), gamma = ln 1.5 / ln 0.4.
    const Case cases[] = {
        { "black", lapBlack, 2, 5, 250, makeColor(30, 60, 90), 60, 250, 1.5 },
        { "white", lapWhite, 3, 5, 250, makeColor(30, 60, 90), 5, 90, 1.5 },
        { "white on alpha", lapWhite, 4, 5, 250, makeColor(30, 60, 90, 44), 5, 44, 1.5 },
        { "grey", lapGray, 1, 0, 255, makeColor(100, 150, 50), 0, 255, 1.2983588851280246 },
        { "grey halves to even", lapGray, 1, 0, 10, makeColor(15, 0, 0), 0, 10, -0.44250704934976 },
        { "grey at the low input", lapGray, 1, 100, 255, makeColor(100, 150, 50), 100, 255, 1.5 },
        { "grey below the low input", lapGray, 1, 101, 255, makeColor(100, 150, 50), 101, 255, 1.5 },
        { "grey on an empty range", lapGray, 1, 80, 80, makeColor(100, 150, 50), 80, 80, 1.5 },
        { "grey on an inverted range", lapGray, 1, 90, 20, makeColor(100, 150, 50), 90, 20, 1.5 },
        { "grey of black", lapGray, 1, 0, 255, makeColor(0, 0, 0), 0, 255, 1.5 }, // inten = 0 and out = 0
        { "grey lightness equal to the range", lapGray, 2, 0, 124, makeColor(100, 150, 50), 0, 124, 1.5 },
        { "none", lapNone, 1, 5, 250, makeColor(30, 60, 90), 5, 250, 1.5 },
        { "channel out of range", lapBlack, 5, 5, 250, makeColor(30, 60, 90), 5, 250, 1.5 },
    };
    for (const Case& c : cases) {
        TLevels l;
        // The channel is clamped only to choose where the test stores its starting values; the
        // out-of-range channel 5 is still passed as is and is expected to change nothing.
        const int ch = std::clamp(c.channel, 0, 4);
        l.f_low_input[ch] = c.low;
        l.f_high_input[ch] = c.high;
        l.f_gamma[ch] = 1.5;
        l.levels_adjust_by_colors(c.channel, c.picker, c.color);
        EXPECT_EQ(l.f_low_input[ch], c.lowAfter) << c.what;
        EXPECT_EQ(l.f_high_input[ch], c.highAfter) << c.what;
        EXPECT_NEAR(l.f_gamma[ch], c.gammaAfter, 1e-12) << c.what;
    }
}

TEST(TLevels, InputTransfersAreClampedAndRoundedHalfUp)
{
    struct Case {
        const char* what;
        int channel;
        double gamma;
        int low, high;
        std::vector<std::pair<int, int>> probes;
    };
    const Case cases[] = {
        { "defaults", 0, 1.0, 0, 255, { { 0, 0 }, { 77, 77 }, { 255, 255 } } },
        // t = 25 / 50 = 0.5 exactly: 127.5 rounds up to 128.
        { "range 50..100", 1, 1.0, 50, 100,
            { { 20, 0 }, { 50, 0 }, { 75, 128 }, { 100, 255 }, { 180, 255 } } },
        { "gamma 2", 2, 2.0, 0, 255, { { 64, 128 }, { 0, 0 } } },
        { "gamma 0 is off", 3, 0.0, 0, 255, { { 64, 64 } } },
        { "negative gamma", 4, -2.0, 0, 255, { { 0, 0 }, { 1, 255 }, { 64, 255 } } },
        { "equal inputs", 1, 1.0, 100, 100, { { 99, 0 }, { 100, 0 }, { 101, 255 } } },
        { "inverted inputs", 2, 1.0, 200, 100, { { 250, 0 }, { 150, 128 }, { 120, 204 }, { 50, 255 } } },
    };
    // Each probe fits t = (in - low) / (high - low), clamped to 0..1 and, for positive gamma,
    // raised to 1 / gamma, then scaled by 255 and rounded half up. For example, inverted inputs
    // 200..100 give 150 -> 0.5 -> 128 and 120 -> 0.8 -> 204.
    for (const Case& c : cases) {
        TLevels l;
        l.f_gamma[c.channel] = c.gamma;
        l.f_low_input[c.channel] = c.low;
        l.f_high_input[c.channel] = c.high;
        // The tables are read only after this call, which builds them from the settings just
        // written.
        l.levels_calculate_transfers();
        for (const auto& [in, out] : c.probes)
            EXPECT_EQ(l.f_input[c.channel][in], out) << c.what << ": " << in;
    }
}

TEST(TLevels, ResetsGiveTheRecordDefaults)
{
    TLevels l = scrambled();
    l.levels_channel_reset(2);
    l.levels_channel_reset(7); // ignored
    EXPECT_EQ(l.f_gamma[2], 1.0);
    EXPECT_EQ(l.f_high_output[2], 255);
    // Red keeps its scrambled gamma, so a channel reset touches only that channel.
    EXPECT_EQ(l.f_gamma[1], 2.5);
    l.levels_init();
    // Init returns all five channels to the default record, alpha included.
    EXPECT_EQ(l.params(), TLevelsParams {});
}
