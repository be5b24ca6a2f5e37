// The editor controller's pipeline: the render job on the editor worker, the compare image
// on the other.
#include "editor/TMainHelper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>

#include <QTimer>

#include "editor/TMainHelperParts.h"
#include "imaging/ImageAdjustments.h"
#include "imaging/RotateBitmap32.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/EditorStateForms.h"
#include "state/TParamsWriter.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"

namespace dravik::editor {

using namespace helper_parts;

// ---------------------------------------------------------------------------------------------
// The pipeline

namespace {

bool serves(const raw::TRAWParameters& Kept, const raw::TRAWParameters& Wanted)
{
    return pipeline::StagedRender::Serves(Kept, Wanted);
}

std::atomic<int> developDelayMs {0};

// Path's embedded preview, turned by Turns quarter turns clockwise from the file's own
// orientation, on a canvas of the size the development (at half size or not) will have: fitted
// into it with its own proportions and centred, the strips left over (a pixel or two for most
// cameras) black. The view then keeps its zoom and the picture's place when the developed
// picture takes over. Null when the file has no usable preview.
BitmapPtr embeddedPreview(const QString& Path, bool HalfSize, int Turns)
{
    raw::TPyLibraw reader;
    imaging::Bitmap32 preview;
    // The size first (LibRaw's header alone), then the preview decoded toward it, either way round.
    int w = 0, h = 0;
    if (!reader.OpenRAWFile(Path, true) || !reader.DevelopedSize(HalfSize, w, h) || w <= 0 || h <= 0)
        return nullptr;
    const int box = std::max(w, h);
    if (!reader.LoadThumbnailToIEBitmap(&preview, Path, box, box) || preview.isEmpty())
        return nullptr;
    if (Turns % 4 != 0)
        imaging::RotateBitmap32(preview, (Turns % 4 + 4) % 4);
    // The development's size as LibRaw reports it may be in the file's own turn.
    if ((preview.width() > preview.height()) != (w > h) && preview.width() != preview.height())
        std::swap(w, h);
    if (!imaging::ResizeBitmap32(&preview, w, h, true) || preview.isEmpty())
        return nullptr;
    if (preview.width() == w && preview.height() == h)
        return std::make_shared<imaging::Bitmap32>(std::move(preview));
    auto canvas = std::make_shared<imaging::Bitmap32>(w, h);
    canvas->fill(imaging::makeColor(0, 0, 0));
    const int left = (w - preview.width()) / 2, top = (h - preview.height()) / 2;
    for (int y = 0; y < preview.height(); ++y)
        std::copy_n(preview.scanLine(y), preview.width(), canvas->scanLine(top + y) + left);
    return canvas;
}

// The preview as the render job takes it: in the turn of Params, at its size. Decoder holds the
// file just opened.
BitmapPtr embeddedPreview(raw::TPyLibraw& Decoder, const QString& Path, const raw::TRAWParameters& Params)
{
    return embeddedPreview(Path, Params.HalfSize, int(Params.Flip) - int(Decoder.BaseRAWParameters()->Flip));
}

// Whether the photograph opens at half size (HalfSize: as the editor stands) in its own
// orientation and uncropped, as far as the folder's memory tells; null when it has a stored turn,
// crop or preset of its own. Read through the editor's memory from the preview's thread (its
// reading keeps each data file indexed, so stepping through a folder reads the file once).
std::optional<bool> opensUnturnedUncropped(const state::TParamsLastUsed& Memory, const QString& Path, bool HalfSize,
                                           bool ForceFullSize)
{
    const std::optional<state::StoredPhotoParams> stored = Memory.ReadStoredParams(Path);
    if (!stored || !stored->Edited || stored->PresetID == state::PresetIdAuto() || !stored->HasState)
        return !ForceFullSize && HalfSize;
    if (stored->PresetID.endsWith(QLatin1String(".dkpf"), Qt::CaseInsensitive) || stored->State.FlipRel % 4 != 0
        || !stored->State.CropRect.isEmpty())
        return std::nullopt;
    return !ForceFullSize && stored->State.HalfSize;
}

} // namespace

void TMainHelper::setDevelopDelayForTests(int Milliseconds) { developDelayMs.store(std::max(0, Milliseconds)); }

void TMainHelper::waitForTests(const std::stop_token& Stop)
{
    for (int waited = 0; waited < developDelayMs.load() && !Stop.stop_requested(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The document's state needs a development that the last render request does not bring.
bool TMainHelper::developsAgain()
{
    syncTurn();
    state::EditorStateToRAW(FDoc->state(), *FParamsDecoder, false);
    return !FLastRender || FLastRender->Path != FPathCurrentImg
        || !serves(FLastRender->Params, *FParamsDecoder->RAWParameters());
}

// ApplyRAWParams, the development and ApplyAdjustments/ApplyCrop as one job on the editor
// worker. What is recomputed follows from the first stage the state changed at since the last
// request (state::RecomputeFor); the worker develops only when the decoder's parameters
// (development fields, size, turn) differ from those of the image it holds.
void TMainHelper::requestRender(bool ForceFullSize, bool Crop)
{
    FTimerRedevelop->stop(); // this request carries the state as it stands
    auto req = std::make_unique<RenderRequest>();
    req->Path = FPathCurrentImg;
    req->State = FDoc->state();
    syncTurn();
    state::EditorStateToRAW(req->State, *FParamsDecoder, ForceFullSize);
    req->Params = *FParamsDecoder->RAWParameters();
    req->Crop = Crop;
    // A stored crop is not shown on the embedded preview: such a photograph waits for its
    // development, as one without a preview does.
    req->Preview = FLoading && !FView && !FPreviewShown && !FEarlyPreviewPending
        && (!Crop || req->State.CropRect.isEmpty());
    if (FOrigNeedsUpdate || (FOriginalFlip >= 0 && FOriginalFlip != int(req->Params.Flip))) {
        FOriginalDue = true;
        FOrigNeedsUpdate = false;
    }
    const bool samePhoto = FLastRender && FLastRender->Path == req->Path && FLastRender->Params == req->Params;
    if (samePhoto && FLastRender->Crop == req->Crop) {
        const state::RecomputeWork work
            = state::RecomputeFor(state::ChangedStage(FLastRender->State, req->State));
        if (!work.Develop && !work.Correct && (!work.Crop || !req->Crop))
            return; // that picture is shown already or on its way
    }
    // A development in progress is only worth finishing when it serves the new request.
    const bool stopRunning
        = !FLastRender || FLastRender->Path != req->Path || !serves(FLastRender->Params, req->Params);
    req->Generation = ++FRenderGeneration;
    const RenderRequest job = *req;
    FLastRender = std::move(req);
    setBusy(true);
    Engine* engine = FEngine.get();
    FEngine->Editor.Post(
        jkRender,
        [this, engine, job](std::stop_token stop) {
            RenderResult r;
            r.Generation = job.Generation;
            Engine& e = *engine;
            auto post = [this, &r] { QMetaObject::invokeMethod(this, [this, r] { onRendered(r); }, Qt::QueuedConnection); };
            if (!e.Decoder || e.DecoderPath != job.Path) {
                // The decoder holds another file (a load that was overtaken) or lost it to a
                // cancelled development: open this one again.
                if (!e.OpenEditorDecoder(job.Path, progressCallback(), nullptr)) {
                    r.Error = msgCannotOpen(job.Path);
                    post();
                    return;
                }
            }
            if (!e.Render.serves(job.Params)) {
                const bool first = !e.Render.developed();
                if (job.Preview && first) {
                    if (BitmapPtr preview = embeddedPreview(*e.Decoder, job.Path, job.Params))
                        QMetaObject::invokeMethod(
                            this, [this, g = job.Generation, preview] { onPreview(g, preview); }, Qt::QueuedConnection);
                }
                waitForTests(stop);
                *e.Decoder->RAWParameters() = job.Params;
                e.Decoder->SetStopToken(stop);
                ++e.Developments;
                const pipeline::StagedRender::Development d = e.Render.develop(*e.Decoder, stop);
                e.Decoder->SetStopToken({});
                if (d == pipeline::StagedRender::Development::Stopped
                    || d == pipeline::StagedRender::Development::Superseded) {
                    if (d == pipeline::StagedRender::Development::Stopped)
                        ++e.CancelledDevelopments;
                    e.DecoderPath.clear(); // LibRaw dropped the file
                    return;                // overtaken: the newer request answers
                }
                if (d == pipeline::StagedRender::Development::Failed) {
                    r.Error = msgCannotDevelop(job.Path);
                    if (first) {
                        post();
                        return;
                    }
                    // The previous development stays; the corrections are applied to it.
                }
            }
            // Only the stages from the first one the state changes run again.
            e.Render.render(job.State, job.Crop, stop);
            if (stop.stop_requested())
                return;
            r.Developed = e.Render.developed();
            r.BeforeLevels = e.Render.colour();
            r.View = e.Render.view();
            r.FullSize = !e.Render.developedParams().HalfSize;
            post();
        },
        stopRunning);
}

void TMainHelper::onRendered(const RenderResult& Result)
{
    if (Result.Generation != FRenderGeneration)
        return; // a newer request is on its way
    setBusy(false);
    if (!Result.Error.isEmpty())
        emit errorOccurred(Result.Error);
    if (Result.View) {
        FImageFromLibraw = Result.Developed;
        FImageBeforeLevels = Result.BeforeLevels;
        FView = Result.View;
        FViewIsFullSize = Result.FullSize;
        FPreviewShown = false;
        if (FOriginalShown)
            FProcessed = FView;
        else
            emit viewImageChanged(FView);
        requestLevelsHistogram();
    } else {
        FLastRender.reset(); // nothing was made of it: the same request may be tried again
        if (FPreviewShown) {
            // The photograph could not be developed: its preview does not stay as if it were.
            FPreviewShown = false;
            emit viewImageChanged(nullptr);
        }
    }
    if (FLoading)
        finishLoad();
    if (FFullSizeWanted && (FViewIsFullSize || !Result.View || !Result.Error.isEmpty())) {
        // A failed full-size development answers too (with nothing), so the page never waits.
        FFullSizeWanted = false;
        const bool full = Result.View && FViewIsFullSize;
        if (full)
            FFullSizeChanged = false;
        emit fullSizeImageReady(full ? FView : nullptr);
    }
    if (FStorePending)
        storePending();
    if (FOriginalDue)
        requestOriginal();
}

// The levels histogram of the colour picture just shown, counted on the editor worker once the
// view is in the window's hands (counting it earlier held the view up, and counting it while the
// window takes the view competes with it for the processors). A render request that comes
// meanwhile goes first; its view asks again.
void TMainHelper::requestLevelsHistogram()
{
    // The engine counts once per colour picture: after a levels change it answers with the
    // histogram the window has.
    Engine* engine = FEngine.get();
    FEngine->Editor.Post(
        jkHistogram,
        [this, engine, colour = FImageBeforeLevels](std::stop_token) {
            if (engine->Editor.HasWaiting() || engine->Render.colour() != colour)
                return;
            if (HistogramPtr histogram = engine->Render.countHistogram())
                QMetaObject::invokeMethod(
                    this, [this, colour, histogram] { onLevelsHistogram(colour, histogram); }, Qt::QueuedConnection);
        },
        false);
}

// The histogram of the colour picture Colour: kept while that picture is the one the levels act
// on.
void TMainHelper::onLevelsHistogram(BitmapPtr Colour, HistogramPtr Histogram)
{
    if (Colour != FImageBeforeLevels || Histogram == FLevelsHistogram)
        return;
    FLevelsHistogram = std::move(Histogram);
    emit levelsHistogramChanged();
}

// The embedded preview of the photograph being loaded: only painted, never kept as the view.
void TMainHelper::onPreview(uint64_t Generation, BitmapPtr Image)
{
    if (Generation != FRenderGeneration || !FLoading || FView || FOriginalShown || FPreviewShown)
        return;
    FPreviewShown = true;
    emit viewImageChanged(Image);
}

// The load's own preview job, beside the open: the preview for the photograph as it opens without
// a stored turn or crop. A photograph with one gets its preview from the render job, turned, or
// waits for its development.
void TMainHelper::requestEarlyPreview(uint64_t LoadGeneration, const QString& Path, bool ForceFullSize)
{
    FEarlyPreviewPending = true;
    FEngine->Preview.Post(
        jkPreview,
        [this, LoadGeneration, Path, ForceFullSize, halfSize = FDoc->state().HalfSize,
         memory = FParamsLastUsed.get()](std::stop_token stop) {
            BitmapPtr preview;
            const std::optional<bool> half = opensUnturnedUncropped(*memory, Path, halfSize, ForceFullSize);
            if (half && !stop.stop_requested())
                preview = embeddedPreview(Path, *half, 0);
            QMetaObject::invokeMethod(
                this, [this, LoadGeneration, preview] { onEarlyPreview(LoadGeneration, preview); },
                Qt::QueuedConnection);
        },
        true);
}

void TMainHelper::onEarlyPreview(uint64_t LoadGeneration, BitmapPtr Image)
{
    if (LoadGeneration != FLoadGeneration)
        return;
    FEarlyPreviewPending = false;
    // While the file opens, the view still holds the previous photograph: the preview replaces
    // it. Once open, the preview comes only before the development.
    if (!Image || !FLoading || FOriginalShown || FPreviewShown || (!FOpening && FView))
        return;
    FPreviewShown = true;
    emit viewImageChanged(Image);
}

// The per-folder memory is written on its own thread; paramsStored follows once it is on disk.
void TMainHelper::storePending()
{
    FStorePending = false;
    if (!FPathCurrentImg.isEmpty())
        FParamsWriter->Post({FPathCurrentImg, FDoc->state(), selectedPresetID()});
}

// The compare image is out of date (a turn, the quick-preview switch, a reset, a load): developed
// again at once once compare has been used on this photograph, otherwise only when compare first
// asks for it. Until then it would only hold memory, and its development's peak would come on
// top of the editor's when the photograph opens.
void TMainHelper::requestOriginal()
{
    FOriginalDue = false;
    if (FCompareUsed) {
        developOriginal();
        return;
    }
    FImageOriginal.reset();
    FOriginalPending = false;
    ++FOriginalGeneration;
}

// LoadOriginalImage: the file's own parameters with camera white balance, no black-level offset,
// the current turn, on the compare worker with a decoder of its own. Developed at the size of the
// view it is compared with: a half-size view is never shown against more, and a full-size compare
// image would hold four times the memory for nothing.
void TMainHelper::developOriginal()
{
    if (FPathCurrentImg.isEmpty())
        return;
    raw::TRAWParameters params
        = pipeline::OriginalParameters(*FParamsDecoder->BaseRAWParameters(), FParamsDecoder->RAWParameters()->Flip);
    params.HalfSize = !FViewIsFullSize;
    const uint64_t generation = ++FOriginalGeneration;
    FOriginalPending = true;
    const QString path = FPathCurrentImg;
    Engine* engine = FEngine.get();
    FEngine->Original.Post(
        jkOriginal,
        [this, engine, generation, path, params](std::stop_token stop) {
            OriginalResult r;
            r.Generation = generation;
            r.Flip = int(params.Flip);
            r.HalfSize = params.HalfSize;
            raw::TPyLibraw decoder;
            auto image = std::make_shared<imaging::Bitmap32>();
            bool ok = decoder.OpenRAWFile(path, false);
            if (ok && !stop.stop_requested()) {
                *decoder.RAWParameters() = params;
                decoder.SetStopToken(stop);
                // Developed once and thrown away: LibRaw's raw data go before the picture is
                // copied out, which keeps the editor's peak low while the original develops.
                decoder.SetDevelopOnce(true);
                ++engine->OriginalDevelopments;
                ok = decoder.UpdateProcessedImage(image.get(), 0, 0) && !image->isEmpty();
            }
            if (stop.stop_requested())
                return;
            if (ok)
                r.Image = std::move(image);
            else
                r.Error = msgCannotDevelop(path);
            QMetaObject::invokeMethod(this, [this, r] { onOriginal(r); }, Qt::QueuedConnection);
        },
        true);
}

void TMainHelper::onOriginal(const OriginalResult& Result)
{
    if (Result.Generation != FOriginalGeneration)
        return;
    FOriginalPending = false;
    if (!Result.Image) {
        // The compare button then shows the processed image; the editor itself goes on.
        return;
    }
    FImageOriginal = Result.Image;
    FOriginalFlip = Result.Flip;
    FOriginalHalfSize = Result.HalfSize;
    emit originalImageReady();
    if (FCompareWanted && FOriginalShown) {
        FCompareWanted = false;
        showStretchedOriginal();
    }
}

// ---------------------------------------------------------------------------------------------
// Compare

void TMainHelper::ShowOriginalImage()
{
    if (!FView || FOriginalShown)
        return;
    FOriginalShown = true;
    FProcessed = FView;
    FCompareUsed = true;
    if (!FImageOriginal) {
        FCompareWanted = true; // shown as soon as it is developed
        if (!FOriginalPending)
            developOriginal();
        return;
    }
    showStretchedOriginal();
    if (FOriginalHalfSize && FViewIsFullSize && !FOriginalPending) {
        // The view went to full size (the save page asked for it): the half-size compare image
        // stands in until the full-size one is developed.
        FCompareWanted = true;
        developOriginal();
    }
}

void TMainHelper::showStretchedOriginal()
{
    const BitmapPtr original = FImageOriginal;
    const imaging::TFloatRect crop = FDoc->state().CropRect;
    const int w = FView->width(), h = FView->height();
    const uint64_t generation = ++FCompareGeneration;
    if (crop.isEmpty() && original->width() == w && original->height() == h) {
        onCompare(generation, original); // shown as it is, without a copy
        return;
    }
    FEngine->Original.Post(
        jkCompare,
        [this, original, crop, w, h, generation](std::stop_token stop) {
            auto shown = std::make_shared<imaging::Bitmap32>(*original);
            if (!crop.isEmpty()) {
                const imaging::TFloatRect px {std::round(crop.Left * original->width()),
                                              std::round(crop.Top * original->height()),
                                              std::round(crop.Right * original->width()),
                                              std::round(crop.Bottom * original->height())};
                imaging::CropBitmap32(shown.get(), px, true);
            }
            if (!shown->isEmpty())
                imaging::ResizeBitmap32(shown.get(), w, h, false);
            if (stop.stop_requested())
                return;
            BitmapPtr image = std::move(shown);
            QMetaObject::invokeMethod(this, [this, generation, image] { onCompare(generation, image); },
                                      Qt::QueuedConnection);
        },
        false);
}

void TMainHelper::onCompare(uint64_t Generation, BitmapPtr Image)
{
    if (Generation != FCompareGeneration || !FOriginalShown)
        return;
    emit viewImageChanged(Image);
}

void TMainHelper::HideOriginalImage()
{
    FCompareWanted = false;
    if (!FOriginalShown)
        return;
    FOriginalShown = false;
    ++FCompareGeneration;
    if (FProcessed)
        FView = FProcessed;
    FProcessed.reset();
    emit viewImageChanged(FView);
}

} // namespace dravik::editor
