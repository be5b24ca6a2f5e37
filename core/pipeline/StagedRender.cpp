#include "pipeline/StagedRender.h"

#include <algorithm>
#include <utility>

#include "imaging/ImageAdjustments.h"
#include "imaging/TGimpHistogram32.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"

namespace dravik::pipeline {

using state::EditorStage;

namespace {

// Buffers kept for writing over: the developed, colour and levels pictures, a view the window
// still shows and the next one, and one to spare.
constexpr size_t kMaxBuffers = 6;
// Buffers nobody uses kept after a render (the next change needs one or two).
constexpr size_t kIdleBuffers = 2;

// The earlier of two stages to run from; None runs nothing.
EditorStage earliest(EditorStage a, EditorStage b)
{
    if (a == EditorStage::None)
        return b;
    if (b == EditorStage::None)
        return a;
    return std::min(a, b);
}

} // namespace

StagedRender::StagedRender() : StagedRender(Options {}) { }

StagedRender::StagedRender(Options options) : FOptions(options) { }

StagedRender::~StagedRender() = default;

bool StagedRender::Serves(const raw::TRAWParameters& kept, const raw::TRAWParameters& wanted)
{
    raw::TRAWParameters fullSize = wanted;
    fullSize.HalfSize = false;
    return kept == wanted || (wanted.HalfSize && kept == fullSize);
}

StagedRender::Development StagedRender::develop(raw::TPyLibraw& decoder, std::stop_token stop)
{
    const raw::TRAWParameters params = *decoder.RAWParameters();
    if (serves(params))
        return Development::Kept;
    Buffer developed = spare();
    ++FRuns.Development;
    const bool ok = decoder.UpdateProcessedImage(developed.get(), 0, 0);
    if (stop.stop_requested())
        return ok ? Development::Superseded : Development::Stopped;
    if (!ok || developed->isEmpty())
        return Development::Failed;
    FDeveloped = std::move(developed);
    FDevelopedParams = params;
    FDirtyFrom = EditorStage::Corrections;
    return Development::Made;
}

void StagedRender::render(const state::TEditorParamState& st, bool crop, std::stop_token stop)
{
    if (!FDeveloped)
        return;
    EditorStage changed = state::ChangedStage(FState, st);
    // The development is develop()'s business: what it changes here is everything after it.
    if (changed == EditorStage::Development)
        changed = EditorStage::Corrections;
    if (crop != FCrop)
        changed = earliest(changed, EditorStage::Crop);
    FState = st;
    FCrop = crop;
    FDirtyFrom = earliest(FDirtyFrom, changed);
    if (FDirtyFrom == EditorStage::Development || FDirtyFrom == EditorStage::Corrections) {
        colourStage(st);
        FDirtyFrom = EditorStage::Levels;
        if (stop.stop_requested())
            return;
    }
    if (FDirtyFrom == EditorStage::Levels) {
        levelsStage(st);
        FDirtyFrom = EditorStage::Crop;
        if (stop.stop_requested())
            return;
    }
    if (FDirtyFrom == EditorStage::Crop) {
        cropStage(st, crop);
        FDirtyFrom = EditorStage::None;
    }
    if (!FOptions.Keep) {
        // Everything was made in place in the developed picture's buffer: only the view is left.
        FDeveloped.reset();
        FColour.reset();
        FLevels.reset();
        FDirtyFrom = EditorStage::Corrections;
    }
    trimSpares();
}

void StagedRender::colourStage(const state::TEditorParamState& st)
{
    ++FRuns.Colour;
    // The pictures made from the old colour picture go; a window still showing one keeps it.
    FColour.reset();
    FLevels.reset();
    FView.reset();
    Buffer out = outputFor(FDeveloped);
    FColour = ApplyColour(st, *FDeveloped, *out) ? out : FDeveloped;
    ++FColourCount;
}

HistogramPtr StagedRender::countHistogram()
{
    if (!FColour)
        return nullptr;
    if (!FHistogram || FHistogramOf != FColourCount) {
        auto histogram = std::make_shared<imaging::TGimpHistogram32>();
        histogram->gimp_histogram_calculate(*FColour);
        FHistogram = std::move(histogram);
        FHistogramOf = FColourCount;
        ++FRuns.Histograms;
    }
    return FHistogram;
}

void StagedRender::levelsStage(const state::TEditorParamState& st)
{
    ++FRuns.Levels;
    FLevels.reset();
    FView.reset();
    Buffer out = outputFor(FColour);
    FLevels = ApplyLevelsOf(st, *FColour, *out) ? out : FColour;
}

void StagedRender::cropStage(const state::TEditorParamState& st, bool crop)
{
    ++FRuns.Crop;
    FView.reset();
    if (!crop || st.CropRect.isEmpty()) {
        FView = FLevels;
        return;
    }
    if (FOptions.Keep) {
        Buffer out = spare();
        imaging::CropBitmap32(*FLevels, *out, st.CropRect, false);
        FView = std::move(out);
    } else {
        imaging::CropBitmap32(FLevels.get(), st.CropRect, false);
        FView = FLevels;
    }
}

StagedRender::Buffer StagedRender::spare()
{
    for (const Buffer& b : FSpares)
        if (b.use_count() == 1)
            return b;
    auto b = std::make_shared<imaging::Bitmap32>();
    if (FSpares.size() < kMaxBuffers)
        FSpares.push_back(b);
    return b;
}

StagedRender::Buffer StagedRender::outputFor(const Buffer& in) { return FOptions.Keep ? spare() : in; }

void StagedRender::trimSpares()
{
    size_t idle = 0;
    std::erase_if(FSpares, [&idle](const Buffer& b) { return b.use_count() == 1 && ++idle > kIdleBuffers; });
}

void StagedRender::recycle(imaging::Bitmap32&& bitmap)
{
    if (FSpares.size() < kMaxBuffers)
        FSpares.push_back(std::make_shared<imaging::Bitmap32>(std::move(bitmap)));
}

imaging::Bitmap32 StagedRender::takeView()
{
    imaging::Bitmap32 out;
    // A kept view may be in someone's hands: it is copied then.
    if (FView)
        out = FOptions.Keep ? imaging::Bitmap32(*FView) : std::move(*FView);
    clear();
    return out;
}

void StagedRender::clear()
{
    FDeveloped.reset();
    FColour.reset();
    FLevels.reset();
    FView.reset();
    FHistogram.reset();
    FSpares.clear();
    FDevelopedParams = {};
    FState = {};
    FCrop = true;
    FDirtyFrom = EditorStage::Corrections;
}

} // namespace dravik::pipeline
