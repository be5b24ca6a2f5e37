/*
 * Checks the moves between an editor state and the decoder's raw parameters. ResolveEditorState
 * fills fields holding kUnsetParam from the camera's base parameters for display. EditorStateToRAW
 * writes a state into a TPyLibraw's current RAWParameters, taking the same camera values for unset
 * fields and holding out-of-range values to the controls' ranges. Decoder gives each base field a
 * distinct value and copies the base set as the current one.
 */
#include <gtest/gtest.h>

#include "raw/TPyLibraw.h"
#include "state/EditorStateForms.h"

using namespace dravik::state;
using namespace dravik::raw;

namespace {

// A decoder without a file whose base parameters stand for the camera's own values.
struct Decoder {
    TPyLibraw d;
    // Flip, GammaSlope and BlackLevelCh are set so the tests can show that writing a state leaves
    // them as they are.
    Decoder()
    {
        TRAWParameters& b = *d.BaseRAWParameters();
        b.Gamma = 7;
        b.ExposureShift = -3;
        b.ExposurePreserveHls = 4;
        b.NoiseReductionLuminance = 5;
        b.NoiseReductionColor = 6;
        b.BlackLevel = -8;
        b.WhiteBalanceManualMul = {11, 12, 13};
        b.Flip = ifDeg270;
        b.GammaSlope = 4.5f;
        b.BlackLevelCh = {100, 101, 102};
        *d.RAWParameters() = b;
    }
};

// Every value lies inside its control's range, so writing this state passes each one through
// unchanged.
TEditorParamState inRangeState()
{
    TEditorParamState s;
    s.HalfSize = false;
    s.FlipRel = -2;
    s.WhiteBalance = wbManual;
    s.WhiteBalanceManualMul = {-40, 50, 60};
    s.Gamma = 20;
    s.ExposureShift = 30;
    s.ExposurePreserveHls = 40;
    s.NoiseReductionFBDD = nrLight;
    s.NoiseReductionLuminance = 50;
    s.NoiseReductionColor = 60;
    s.BlackLevel = -70;
    s.Brightness = 1;
    s.Contrast = 2;
    s.Saturation = 3;
    s.Hue = 4;
    s.Levels = dravik::imaging::TLevelsParams();
    s.Levels.f_gamma[1] = 2.5;
    s.CropRect = {0.1f, 0.2f, 0.7f, 0.9f};
    s.CropMode = 1;
    s.CropPresetIndex = 2;
    s.CropPresetPortrait = true;
    return s;
}

} // namespace

TEST(EditorStateForms, UnsetFieldsShowAndKeepTheCameraValues)
{
    TEditorParamState s = inRangeState();
    // Unset channels are filled one by one: 11 and 13 come from the camera, and the set 50 stays.
    s.WhiteBalanceManualMul = {kUnsetParam, 50, kUnsetParam};
    s.Gamma = s.ExposureShift = s.ExposurePreserveHls = kUnsetParam;
    s.NoiseReductionLuminance = s.NoiseReductionColor = s.BlackLevel = kUnsetParam;

    Decoder dec;
    const TEditorParamState shown = ResolveEditorState(s, *dec.d.BaseRAWParameters());
    EXPECT_EQ(shown.WhiteBalanceManualMul, (TCChannelCorr {11, 50, 13}));
    EXPECT_EQ(shown.Gamma, 7);
    EXPECT_EQ(shown.ExposureShift, -3);
    EXPECT_EQ(shown.ExposurePreserveHls, 4);
    EXPECT_EQ(shown.NoiseReductionLuminance, 5);
    EXPECT_EQ(shown.NoiseReductionColor, 6);
    // BlackLevel is the exception: unset resolves to 0, not the camera's -8.
    EXPECT_EQ(shown.BlackLevel, 0) << "an offset: unset is none, whatever the file's level";
    // Resolving touches only the unset fields, so putting kUnsetParam back yields the input state
    // exactly.
    TEditorParamState same = shown; // every other field as it was
    same.WhiteBalanceManualMul = s.WhiteBalanceManualMul;
    same.Gamma = same.ExposureShift = same.ExposurePreserveHls = kUnsetParam;
    same.NoiseReductionLuminance = same.NoiseReductionColor = same.BlackLevel = kUnsetParam;
    EXPECT_TRUE(same == s);

    Decoder dec2;
    // The 99 is replaced by the camera's 7, so an unset field never keeps the previous control
    // value.
    dec2.d.RAWParameters()->Gamma = 99; // whatever the controls had before
    EditorStateToRAW(s, dec2.d, false);
    const TRAWParameters& p = *dec2.d.RAWParameters();
    EXPECT_EQ(p.Gamma, 7);
    EXPECT_EQ(p.WhiteBalanceManualMul, (TCChannelCorr {11, 50, 13}));
    EXPECT_EQ(p.ExposureShift, -3);
    EXPECT_EQ(p.ExposurePreserveHls, 4);
    EXPECT_EQ(p.NoiseReductionLuminance, 5);
    EXPECT_EQ(p.NoiseReductionColor, 6);
    EXPECT_EQ(p.BlackLevel, 0);
}

