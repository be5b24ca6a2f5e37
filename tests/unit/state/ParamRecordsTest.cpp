/*
 * Tests the parameter records: the default editor state and preset entry, the values
 * StandardAutoSaveState fills in, and the rules of EditorStatesDiffer and SaveStatesDiffer. The
 * comparison tests are tables in which each case changes one field of a copy of a base state. Each
 * editor case is checked in both argument orders, so the comparison must give the same answer
 * either way. SaveStatesDiffer is shown to weigh fields by context: the sizing mode decides
 * whether pixels or percent count, and only JPEG output makes the JPEG fields count.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "state/TEditorParamState.h"
#include "state/TPresetEntry.h"
#include "state/TSaveParamState.h"

using namespace dravik::state;

TEST(TEditorParamState, DefaultIsZeroFilledLevelsIncluded)
{
    const TEditorParamState s;
    EXPECT_EQ(s.Levels.f_gamma[0], 0.0);
    EXPECT_EQ(s.Levels.f_high_input[4], 0);
    EXPECT_EQ(s.Levels.f_high_output[2], 0);
    EXPECT_FALSE(s.HalfSize);
    // The marker for an unset parameter is pinned to its exact value; ParamStateXMLTest expects it
    // in fields that are missing or cannot be read.
    EXPECT_EQ(kUnsetParam, int32_t(0x80000001));
    const TPresetEntry e;
    EXPECT_EQ(e.ParamsType, ptEditor);
    // A default preset entry is an editor preset whose embedded states equal freshly built ones.
    EXPECT_TRUE(e.ParamsEditor == s);
    EXPECT_TRUE(e.ParamsSave == TSaveParamState());
}

TEST(EditorStatesDiffer, EveryComparedFieldCountsAndTheOthersDoNot)
{
    struct Case {
        const char* name;
        std::function<void(TEditorParamState&)> change;
        bool differs;
    };
    // Each case changes exactly one field, and differs says whether EditorStatesDiffer must notice
    // it. HalfSize, CropMode, CropPresetIndex and CropPresetPortrait are the fields it must
    // ignore.
    const Case cases[] = {
        {"FlipRel", [](auto& s) { s.FlipRel = -1; }, true},
        {"WhiteBalance", [](auto& s) { s.WhiteBalance = 2; }, true},
        {"WB R", [](auto& s) { s.WhiteBalanceManualMul.R = 1; }, true},
        {"WB G", [](auto& s) { s.WhiteBalanceManualMul.G = 1; }, true},
        {"WB B", [](auto& s) { s.WhiteBalanceManualMul.B = -1; }, true},
        {"Gamma", [](auto& s) { s.Gamma = kUnsetParam; }, true},
        {"ExposureShift", [](auto& s) { s.ExposureShift = 5; }, true},
        {"ExposurePreserveHls", [](auto& s) { s.ExposurePreserveHls = 5; }, true},
        {"NoiseReductionFBDD", [](auto& s) { s.NoiseReductionFBDD = 1; }, true},
        {"NoiseReductionLuminance", [](auto& s) { s.NoiseReductionLuminance = 1; }, true},
        {"NoiseReductionColor", [](auto& s) { s.NoiseReductionColor = 1; }, true},
        {"BlackLevel", [](auto& s) { s.BlackLevel = -3; }, true},
        {"Brightness", [](auto& s) { s.Brightness = 1; }, true},
        {"Contrast", [](auto& s) { s.Contrast = 1; }, true},
        {"Saturation", [](auto& s) { s.Saturation = 1; }, true},
        {"Hue", [](auto& s) { s.Hue = -180; }, true},
        {"CropL", [](auto& s) { s.CropRect.Left = std::nextafter(0.25f, 1.0f); }, true},
        {"CropT", [](auto& s) { s.CropRect.Top = 0.1f; }, true},
        {"CropR", [](auto& s) { s.CropRect.Right = 0.9f; }, true},
        {"CropB", [](auto& s) { s.CropRect.Bottom = 0.9f; }, true},
        {"level gamma by one ulp", [](auto& s) { s.Levels.f_gamma[3] = std::nextafter(1.0, 2.0); }, true},
        {"level low input", [](auto& s) { s.Levels.f_low_input[4] = 1; }, true},
        {"level high input", [](auto& s) { s.Levels.f_high_input[0] = 254; }, true},
        {"level low output", [](auto& s) { s.Levels.f_low_output[1] = 1; }, true},
        {"level high output", [](auto& s) { s.Levels.f_high_output[2] = 1; }, true},
        {"HalfSize", [](auto& s) { s.HalfSize = !s.HalfSize; }, false},
        {"CropMode", [](auto& s) { s.CropMode = 2; }, false},
        {"CropPresetIndex", [](auto& s) { s.CropPresetIndex = 3; }, false},
        {"CropPresetPortrait", [](auto& s) { s.CropPresetPortrait = true; }, false},
    };
    TEditorParamState base;
    // The HalfSize case negates this value, so it makes a real change that the comparison must
    // still ignore.
    base.HalfSize = true;
    // Real levels replace the zero-filled default, so the level cases move away from ordinary
    // values, e.g. f_gamma[3] from 1.0 to the next double above it.
    base.Levels = dravik::imaging::TLevelsParams(); // gamma 1, 0..255
    // Left at 0.25 lets the CropL case step one float above it with nextafter, which shows crop
    // edges are compared with no tolerance.
    base.CropRect = {0.25f, 0.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        TEditorParamState other = base;
        c.change(other);
        EXPECT_EQ(EditorStatesDiffer(base, other), c.differs) << c.name;
        EXPECT_EQ(EditorStatesDiffer(other, base), c.differs) << c.name;
    }
    // A state never differs from itself, even with the ignored fields set.
    EXPECT_FALSE(EditorStatesDiffer(base, base));
}

namespace {

// Builds the standard auto-save state switched to sizing by pixels, with only format, size and
// orientation flag varying between cases.
TSaveParamState pixels(TImgFormat f, int w, int h, bool portrait)
{
    TSaveParamState s = StandardAutoSaveState();
    s.ImgFormat = f;
    s.SizeSetPixels = true;
    s.SizePixels = {w, h};
    s.PortraitOrientation = portrait;
    return s;
}

} // namespace

TEST(SaveStatesDiffer, SizeRules)
{
    struct Case {
        const char* name;
        TSaveParamState a, b;
        bool differs;
    };
    // Two pixel sizes count as the same if either side matches. When the portrait flags differ,
    // one pair is compared with its sides swapped: portrait 800x1000 matches landscape 1000x800,
    // and portrait 700x1000 becomes 1000x700, whose width matches. Portrait 1000x800 becomes
    // 800x1000 and matches neither side of 1000x800.
    const Case cases[] = {
        {"same height counts as same size", pixels(ifJPEG, 1000, 800, false), pixels(ifJPEG, 1000, 600, false), false},
        {"same width counts as same size", pixels(ifJPEG, 900, 800, false), pixels(ifJPEG, 1000, 800, false), false},
        {"both sides differ", pixels(ifJPEG, 1000, 800, false), pixels(ifJPEG, 1200, 600, false), true},
        {"turned by 90 degrees", pixels(ifJPEG, 1000, 800, false), pixels(ifJPEG, 800, 1000, true), false},
        {"turned, one side matches", pixels(ifPNG, 1000, 800, false), pixels(ifPNG, 700, 1000, true), false},
        {"turned, nothing matches", pixels(ifPNG, 1000, 800, false), pixels(ifPNG, 1000, 800, true), true},
        {"pixels against percent", pixels(ifPNG, 10, 10, false), StandardAutoSaveState(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveStatesDiffer(c.a, c.b), c.differs) << c.name;

    // Sizing by percent: the pixel size is ignored, the percent counts.
    TSaveParamState a = StandardAutoSaveState();
    TSaveParamState b = a;
    b.SizePixels = {123, 456};
    // Pixel size and orientation both change here, and both are ignored while the state sizes by
    // percent.
    b.PortraitOrientation = true;
    EXPECT_FALSE(SaveStatesDiffer(a, b));
    b.SizePercent = 50;
    EXPECT_TRUE(SaveStatesDiffer(a, b));
    // Sizing by pixels: the percent is ignored.
    TSaveParamState p = pixels(ifBMP, 640, 480, false);
    TSaveParamState q = p;
    // The reverse of the check above: under pixel sizing a changed percent is ignored.
    q.SizePercent = 7;
    EXPECT_FALSE(SaveStatesDiffer(p, q));
}

TEST(SaveStatesDiffer, FormatInterpolationAndJpegRules)
{
    const TSaveParamState jpeg = StandardAutoSaveState();
    struct Case {
        const char* name;
        std::function<void(TSaveParamState&)> change;
        bool differsForJpeg, differsForPng;
    };
    // Each case changes only b. The first check runs on the standard state, which is JPEG with
    // manual quality chosen. Both states are then switched to PNG, where only interpolation still
    // counts.
    const Case cases[] = {
        {"interpolation", [](auto& s) { s.InterpAlg = iaLinear; }, true, true},
        {"quality", [](auto& s) { s.JpegMnlQuality = 90; }, true, false},
        {"limit while quality chosen", [](auto& s) { s.JpegLimitSize = 10; }, false, false},
        {"smoothing", [](auto& s) { s.JpegSmooth = 10; }, true, false},
        {"manual switch", [](auto& s) { s.JpegParamsManual = false; }, true, false},
    };
    for (const Case& c : cases) {
        TSaveParamState a = jpeg;
        TSaveParamState b = jpeg;
        c.change(b);
        EXPECT_EQ(SaveStatesDiffer(a, b), c.differsForJpeg) << c.name;
        a.ImgFormat = b.ImgFormat = ifPNG;
        EXPECT_EQ(SaveStatesDiffer(a, b), c.differsForPng) << c.name;
    }
    TSaveParamState png = jpeg;
    png.ImgFormat = ifPNG;
    // The format itself always counts.
    EXPECT_TRUE(SaveStatesDiffer(jpeg, png));

    // Size limit chosen: the quality is ignored, the limit counts.
    TSaveParamState a = jpeg;
    // Choosing the size limit instead of manual quality swaps which of the two JPEG fields is
    // compared.
    a.JpegParamsManual = false;
    TSaveParamState b = a;
    b.JpegMnlQuality = 30;
    EXPECT_FALSE(SaveStatesDiffer(a, b));
    b.JpegLimitSize = 100;
    EXPECT_TRUE(SaveStatesDiffer(a, b));
}

TEST(TSaveParamState, StandardAutoValues)
{
    // Other tests build on these values, e.g. the percent of 100 and manual JPEG quality 80 with
    // limit 2048.
    const TSaveParamState s = StandardAutoSaveState();
    EXPECT_EQ(s.ImgFormat, ifJPEG);
    EXPECT_FALSE(s.SizeSetPixels);
    EXPECT_EQ(s.SizePercent, 100);
    EXPECT_EQ(s.InterpAlg, iaBicubic);
    EXPECT_TRUE(s.JpegParamsManual);
    EXPECT_EQ(s.JpegMnlQuality, 80);
    EXPECT_EQ(s.JpegLimitSize, 2048);
    EXPECT_EQ(s.JpegSmooth, 0);
    EXPECT_EQ(s.SizePixels, (SizePoint {0, 0}));
    EXPECT_FALSE(s.PortraitOrientation);
}
