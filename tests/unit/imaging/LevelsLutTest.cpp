#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "LevelsTestUtil.h"
#include "imaging/LevelsApply.h"
#include "imaging/TGimpLevelsTool32.h"
#include "imaging/TGimpLut.h"
#include "imaging/TLevels.h"

using namespace dravik::imaging;

namespace {

TGimpLut lutFor(const TLevelsParams& p, int n = 3)
{
    TLevels levels;
    levels.setParams(p);
    return BuildLevelsLut(levels, n);
}

} // namespace

TEST(LevelsLut, DefaultSettingsGiveIdentityTables)
{
    const TGimpLut lut = lutFor(TLevelsParams {});
    ASSERT_EQ(lut.nchannels, 3);
    ASSERT_EQ(lut.luts.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(lut.luts[c][i], i) << "table " << c;
    }
}

TEST(LevelsLut, EntriesFollowTheTransferOfEachTable)
{
    struct Probe {
        int table; // 0 red, 1 green, 2 blue
        int in;
        int out;
    };
    struct Case {
        const char* what;
        std::function<void(TLevelsParams&)> edit;
        std::vector<Probe> probes;
    };
    // clang-format off
    const Case cases[] = {
        // Equal inputs make a threshold: no division, x := 255x - low.
        { "red threshold at 100",
          [](TLevelsParams& p) { p.f_low_input[1] = p.f_high_input[1] = 100; },
          { { 0, 100, 0 }, { 0, 101, 255 }, { 0, 0, 0 }, { 1, 150, 150 } } },
        // An inverted output range on the value channel inverts every colour.
        { "value outputs 255..0",
          [](TLevelsParams& p) { p.f_low_output[0] = 255; p.f_high_output[0] = 0; },
          { { 0, 0, 255 }, { 1, 255, 0 }, { 2, 100, 155 } } },
        // The transfer continues below the low input: 0 gives 62, not the low output 100.
        { "low in 50, low out 100",
          [](TLevelsParams& p) { p.f_low_input[0] = 50; p.f_low_output[0] = 100; },
          { { 0, 0, 62 }, { 1, 50, 100 }, { 2, 255, 255 } } },
        // 255 (64/255)^(1/2) = 127.75 and 255 (128/255)^2 = 64.25.
        { "value gamma 2", [](TLevelsParams& p) { p.f_gamma[0] = 2.0; }, { { 0, 64, 128 } } },
        { "value gamma 0.5", [](TLevelsParams& p) { p.f_gamma[0] = 0.5; }, { { 1, 128, 64 } } },
        { "gamma 0 is no gamma step", [](TLevelsParams& p) { p.f_gamma[0] = 0.0; }, { { 0, 64, 64 } } },
        { "inverted input range",
          [](TLevelsParams& p) { p.f_low_input[1] = 200; p.f_high_input[1] = 100; },
          { { 0, 120, 204 }, { 0, 50, 255 }, { 0, 255, 0 } } },
        // Beyond the range the table clamps only its final entry.
        { "blue high in 100",
          [](TLevelsParams& p) { p.f_high_input[3] = 100; },
          { { 2, 200, 255 }, { 2, 40, 102 } } },
        // The colour channel is applied first, then the value channel: red 255 -> 127 -> 255 sqrt(127/255).
        { "red then value",
          [](TLevelsParams& p) { p.f_high_output[1] = 127; p.f_gamma[0] = 2.0; },
          { { 0, 255, 180 } } },
        // Between the two steps nothing is clamped: red 200 leaves the threshold as 100 (not 1).
        { "threshold unclamped",
          [](TLevelsParams& p) {
              p.f_low_input[1] = p.f_high_input[1] = 100;
              p.f_low_output[0] = 50; p.f_high_output[0] = 60;
          },
          { { 0, 101, 60 }, { 0, 100, 50 }, { 0, 99, 40 }, { 0, 200, 255 } } },
        // Alpha settings never reach a three-table set.
        { "alpha ignored",
          [](TLevelsParams& p) { p.f_low_output[4] = 255; p.f_high_output[4] = 0; p.f_gamma[4] = 3; },
          { { 2, 77, 77 } } },
    };
    // clang-format on
    for (const Case& c : cases) {
        TLevelsParams p;
        c.edit(p);
        const TGimpLut lut = lutFor(p);
        for (const Probe& k : c.probes)
            EXPECT_EQ(lut.luts[k.table][k.in], k.out) << c.what << ": table " << k.table << " in " << k.in;
    }
}

