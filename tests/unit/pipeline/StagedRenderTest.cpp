// The render engine: which stages a change runs again, and that a partial run gives the same
// pixels as the whole road from the developed picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QTemporaryDir>

#include "DngFixture.h"
#include "imaging/TGimpHistogram32.h"
#include "pipeline/DevelopPipeline.h"
#include "pipeline/StagedRender.h"
#include "raw/TPyLibraw.h"

using namespace dravik;
using dravik::imaging::Bitmap32;
using Runs = pipeline::StagedRender::StageRuns;
using Development = pipeline::StagedRender::Development;

namespace {

// A small colourful mosaic: hue and saturation have something to act on.
QString writeColourfulDng(const QTemporaryDir& dir)
{
    test::DngDescription d;
    d.width = 96;
    d.height = 64;
    d.pixel = [](int x, int y, int c) {
        const int v = c == 0 ? 600 + x * 600 : c == 1 ? 800 + y * 700 : 500 + (x + y) * 250;
        return uint16_t(v > 60000 ? 60000 : v);
    };
    const QString path = dir.filePath(QStringLiteral("colourful.dng"));
    QString error;
    if (!test::writeDng(d, path, &error))
        ADD_FAILURE() << error.toStdString();
    return path;
}

// The state every case starts from: something at every stage.
state::TEditorParamState baseState()
{
    state::TEditorParamState st;
    st.WhiteBalanceManualMul = {state::kUnsetParam, state::kUnsetParam, state::kUnsetParam};
    st.Gamma = st.ExposureShift = st.ExposurePreserveHls = state::kUnsetParam;
    st.NoiseReductionLuminance = st.NoiseReductionColor = st.BlackLevel = state::kUnsetParam;
    st.Brightness = 10;
    st.Saturation = 20;
    st.Levels = {};
    st.Levels.f_low_input[0] = 20;
    st.CropRect = {0.1f, 0.1f, 0.9f, 0.8f};
    return st;
}

Runs minus(const Runs& a, const Runs& b)
{
    return {a.Development - b.Development, a.Colour - b.Colour, a.Levels - b.Levels, a.Crop - b.Crop,
            a.Histograms - b.Histograms};
}

std::string str(const Runs& r)
{
    return "develop " + std::to_string(r.Development) + ", colour " + std::to_string(r.Colour) + ", levels "
        + std::to_string(r.Levels) + ", crop " + std::to_string(r.Crop) + ", histograms "
        + std::to_string(r.Histograms);
}

} // namespace

