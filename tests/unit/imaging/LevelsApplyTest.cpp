/*
 * Checks that ApplyLevels changes a bitmap in place exactly as the levels tool's own mapping does.
 * Default settings must leave every pixel, alpha included, unchanged. The results must match for a
 * small image and for one large enough to be banded over cores, both as a whole and pixel by pixel
 * against the tool's tables. An optional histogram must be counted from the pixels before levels
 * change them.
 */
#include <gtest/gtest.h>

#include "LevelsTestUtil.h"
#include "imaging/LevelsApply.h"
#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"

using namespace dravik::imaging;
using dravik::test::noiseBitmap;

namespace {

// Every channel has non-default settings, including inverted ranges for blue output and alpha
// input, so a mismatch in any table would show.
TLevelsParams someLevels()
{
    TLevelsParams p;
    p.f_gamma = { 1.3, 0.8, 1.0, 2.2, 0.5 };
    p.f_low_input = { 12, 0, 30, 5, 100 };
    p.f_high_input = { 240, 200, 255, 250, 0 };
    p.f_low_output = { 0, 20, 0, 255, 0 };
    p.f_high_output = { 250, 255, 230, 0, 10 };
    return p;
}

} // namespace

TEST(ApplyLevels, DefaultSettingsLeaveTheImageUnchangedAlphaIncluded)
{
    const Bitmap32 src = noiseBitmap(64, 48, 1);
    Bitmap32 bmp = src;
    ApplyLevels(bmp, TLevelsParams {});
    EXPECT_EQ(bmp, src);
}

TEST(ApplyLevels, GivesThePixelsOfTheToolsMappingOnSmallAndBandedImages)
{
    // 1300 x 900 is above the size at which the pass is split over the cores.
    struct Case {
        int w, h;
    };
    for (const Case c : { Case { 37, 23 }, { 1300, 900 } }) {
        const Bitmap32 src = noiseBitmap(c.w, c.h, 7);
        const TLevelsParams p = someLevels();

        // The way the levels panel does it: a tool with its own copy maps into a second bitmap.
        TGimpLevelsTool32 tool(src);
        tool.levels().setParams(p);
        Bitmap32 viaTool;
        tool.gimp_levels_tool_map(viaTool);

        Bitmap32 bmp = src;
        ApplyLevels(bmp, p);
        ASSERT_EQ(bmp, viaTool) << c.w << "x" << c.h;

        // And pixel by pixel from the tables, alpha untouched.
        const TGimpLut& lut = tool.lut();
        // A stride of 997 samples pixels spread over many rows without checking all of them.
        for (size_t i = 0; i < src.pixelCount(); i += 997) {
            const uint32_t s = src.bits()[i];
            const uint32_t expected = makeColor(
                lut.luts[0][redOf(s)], lut.luts[1][greenOf(s)], lut.luts[2][blueOf(s)], alphaOf(s));
            ASSERT_EQ(bmp.bits()[i], expected) << "pixel " << i;
        }
    }
}

TEST(ApplyLevels, CountsTheHistogramBeforeLevels)
{
    Bitmap32 bmp(4, 2);
    bmp.fill(makeColor(10, 20, 30));
    TLevelsParams p;
    // An inverted value output maps each colour c to 255 - c: 10, 20 and 30 become 245, 235 and
    // 225.
    p.f_low_output[0] = 255;
    p.f_high_output[0] = 0;
    TGimpHistogram32 hist;
    ApplyLevels(bmp, p, &hist);
    EXPECT_EQ(bmp.pixel(3, 1), makeColor(245, 235, 225));
    // All 8 pixels are counted at their original red of 10. Channel 0 counts them at 30, the
    // largest of the three colours.
    EXPECT_EQ(hist.gimp_histogram_get_value(1, 10), 8.0);
    EXPECT_EQ(hist.gimp_histogram_get_value(0, 30), 8.0);

    Bitmap32 empty;
    ApplyLevels(empty, p, &hist);
    EXPECT_TRUE(empty.isEmpty());
    // After an empty bitmap the histogram holds no counts, so the earlier counts are gone.
    EXPECT_EQ(hist.gimp_histogram_get_count(5, 0, 255), 0.0);
}