TEST(LevelsLut, FourTableSetAppliesAlphaButNotTheValueCurveToIt)
{
    TLevels levels;
    levels.f_gamma[0] = 2.0;
    levels.f_low_output[4] = 255;
    levels.f_high_output[4] = 0;
    // Table 3 of four: alpha's own inverted output, then no value step.
    EXPECT_NEAR(double(levels.levels_lut_func(4, 3, 0.2L)), 0.8, 1e-12);
    // Table 0 of four: red (identity) then value gamma 2.
    EXPECT_NEAR(double(levels.levels_lut_func(4, 0, 0.25L)), 0.5, 1e-12);
    // One or two tables apply the channel of their own index; two tables skip value for the last.
    EXPECT_NEAR(double(levels.levels_lut_func(1, 0, 0.25L)), 0.5, 1e-12);
    EXPECT_NEAR(double(levels.levels_lut_func(2, 1, 0.25L)), 0.25, 1e-12);
}

TEST(LevelsLut, TableIndicesOutsideTheSetPassTheValueThrough)
{
    // These would read settings past channel 4 or never finish; they are the identity instead.
    TLevels levels;
    levels.f_gamma[0] = 2.0;
    struct Case {
        int n, c;
    };
    for (const Case k : { Case { 5, 4 }, { 3, -1 }, { 3, 3 }, { 0, 0 }, { 8, 6 } })
        EXPECT_EQ(levels.levels_lut_func(k.n, k.c, 0.25L), 0.25L) << k.n << "/" << k.c;
    const TGimpLut five = BuildLevelsLut(levels, 5);
    EXPECT_EQ(five.luts[4][64], 64);
    EXPECT_EQ(BuildLevelsLut(levels, -2).luts.size(), 0u);
}

TEST(LevelsLut, HostileSettingsStillGiveClampedTables)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        std::array<double, 5> gamma;
        std::array<int32_t, 5> lowInput, highInput;
        std::function<int(int table, int in)> expected;
    };
    // clang-format off
    const Case cases[] = {
        // The value channel comes last; a NaN there makes every entry NaN, which a table stores as 0.
        { "NaN value gamma", { kNaN, -1.0, 1e-300, 1e300, 1.0 }, { kMin, 0, 0, 0, 0 }, { kMax, 255, 255, 255, 255 },
          [](int, int) { return 0; } },
        // Value inputs spanning all of int32: (255 x + 2^31) / (2^32 - 1) is a hair above 0.5 for
        // every x in 0..1, so every entry is 127.5 and a little, rounded up.
        { "value inputs over the whole int range", { 1, 1, 1, 1, 1 }, { kMin, 0, 0, 0, 0 }, { kMax, 255, 255, 255, 255 },
          [](int, int) { return 128; } },
        // Gamma -1 makes x into 1/x (1 and more for x > 0: 255); gamma 1e-300 raises x to 1e300 (only
        // x = 1 stays above 0); gamma 1e300 takes the 1e300th root (every x > 0 becomes 1). 0 stays 0.
        { "colour gammas -1, 1e-300, 1e300", { 1, -1.0, 1e-300, 1e300, 1 }, { 0, 0, 0, 0, 0 }, { 255, 255, 255, 255, 255 },
          [](int table, int in) { return in == 0 ? 0 : table == 1 ? (in == 255 ? 255 : 0) : 255; } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLevelsParams p;
        p.f_gamma = c.gamma;
        p.f_low_input = c.lowInput;
        p.f_high_input = c.highInput;
        const TGimpLut lut = lutFor(p);
        ASSERT_EQ(lut.luts.size(), 3u);
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(lut.luts[size_t(t)][size_t(i)], c.expected(t, i)) << "table " << t << " entry " << i;
    }
}

TEST(LutMapBitmap32, MapsEachColourThroughItsTableAndKeepsAlpha)
{
    TGimpLut lut;
    lut.nchannels = 3;
    lut.luts.resize(3);
    for (int i = 0; i < 256; ++i) {
        lut.luts[0][i] = uint8_t(255 - i);
        lut.luts[1][i] = uint8_t(i / 2);
        lut.luts[2][i] = uint8_t(i < 128 ? 0 : 255);
    }
    const Bitmap32 src = dravik::test::rowBitmap(
        { makeColor(10, 20, 30, 0), makeColor(200, 100, 130, 77), makeColor(0, 255, 127, 255) });
    Bitmap32 dest(7, 9);
    LutMapBitmap32(src, dest, lut);
    ASSERT_EQ(dest.width(), 3);
    ASSERT_EQ(dest.height(), 1);
    EXPECT_EQ(dest.pixel(0, 0), makeColor(245, 10, 0, 0));
    EXPECT_EQ(dest.pixel(1, 0), makeColor(55, 50, 255, 77));
    EXPECT_EQ(dest.pixel(2, 0), makeColor(255, 127, 0, 255));

    // Fewer than three tables: the missing ones are the identity.
    lut.luts.resize(1);
    LutMapBitmap32(src, dest, lut);
    EXPECT_EQ(dest.pixel(1, 0), makeColor(55, 100, 130, 77));

    Bitmap32 emptyDest(3, 3);
    LutMapBitmap32(Bitmap32 {}, emptyDest, lut);
    EXPECT_TRUE(emptyDest.isEmpty());
}