TEST(EditorStateForms, ToRawWritesDevelopmentFieldsOnly)
{
    Decoder dec;
    TEditorParamState s = inRangeState();
    s.HalfSize = true;
    s.WhiteBalance = wbFromCamera;
    s.WhiteBalanceManualMul = {20, 30, 40};
    dec.d.RAWParameters()->Flip = ifDeg180;
    EditorStateToRAW(s, dec.d, false);
    TRAWParameters p = *dec.d.RAWParameters();
    EXPECT_TRUE(p.HalfSize);
    EXPECT_EQ(p.WhiteBalance, wbFromCamera);
    // Without manual white balance the multipliers are written as zeros, not as the state's 20,
    // 30, 40.
    EXPECT_EQ(p.WhiteBalanceManualMul, (TCChannelCorr {0, 0, 0})); // only manual white balance has them
    EXPECT_EQ(p.Gamma, 20);
    EXPECT_EQ(p.ExposureShift, 30);
    EXPECT_EQ(p.ExposurePreserveHls, 40);
    EXPECT_EQ(p.NoiseReductionFBDD, nrLight);
    EXPECT_EQ(p.NoiseReductionLuminance, 50);
    EXPECT_EQ(p.NoiseReductionColor, 60);
    EXPECT_EQ(p.BlackLevel, -70);
    EXPECT_EQ(p.Flip, ifDeg180); // untouched
    EXPECT_EQ(p.GammaSlope, 4.5f);
    EXPECT_EQ(p.BlackLevelCh, (TCChannelCorr {100, 101, 102}));

    // With the third argument true, HalfSize is written false even though the state holds true.
    EditorStateToRAW(s, dec.d, true);
    EXPECT_FALSE(dec.d.RAWParameters()->HalfSize);

    // Values no editor control can hold (a damaged or foreign file) are held to the controls' ranges.
    TEditorParamState hostile = s;
    hostile.WhiteBalance = 2;
    hostile.WhiteBalanceManualMul = {-1000, 1000, 7};
    hostile.Gamma = -500;
    hostile.ExposureShift = 100000;
    hostile.ExposurePreserveHls = 300;
    hostile.NoiseReductionFBDD = 77;
    hostile.NoiseReductionLuminance = -1;
    hostile.BlackLevel = -2147483647 + 1;
    EditorStateToRAW(hostile, dec.d, false);
    p = *dec.d.RAWParameters();
    // Each value is held to its range: multipliers to ±100, Gamma to at least 0, both exposure
    // fields to at most 100, NoiseReductionFBDD 77 to nrFull, luminance to at least 0 and
    // BlackLevel to -100.
    EXPECT_EQ(p.WhiteBalanceManualMul, (TCChannelCorr {-100, 100, 7}));
    EXPECT_EQ(p.Gamma, 0);
    EXPECT_EQ(p.ExposureShift, 100);
    EXPECT_EQ(p.ExposurePreserveHls, 100);
    EXPECT_EQ(p.NoiseReductionFBDD, nrFull);
    EXPECT_EQ(p.NoiseReductionLuminance, 0);
    EXPECT_EQ(p.BlackLevel, -100);
}
