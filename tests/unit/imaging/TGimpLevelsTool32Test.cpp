/*
 * Tests TGimpLevelsTool32, which keeps its own copy of a source bitmap and a TLevels record. It
 * edits the current channel's settings through properties, lets pickers and a histogram stretch
 * change them, and maps the copy into a destination. It also draws slider triangles on input and
 * output strips and reports their positions. sliderPicture turns a slider's drawing into
 * characters, so the expected triangle shapes can be written out row by row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "LevelsTestUtil.h"
#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"

using namespace dravik::imaging;

namespace {

// Background colour of the strips; any pixel still in this colour after drawing shows as '.'.
constexpr uint32_t kBar = 0xFF313439;

// Rows 12..19 of columns x-4..x+4 as text: '#' black, 'W' white, 'g' grey, '.' bar colour.
std::vector<std::string> sliderPicture(const Bitmap32& canvas, int x)
{
    std::vector<std::string> rows;
    for (int y = 12; y < 20; ++y) {
        std::string row;
        for (int px = x - 4; px <= x + 4; ++px) {
            const uint32_t c = canvas.pixel(px, y);
            // Any colour not listed becomes '?', so a stray pixel makes the comparison fail
            // visibly.
            row += c == kSliderOutlineColor ? '#'
                : c == kSliderHighColor     ? 'W'
                : c == kSliderGammaColor    ? 'g'
                : c == kBar                 ? '.'
                                            : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(TGimpLevelsTool32, StartsFromAPrivateCopyAtDefaultLevels)
{
    Bitmap32 src = dravik::test::noiseBitmap(5, 4, 11);
    const Bitmap32 original = src;
    TGimpLevelsTool32 tool(src);
    // Clearing the caller's bitmap after construction shows that the tool holds its own copy.
    src.fill(0);
    EXPECT_EQ(tool.sourceBitmap(), original);
    EXPECT_TRUE(tool.prty_Color());
    EXPECT_EQ(tool.prty_Channel(), 0);
    EXPECT_EQ(tool.prty_Active_Slider(), 0);
    EXPECT_EQ(tool.prty_Active_Picker(), lapNone);
    EXPECT_EQ(tool.levels().params(), TLevelsParams {});
    EXPECT_EQ(tool.lut().luts.size(), 0u);

    // An absent or empty new source is ignored; another one replaces the copy.
    tool.gimp_levels_update_source_bitmap(nullptr);
    const Bitmap32 empty;
    tool.gimp_levels_update_source_bitmap(&empty);
    EXPECT_EQ(tool.sourceBitmap(), original);
    const Bitmap32 next = dravik::test::noiseBitmap(2, 9, 12);
    tool.gimp_levels_update_source_bitmap(&next);
    EXPECT_EQ(tool.sourceBitmap(), next);

    // Mapping at defaults reproduces it, alpha included, in a bitmap of its size.
    Bitmap32 dest(1, 1);
    // The destination starts at 1 x 1 and is expected to take on the source's size.
    tool.gimp_levels_tool_map(dest);
    EXPECT_EQ(dest, next);
    // After mapping, the lookup table holds three channels.
    EXPECT_EQ(tool.lut().nchannels, 3);
}

TEST(TGimpLevelsTool32, PropertiesWorkOnTheCurrentChannel)
{
    TGimpLevelsTool32 tool(Bitmap32(1, 1));
    tool.prty_Channel(2);
    // Setting 4 or -1 is ignored, leaving channel 2 current.
    tool.prty_Channel(4); // only 0..3 are channels of the panel
    tool.prty_Channel(-1);
    ASSERT_EQ(tool.prty_Channel(), 2);
    tool.prty_Levels_Gamma(0.7);
    tool.prty_Levels_Low_Input(3);
    tool.prty_Levels_High_Input(250);
    tool.prty_Levels_Low_Output(4);
    tool.prty_Levels_High_Output(251);
    const TLevels& l = tool.levels();
    EXPECT_EQ(l.f_gamma[2], 0.7);
    EXPECT_EQ(l.f_low_input[2], 3);
    EXPECT_EQ(l.f_high_input[2], 250);
    EXPECT_EQ(l.f_low_output[2], 4);
    EXPECT_EQ(l.f_high_output[2], 251);
    // Value channel 0 keeps its default, so the properties only touch the current channel.
    EXPECT_EQ(l.f_gamma[0], 1.0);

    tool.gimp_levels_channel_reset();
    // Only channel 2 was edited, so resetting it brings the whole record back to defaults.
    EXPECT_EQ(tool.levels().params(), TLevelsParams {});

    tool.prty_Active_Slider(4);
    // Slider 5 is refused while slider 4 is accepted.
    tool.prty_Active_Slider(5);
    EXPECT_EQ(tool.prty_Active_Slider(), 4);
}

TEST(TGimpLevelsTool32, PickedColourPreparesValueThenAdjustsRedGreenBlue)
{
    const uint32_t color = makeColor(30, 60, 90);
    struct Case {
        TLevelsActivePicker picker;
        TLevelsParams expected;
    };
    TLevelsParams start;
    start.f_low_input[0] = 20;
    start.f_high_input[0] = 200;
    start.f_gamma[0] = 2.0;

    // Each picker first returns the value channel's own field for that picker to its default:
    // black moves low input 20 to 0, white moves high input 200 to 255, and grey moves gamma 2 to
    // 1. The value channel's other fields are kept. Red, green and blue are then set from the
    // colour's components, while lapNone changes nothing.
    TLevelsParams black = start, white = start, gray = start;
    black.f_low_input = { 0, 30, 60, 90, 0 };
    white.f_high_input = { 255, 30, 60, 90, 255 };
    gray.f_gamma[0] = 1.0;
    // L = Round(9 + 35.4 + 9.9) = 54; gamma = ln(in / 255) / ln(54 / 255).
    gray.f_gamma[1] = std::log(30 / 255.0) / std::log(54 / 255.0);
    gray.f_gamma[2] = std::log(60 / 255.0) / std::log(54 / 255.0);
    gray.f_gamma[3] = std::log(90 / 255.0) / std::log(54 / 255.0);

    for (const Case& c :
        { Case { lapBlack, black }, { lapWhite, white }, { lapGray, gray }, { lapNone, start } }) {
        TGimpLevelsTool32 tool(Bitmap32(1, 1));
        tool.levels().setParams(start);
        tool.prty_Active_Picker(c.picker);
        tool.gimp_levels_tool_color_picked(color);
        const TLevelsParams got = tool.levels().params();
        EXPECT_EQ(got.f_low_input, c.expected.f_low_input) << c.picker;
        EXPECT_EQ(got.f_high_input, c.expected.f_high_input) << c.picker;
        for (int ch = 0; ch < kLevelsChannelCount; ++ch)
            EXPECT_NEAR(got.f_gamma[ch], c.expected.f_gamma[ch], 1e-12) << c.picker << " channel " << ch;
    }
}

TEST(TGimpLevelsTool32, StretchUsesTheColourRule)
{
    Bitmap32 bmp(300, 1);
    for (int x = 0; x < 300; ++x)
        bmp.setPixel(x, 0, makeColor(uint8_t(50 + x % 151), 100, 100));
    TGimpHistogram32 hist;
    hist.gimp_histogram_calculate(bmp);
    TGimpLevelsTool32 tool(bmp);
    tool.levels().f_low_input[0] = 33;
    // With colour on, stretching resets the value channel and stretches red, green and blue; the
    // single value 100 gives both blue bounds 100.
    tool.gimp_levels_stretch(&hist);
    EXPECT_EQ(tool.levels().f_low_input[0], 0); // value reset, not stretched
    EXPECT_EQ(tool.levels().f_low_input[1], 51);
    EXPECT_EQ(tool.levels().f_low_input[2], 100);
    EXPECT_EQ(tool.levels().f_high_input[2], 100);
}

TEST(TGimpLevelsTool32, SliderPositions)
{
    struct Case {
        const char* what;
        int canvasWidth;
        int lowIn, highIn;
        double gamma;
        int lowOut, highOut;
        std::array<int, 5> pos; // low in, gamma, high in, low out, high out
    };
    const Case cases[] = {
        // w = 256: 3 + 255 = 258; the gamma midpoint 130.5 rounds to even.
        { "full range", 262, 0, 255, 1.0, 0, 255, { 3, 130, 258, 3, 258 } },
        // w = 200: 200 x 100 / 256 = 78.125, 200 x 200 / 256 = 156.25; d = 39, mid 120.
        { "gamma 2", 206, 100, 200, 2.0, 128, 64, { 81, 108, 159, 103, 53 } }, // 120 - 39 log10 2
        { "gamma 10 sits on the low slider", 206, 100, 200, 10.0, 0, 0, { 81, 81, 159, 3, 3 } },
        { "gamma 0.1 sits on the high slider", 206, 100, 200, 0.1, 0, 0, { 81, 159, 159, 3, 3 } },
        { "gamma 0 counts as log 1", 206, 100, 200, 0.0, 0, 0, { 81, 159, 159, 3, 3 } },
        { "negative gamma too", 206, 100, 200, -3.0, 0, 0, { 81, 159, 159, 3, 3 } },
        // w = 128: 0.5 -> 0 and 1.5 -> 2, halves to even.
        { "halves to even", 134, 1, 3, 1.0, 3, 1, { 3, 4, 5, 5, 3 } },
        { "equal inputs", 206, 128, 128, 1.0, 255, 0, { 103, 103, 103, 202, 3 } },
        // Settings from a damaged file keep the positions (and their drawing) in a safe range.
        { "damaged settings", 206, INT32_MIN, INT32_MAX, std::nan(""), INT32_MAX, INT32_MIN,
            { -(1 << 24), 0, 1 << 24, 1 << 24, -(1 << 24) } },
    };
    for (const Case& c : cases) {
        TGimpLevelsTool32 tool(Bitmap32(1, 1));
        tool.prty_Levels_Low_Input(c.lowIn);
        tool.prty_Levels_High_Input(c.highIn);
        tool.prty_Levels_Gamma(c.gamma);
        tool.prty_Levels_Low_Output(c.lowOut);
        tool.prty_Levels_High_Output(c.highOut);
        Bitmap32 input(c.canvasWidth, 20), output(c.canvasWidth, 20);
        // The bar width is the canvas width minus twice the border, so 262 gives 256. Positions
        // are recorded while drawing, hence both strips are drawn before reading them.
        tool.levels_input_area_expose(input, 3);
        tool.levels_output_area_expose(output, 3);
        EXPECT_EQ(tool.sliderPositions(), c.pos) << c.what;
    }
}

TEST(TGimpLevelsTool32, SlidersAreTrianglesWithABlackOutline)
{
    TGimpLevelsTool32 tool(Bitmap32(1, 1));
    tool.prty_Levels_Low_Input(64); // w = 512: 3 + 128
    tool.prty_Levels_High_Input(128); // 3 + 256
    Bitmap32 canvas(518, 20);
    canvas.fill(kBar);
    tool.levels_input_area_expose(canvas, 3);
    ASSERT_EQ(tool.sliderPositions()[lsHighInput], 259);
    // Gamma 1 sits midway between the low slider at 3 + 128 = 131 and the high slider at 259.
    ASSERT_EQ(tool.sliderPositions()[lsGamma], 195);

    // Row 12 + k is filled from x - k/2 up to x + k/2 (excluded), then outlined.
    const std::vector<std::string> high = {
        "....#....",
        "....#....",
        "...#W#...",
        "...#W#...",
        "..#WWW#..",
        "..#WWW#..",
        ".#WWWWW#.",
        ".#######.",
    };
    EXPECT_EQ(sliderPicture(canvas, 259), high);
    const std::vector<std::string> gamma = {
        "....#....",
        "....#....",
        "...#g#...",
        "...#g#...",
        "..#ggg#..",
        "..#ggg#..",
        ".#ggggg#.",
        ".#######.",
    };
    EXPECT_EQ(sliderPicture(canvas, 195), gamma);
    for (int y = 0; y < 12; ++y)
        ASSERT_EQ(canvas.pixel(259, y), kBar) << y; // rows above the strip stay as they were

    // A slider at the canvas edge is clipped, not written outside.
    Bitmap32 narrow(4, 20);
    narrow.fill(kBar);
    // The canvas is narrower than the two borders together, yet drawing stays inside it and the
    // outline still reaches its bottom-left pixel.
    tool.levels_input_area_expose(narrow, 3);
    EXPECT_EQ(narrow.pixel(0, 19), kSliderOutlineColor);
}