// Each row: a change of the state (or of the crop switch) after a full render of baseState, and
// the stage runs it costs. The view must equal the whole road (development, ApplyCorrections).
TEST(StagedRender, AChangeRunsTheStagesFromTheFirstOneItChanges)
{
    QTemporaryDir dir;
    const QString path = writeColourfulDng(dir);
    struct Case {
        const char* what;
        std::function<void(state::TEditorParamState&, bool& crop)> change;
        Runs runs; // development, colour, levels, crop, histograms
    };
    const Case cases[] = {
        {"nothing", [](auto&, bool&) {}, {0, 0, 0, 0, 0}},
        {"crop mode only (no pixel)", [](auto& s, bool&) { s.CropMode = 2; }, {0, 0, 0, 0, 0}},
        {"brightness", [](auto& s, bool&) { s.Brightness = -30; }, {0, 1, 1, 1, 1}},
        {"contrast", [](auto& s, bool&) { s.Contrast = -40; }, {0, 1, 1, 1, 1}},
        {"hue", [](auto& s, bool&) { s.Hue = 90; }, {0, 1, 1, 1, 1}},
        {"saturation back to 0", [](auto& s, bool&) { s.Saturation = 0; }, {0, 1, 1, 1, 1}},
        {"all colour corrections off", [](auto& s, bool&) { s.Brightness = s.Saturation = 0; }, {0, 1, 1, 1, 1}},
        {"levels", [](auto& s, bool&) { s.Levels.f_gamma[0] = 1.6; }, {0, 0, 1, 1, 0}},
        {"levels back to default", [](auto& s, bool&) { s.Levels = {}; }, {0, 0, 1, 1, 0}},
        {"crop frame", [](auto& s, bool&) { s.CropRect = {0.0f, 0.2f, 0.5f, 1.0f}; }, {0, 0, 0, 1, 0}},
        {"crop removed", [](auto& s, bool&) { s.CropRect = {}; }, {0, 0, 0, 1, 0}},
        {"crop switched off", [](auto&, bool& crop) { crop = false; }, {0, 0, 0, 1, 0}},
        {"levels and crop", [](auto& s, bool&) { s.Levels.f_high_input[0] = 200; s.CropRect = {}; }, {0, 0, 1, 1, 0}},
        {"contrast and levels", [](auto& s, bool&) { s.Contrast = 30; s.Levels = {}; }, {0, 1, 1, 1, 1}},
        {"gamma", [](auto& s, bool&) { s.Gamma = 40; }, {1, 1, 1, 1, 1}},
        {"exposure and levels", [](auto& s, bool&) { s.ExposureShift = 30; s.Levels = {}; }, {1, 1, 1, 1, 1}},
        {"turn", [](auto& s, bool&) { s.FlipRel = 1; }, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raw::TPyLibraw decoder;
        ASSERT_TRUE(decoder.OpenRAWFile(path, false));
        pipeline::StagedRender render;
        state::TEditorParamState st = baseState();
        bool crop = true;
        auto step = [&] {
            pipeline::PrepareDecoder(&st, decoder, true, {});
            const Development d = render.develop(decoder);
            EXPECT_TRUE(d == Development::Made || d == Development::Kept);
            render.render(st, crop);
            EXPECT_TRUE(render.countHistogram());
        };
        step();
        EXPECT_EQ(str(render.runs()), str(Runs {1, 1, 1, 1, 1})) << "the first render runs everything";
        const Runs before = render.runs();
        const pipeline::PicturePtr colourBefore = render.colour();
        c.change(st, crop);
        step();
        EXPECT_EQ(str(minus(render.runs(), before)), str(c.runs));
        if (c.runs.Colour == 0) {
            EXPECT_EQ(render.colour(), colourBefore) << "the kept colour picture serves";
        }

        // The same pixels as the whole road from the developed picture.
        ASSERT_TRUE(render.view());
        Bitmap32 expected;
        pipeline::ApplyCorrections(st, *render.developed(), expected, crop);
        EXPECT_TRUE(*render.view() == expected);
        state::TEditorParamState colourOnly = st;
        colourOnly.Levels = {};
        pipeline::ApplyCorrections(colourOnly, *render.developed(), expected, false);
        EXPECT_TRUE(*render.colour() == expected);
        imaging::TGimpHistogram32 counted;
        counted.gimp_histogram_calculate(expected);
        for (int ch = 0; ch < 4; ++ch)
            for (int bin = 0; bin < 256; bin += 5)
                ASSERT_EQ(render.countHistogram()->gimp_histogram_get_value(ch, bin),
                          counted.gimp_histogram_get_value(ch, bin))
                    << "channel " << ch << " bin " << bin;
    }
}

// A full-size development serves a half-size request; a stopped render finishes its stages at
// the next one; the pictures handed out are never written again.
TEST(StagedRender, KeptPicturesServeAndStayUntouched)
{
    QTemporaryDir dir;
    const QString path = writeColourfulDng(dir);
    raw::TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    pipeline::StagedRender render;
    state::TEditorParamState st = baseState();

    pipeline::PrepareDecoder(&st, decoder, false, {});
    ASSERT_EQ(render.develop(decoder), Development::Made);
    render.render(st, true);
    const pipeline::PicturePtr view = render.view();
    const Bitmap32 shown = *view;
    EXPECT_EQ(render.runs().Histograms, 0) << "counted only when asked";

    pipeline::PrepareDecoder(&st, decoder, true, {});
    EXPECT_EQ(render.develop(decoder), Development::Kept) << "full size serves half size";
    EXPECT_FALSE(render.developedParams().HalfSize);

    // Stopped before the first stage: the colour stage ran, the rest waits for the next render.
    std::stop_source stop;
    stop.request_stop();
    st.Brightness = 50;
    render.render(st, true, stop.get_token());
    EXPECT_EQ(str(render.runs()), str(Runs {1, 2, 1, 1, 0}));
    render.render(st, true);
    EXPECT_EQ(str(render.runs()), str(Runs {1, 2, 2, 2, 0}));
    Bitmap32 expected;
    pipeline::ApplyCorrections(st, *render.developed(), expected, true);
    EXPECT_TRUE(*render.view() == expected);

    // Many more changes: the view handed out first is still what it was.
    for (int b = -50; b <= 50; b += 10) {
        st.Brightness = b;
        render.render(st, true);
    }
    EXPECT_TRUE(*view == shown);
    EXPECT_NE(render.view(), view);
}

// The one-shot engine of DevelopState works in the caller's buffer and gives the same picture
// as the keeping engine.
TEST(StagedRender, OneShotEqualsTheKeepingEngine)
{
    QTemporaryDir dir;
    const QString path = writeColourfulDng(dir);
    const state::TEditorParamState st = baseState();
    Bitmap32 viaDevelopState(3000, 2000);
    {
        raw::TPyLibraw decoder;
        ASSERT_TRUE(decoder.OpenRAWFile(path, false));
        ASSERT_TRUE(pipeline::DevelopState(decoder, &st, true, {}, viaDevelopState));
    }
    raw::TPyLibraw decoder;
    ASSERT_TRUE(decoder.OpenRAWFile(path, false));
    pipeline::StagedRender render;
    pipeline::PrepareDecoder(&st, decoder, true, {});
    ASSERT_EQ(render.develop(decoder), Development::Made);
    render.render(st, true);
    EXPECT_TRUE(viaDevelopState == *render.view());
    EXPECT_LT(viaDevelopState.width(), render.developed()->width()) << "cropped";
}
