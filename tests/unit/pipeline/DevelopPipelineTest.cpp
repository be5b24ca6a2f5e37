// The one development pipeline: state into the decoder, corrections, the "Авто" development,
// and the parameter table every range is read from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QTemporaryDir>

#include "DngFixture.h"
#include "TestSamples.h"
#include "imaging/ImageAdjustments.h"
#include "imaging/LevelsApply.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/EditorStateForms.h"
#include "state/ParamStateTypes.h"

using namespace dravik;
using dravik::imaging::Bitmap32;
using dravik::state::EditorValue;

namespace {

// A state as ReadEditorState gives it for a stored photograph with nothing but these fields:
// every development field unset (the file's own), default levels, no crop.
state::TEditorParamState fileOwnState()
{
    state::TEditorParamState st;
    st.WhiteBalanceManualMul = {state::kUnsetParam, state::kUnsetParam, state::kUnsetParam};
    st.Gamma = st.ExposureShift = st.ExposurePreserveHls = state::kUnsetParam;
    st.NoiseReductionLuminance = st.NoiseReductionColor = st.BlackLevel = state::kUnsetParam;
    st.Levels = {};
    return st;
}

} // namespace

TEST(DevelopPipeline, CorrectionArgumentsAsTheEditorPassesThem)
{
    struct Case {
        int slider, contrast, saturation;
    };
    const Case cases[] = {{33, 49, 84}, {-33, -49, -84}, {0, 0, 0}, {100, 150, 255}, {-100, -150, -255}, {1, 1, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(pipeline::ContrastArgument(c.slider), c.contrast) << c.slider;
        EXPECT_EQ(pipeline::SaturationArgument(c.slider), c.saturation) << c.slider;
    }
}

// Every range of the editor is written once: the table is in EditorValue order and the clamping
// of EditorStateToRAW holds each development field to the table's range.
TEST(EditorParamTable, RangesDriveTheClampingIntoTheDecoder)
{
    for (size_t i = 0; i < state::EditorParams().size(); ++i)
        EXPECT_EQ(int(state::EditorParams()[i].Value), int(i));
    EXPECT_EQ(state::FindEditorParam("SpinEditHue")->Value, EditorValue::Hue);
    EXPECT_EQ(state::FindEditorParam("TrackBarGamma")->Value, EditorValue::Gamma);
    EXPECT_EQ(state::FindEditorParam("SpinEditJPEGQuality"), nullptr);
    EXPECT_EQ(state::EditorParamOf(EditorValue::Hue).Min, -180);
    EXPECT_EQ(state::EditorParamOf(EditorValue::Hue).Max, 180);

    struct Case {
        EditorValue value;
        int32_t raw::TRAWParameters::*field; // null for the one-byte fields, checked below
    };
    raw::TPyLibraw decoder; // parameters only: no file is needed for the transfer
    for (int32_t outside : {-1000, 1000}) {
        state::TEditorParamState st;
        st.WhiteBalance = raw::wbManual;
        st.WhiteBalanceManualMul = {outside, outside, outside};
        st.Gamma = st.ExposureShift = st.ExposurePreserveHls = outside;
        st.NoiseReductionLuminance = st.NoiseReductionColor = st.BlackLevel = outside;
        st.NoiseReductionFBDD = outside;
        state::EditorStateToRAW(st, decoder, false);
        const raw::TRAWParameters& p = *decoder.RAWParameters();
        auto expected = [&](EditorValue v) { return state::ClampEditorValue(v, outside); };
        EXPECT_EQ(p.WhiteBalanceManualMul.R, expected(EditorValue::WBRed));
        EXPECT_EQ(p.WhiteBalanceManualMul.B, expected(EditorValue::WBBlue));
        EXPECT_EQ(p.Gamma, expected(EditorValue::Gamma));
        EXPECT_EQ(p.ExposureShift, expected(EditorValue::ExposureShift));
        EXPECT_EQ(int(p.ExposurePreserveHls), expected(EditorValue::ExposurePreserveHls));
        EXPECT_EQ(int(p.NoiseReductionFBDD), expected(EditorValue::NoiseReductionFBDD));
        EXPECT_EQ(int(p.NoiseReductionLuminance), expected(EditorValue::NoiseReductionLuminance));
        EXPECT_EQ(int(p.NoiseReductionColor), expected(EditorValue::NoiseReductionColor));
        EXPECT_EQ(p.BlackLevel, expected(EditorValue::BlackLevel));
        EXPECT_EQ(p.Gamma, outside < 0 ? 0 : 100);
    }
}

TEST(DevelopPipeline, StateToDecoderTakesSizeTurnAndTheFilesOwnValues)
{
    DRAVIK_REQUIRE_SAMPLE(path, "IMG_5952.CR2");
    raw::TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    const raw::TRAWParameters base = *decoder.BaseRAWParameters();

    struct Case {
        bool half, turn;
        int flipRel;
        raw::TImageFlip expectedFlip;
    };
    const Case cases[] = {
        {true, true, 1, raw::TImageFlip((base.Flip + 1) % 4)},
        {false, true, -1, raw::TImageFlip((base.Flip + 3) % 4)},
        {false, false, 1, base.Flip}, // a batch preset never turns
    };
    for (const Case& c : cases) {
        *decoder.RAWParameters() = base;
        state::TEditorParamState st = fileOwnState();
        st.HalfSize = !c.half; // the caller's size wins over the stored one
        st.FlipRel = c.flipRel;
        st.Gamma = 40;
        pipeline::StateToDecoder(st, decoder, c.half, c.turn);
        const raw::TRAWParameters& p = *decoder.RAWParameters();
        EXPECT_EQ(p.HalfSize, c.half);
        EXPECT_EQ(p.Flip, c.expectedFlip) << c.flipRel << " turn " << c.turn;
        EXPECT_EQ(p.Gamma, 40);
        EXPECT_EQ(p.ExposureShift, base.ExposureShift) << "unset: the file's own";
        EXPECT_EQ(p.BlackLevel, 0) << "unset: no offset (LibRaw applies the file's own level itself)";
    }

    const raw::TRAWParameters orig = pipeline::OriginalParameters(base, raw::ifDeg270);
    EXPECT_EQ(orig.WhiteBalance, raw::wbFromCamera);
    EXPECT_EQ(orig.BlackLevel, 0);
    EXPECT_EQ(orig.Flip, raw::ifDeg270);
    EXPECT_FALSE(orig.HalfSize);
    EXPECT_EQ(orig.Gamma, base.Gamma);
}

TEST(DevelopPipeline, CorrectionsAreIdentityOnlyWithoutAnyCorrection)
{
    struct Case {
        const char* what;
        void (*change)(state::TEditorParamState&);
        bool crop;
        bool identity;
    };
    const Case cases[] = {
        {"nothing", [](state::TEditorParamState&) {}, true, true},
        {"brightness", [](state::TEditorParamState& s) { s.Brightness = 1; }, true, false},
        {"hue", [](state::TEditorParamState& s) { s.Hue = -1; }, true, false},
        {"saturation", [](state::TEditorParamState& s) { s.Saturation = 1; }, true, false},
        {"contrast", [](state::TEditorParamState& s) { s.Contrast = 1; }, true, false},
        {"levels", [](state::TEditorParamState& s) { s.Levels.f_low_input[1] = 3; }, true, false},
        {"crop", [](state::TEditorParamState& s) { s.CropRect = {0.1f, 0.1f, 0.5f, 0.5f}; }, true, false},
        {"crop not taken", [](state::TEditorParamState& s) { s.CropRect = {0.1f, 0.1f, 0.5f, 0.5f}; }, false, true},
    };
    for (const Case& c : cases) {
        state::TEditorParamState st = fileOwnState();
        c.change(st);
        EXPECT_EQ(pipeline::CorrectionsAreIdentity(st, c.crop), c.identity) << c.what;
    }
}

// The whole road equals its steps taken one by one, in the editor's order: brightness and
// contrast, then hue and saturation, then levels, then the crop; the parts a caller leaves out
// are left out.
TEST(DevelopPipeline, DevelopStateIsDevelopmentThenCorrectionsInTheEditorsOrder)
{
    DRAVIK_REQUIRE_SAMPLE(path, "RAW_KODAK_DC50.KDC");
    state::TEditorParamState st = fileOwnState();
    st.FlipRel = 1;
    st.Brightness = 25;
    st.Contrast = 33;
    st.Hue = 15;
    st.Saturation = -33;
    st.Levels.f_low_input[0] = 40;
    st.CropRect = {0.1f, 0.0f, 0.6f, 0.8f};

    raw::TPyLibraw reference;
    ASSERT_TRUE(reference.OpenRAWFile(path, false));
    reference.Rotate(1);
    Bitmap32 developed;
    ASSERT_TRUE(reference.UpdateProcessedImage(&developed, 0, 0));
    ASSERT_EQ(developed.width(), 512); // 768 x 512 turned
    Bitmap32 expected;
    imaging::AdjustBrightnessContrast(&developed, &expected, 25, 49, true);
    imaging::AdjustHueSaturationInPlace(&expected, 15, -84, 0);
    imaging::ApplyLevels(expected, st.Levels);
    Bitmap32 uncropped = expected;
    imaging::CropBitmap32(&expected, st.CropRect, false);

    {
        raw::TPyLibraw decoder;
        ASSERT_TRUE(decoder.OpenRAWFile(path, false));
        Bitmap32 out;
        ASSERT_TRUE(pipeline::DevelopState(decoder, &st, false, {}, out));
        EXPECT_EQ(out.width(), 256);
        EXPECT_EQ(out.height(), 614);
        EXPECT_TRUE(out == expected);
    }
    {
        // A batch preset: no turn, no crop.
        raw::TPyLibraw decoder;
        ASSERT_TRUE(decoder.OpenRAWFile(path, false));
        Bitmap32 out;
        ASSERT_TRUE(pipeline::DevelopState(decoder, &st, false, {.Turn = false, .Crop = false}, out));
        EXPECT_EQ(out.width(), 768);
        EXPECT_EQ(out.height(), 512);
    }
    {
        // The corrections step alone, from a kept development into another bitmap.
        Bitmap32 out;
        pipeline::ApplyCorrections(st, developed, out, false);
        EXPECT_TRUE(out == uncropped);
    }
}

// "Авто": the file's own parameters with the black-level offset 0, nothing else.
TEST(DevelopPipeline, AutoDevelopmentIsTheFilesOwnWithBlackLevelOffsetZero)
{
    DRAVIK_REQUIRE_SAMPLE(path, "RAW_CANON_D30_SRGB.CRW"); // black level 126
    raw::TPyLibraw reference;
    ASSERT_TRUE(reference.OpenRAWFile(path, false));
    reference.RAWParameters()->BlackLevel = 0;
    reference.RAWParameters()->HalfSize = true;
    Bitmap32 expected;
    ASSERT_TRUE(reference.UpdateProcessedImage(&expected, 0, 0));

    raw::TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    ASSERT_NE(decoder.RAWParameters()->BlackLevel, 0) << "the read value is the file's level, not an offset";
    Bitmap32 out;
    ASSERT_TRUE(pipeline::DevelopState(decoder, nullptr, true, {}, out));
    EXPECT_TRUE(out == expected);

    // A stored state lacking the black level (and every other development field) develops the
    // same: the file's own level is applied once, not once more as an offset.
    raw::TPyLibraw again;
    ASSERT_TRUE(again.OpenRAWFile(path, false));
    state::TEditorParamState st = fileOwnState();
    st.WhiteBalance = again.BaseRAWParameters()->WhiteBalance;
    Bitmap32 stored;
    ASSERT_TRUE(pipeline::DevelopState(again, &st, true, {}, stored));
    EXPECT_EQ(again.RAWParameters()->BlackLevel, 0);
    EXPECT_TRUE(stored == expected);
}

// The command line's way without a bitmap gives the bytes of the bitmap's way, after a header it
// keeps, for a colour photograph and a one-colour picture alike.
TEST(DevelopPipeline, StraightToRgbBytesEqualsTheBitmap)
{
    QTemporaryDir tmp;
    const QString mono = tmp.filePath("mono.dng");
    test::DngDescription d;
    d.monochrome = true;
    d.fill = test::DngFill::Gradient;
    ASSERT_TRUE(test::writeDng(d, mono));
    QStringList files {mono};
    const QString kdc = test::samplePath("RAW_KODAK_DC50.KDC");
    if (!kdc.isEmpty())
        files << kdc;
    for (const QString& file : files) {
        raw::TPyLibraw a, b;
        ASSERT_TRUE(a.OpenRAWFile(file, false));
        ASSERT_TRUE(b.OpenRAWFile(file, false));
        pipeline::PrepareDecoder(nullptr, a, false, {});
        pipeline::PrepareDecoder(nullptr, b, false, {});
        Bitmap32 bitmap;
        ASSERT_TRUE(a.UpdateProcessedImage(&bitmap, 0, 0));
        std::vector<uint8_t> rgb {'h', 'd', 'r'};
        int w = 0, h = 0;
        ASSERT_TRUE(b.DevelopToRGB(rgb, 3, w, h)) << b.LastResultStr().toStdString();
        ASSERT_EQ(w, bitmap.width());
        ASSERT_EQ(h, bitmap.height());
        ASSERT_EQ(rgb.size(), 3 + size_t(w) * size_t(h) * 3);
        EXPECT_EQ(std::string(rgb.begin(), rgb.begin() + 3), "hdr");
        size_t differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = bitmap.pixel(x, y);
                const uint8_t* q = rgb.data() + 3 + (size_t(y) * w + x) * 3;
                if (q[0] != uint8_t(p >> 16) || q[1] != uint8_t(p >> 8) || q[2] != uint8_t(p))
                    ++differing;
            }
        EXPECT_EQ(differing, 0u) << file.toStdString();
    }
    // The one-colour picture was compared; the colour photograph needs the camera sample.
    if (kdc.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found in " << test::samplesDir().toStdString()
                     << " (set DRAVIK_SAMPLES_DIR)";
}

// A development that is the file's last frees LibRaw's raw data before the picture is copied
// out: the picture is the same, on both ways out of the decoder and for a turned photograph; a
// second development of the same open file fails with a reason instead of reading freed data,
// and opening the file again develops as before.
TEST(DevelopPipeline, DevelopingOnceGivesTheSamePictureAndRefusesASecondDevelopment)
{
    QTemporaryDir tmp;
    test::DngDescription d;
    d.width = 96;
    d.height = 64;
    d.fill = test::DngFill::Gradient;
    d.orientation = 6;
    const QString path = tmp.filePath("turned.dng");
    ASSERT_TRUE(test::writeDng(d, path));

    raw::TPyLibraw reference;
    ASSERT_TRUE(reference.OpenRAWFile(path, false));
    pipeline::PrepareDecoder(nullptr, reference, false, {});
    Bitmap32 expected;
    ASSERT_TRUE(reference.UpdateProcessedImage(&expected, 0, 0));
    ASSERT_EQ(expected.width(), 64) << "developed upright";
    Bitmap32 again;
    ASSERT_TRUE(reference.UpdateProcessedImage(&again, 0, 0)) << "without it, a decoder develops any number of times";

    raw::TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    Bitmap32 out;
    ASSERT_TRUE(pipeline::DevelopState(decoder, nullptr, false, {}, out));
    EXPECT_TRUE(out == expected);
    Bitmap32 second;
    EXPECT_FALSE(decoder.UpdateProcessedImage(&second, 0, 0));
    EXPECT_TRUE(decoder.LastResultStr().contains(QStringLiteral("open the file again")))
        << decoder.LastResultStr().toStdString();

    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    pipeline::PrepareDecoder(nullptr, decoder, false, {});
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(decoder.DevelopToRGB(rgb, 0, w, h)) << decoder.LastResultStr().toStdString();
    ASSERT_EQ(w, expected.width());
    ASSERT_EQ(h, expected.height());
    size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = expected.pixel(x, y);
            const uint8_t* q = rgb.data() + (size_t(y) * w + x) * 3;
            differing += q[0] != uint8_t(p >> 16) || q[1] != uint8_t(p >> 8) || q[2] != uint8_t(p);
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_FALSE(decoder.DevelopToRGB(rgb, 0, w, h));
}
