#include "editor/TMainHelper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "editor/JobWorker.h"
#include "imaging/ImageAdjustments.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/EditorStateForms.h"
#include "state/SettingsStore.h"
#include "state/StateHost.h"
#include "state/THistoryManager.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"
#include "state/UpdateFlags.h"

namespace dravik::editor {

namespace {

constexpr int kProgressMax = 20;
constexpr int kDefaultChangeDelayMs = 1000;

// Kinds of jobs on the workers.
enum JobKind : int { jkOpen = 1, jkRender = 2, jkOriginal = 3, jkCompare = 4 };

QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

QString msgNotFound(const QString& path)
{
    return QStringLiteral("Файл «%1» не найден.").arg(shownPath(path));
}

QString msgCannotOpen(const QString& path)
{
    return QStringLiteral("Не удалось открыть файл «%1».\nВозможно, это не RAW-файл или файл повреждён.")
        .arg(shownPath(path));
}

QString msgCannotDevelop(const QString& path)
{
    return QStringLiteral("Не удалось обработать файл «%1».\nВозможно, файл повреждён или не хватает памяти.")
        .arg(shownPath(path));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What travels between the UI thread and the workers.

struct TMainHelper::RenderRequest {
    uint64_t Generation = 0;
    QString Path;
    raw::TRAWParameters Params;
    state::TEditorParamState State;
    bool Crop = true;

};

struct TMainHelper::RenderResult {
    uint64_t Generation = 0;
    BitmapPtr Developed; // the developed image the view was made from
    BitmapPtr View;
    bool FullSize = false;
    QString Error;
};

struct TMainHelper::OpenResult {
    uint64_t Generation = 0;
    QString Path;
    bool Ok = false;
    raw::TRAWParameters Base;
    raw::TEXIFData Exif;
};

struct TMainHelper::OriginalResult {
    uint64_t Generation = 0;
    BitmapPtr Image;
    int Flip = 0;
    QString Error;
};

// The worker side: two decoders, each used only by the jobs of its own thread.
struct TMainHelper::Engine {
    // Editor worker.
    std::unique_ptr<raw::TPyLibraw> Decoder;
    QString DecoderPath;
    BitmapPtr Developed;
    raw::TRAWParameters DevelopedParams;
    // The last two views made; only ever written again once nobody else holds them.
    std::shared_ptr<imaging::Bitmap32> Views[2];
    // Compare worker.
    std::unique_ptr<raw::TPyLibraw> OriginalDecoder;

    std::atomic<int> Developments {0};
    std::atomic<int> OriginalDevelopments {0};
    std::atomic<int> CancelledDevelopments {0};

    // Opens Path into the editor's decoder (on the editor worker); false leaves the decoder as it was.
    bool OpenEditorDecoder(const QString& Path, const raw::TProgressCallback& Progress, raw::TRAWParameters* Base,
                           raw::TEXIFData* Exif = nullptr)
    {
        auto decoder = std::make_unique<raw::TPyLibraw>();
        if (!decoder->OpenRAWFile(Path, false))
            return false;
        if (Base)
            *Base = *decoder->BaseRAWParameters();
        if (Exif)
            *Exif = *decoder->EXIFData();
        decoder->SetProgressCallback(Progress);
        Decoder = std::move(decoder);
        DecoderPath = Path;
        Developed.reset();
        return true;
    }

    // Last: joined before the decoders go away.
    JobWorker Editor {"EditorDevelop"};
    JobWorker Original {"EditorOriginal", true};
};

// What the history, the preset lists and the per-folder memory ask of the window.
class TMainHelper::Host : public state::StateHost {
public:
    explicit Host(TMainHelper& helper) : FHelper(helper) { }

    state::UpdateFlags& updateFlags() override { return *FHelper.FFlags; }
    state::TEditorParamState prevParamState() const override { return FHelper.FDoc->committed(); }
    state::TEditorParamState editorStateFromForm() override { return FHelper.FDoc->state(); }
    void editorStateToForm(const state::TEditorParamState& s) override { FHelper.FDoc->setState(s); }
    state::TSaveParamState saveStateFromForm() override
    {
        return FHelper.FForm ? FHelper.FForm->saveStateFromForm() : FHelper.FPrevSaveParams;
    }
    void saveStateToForm(const state::TSaveParamState& s) override
    {
        if (FHelper.FForm)
            FHelper.FForm->saveStateToForm(s);
    }
    state::PresetComboBox* presetComboBox(state::TParamsType type) override
    {
        return FHelper.FForm ? FHelper.FForm->presetComboBox(type) : nullptr;
    }
    bool askPresetName(QString& name) override { return FHelper.FForm && FHelper.FForm->askPresetName(name); }
    state::DialogAnswer messageBox(const QString& text, const QString& caption, state::DialogIcon icon,
                                   state::DialogButtons buttons) override
    {
        return FHelper.FForm ? FHelper.FForm->messageBox(text, caption, icon, buttons) : state::DialogAnswer::No;
    }

private:
    TMainHelper& FHelper;
};

// ---------------------------------------------------------------------------------------------

TMainHelper::TMainHelper(const QString& AppDataDir, QObject* parent)
    : QObject(parent)
    , FDoc(std::make_unique<EditDocument>())
    , FHost(std::make_unique<Host>(*this))
    , FFlags(std::make_unique<state::UpdateFlags>())
    , FPrevSaveParams(state::StandardAutoSaveState())
    , FParamsDecoder(std::make_unique<raw::TPyLibraw>())
    , FEngine(std::make_unique<Engine>())
{
    qRegisterMetaType<BitmapPtr>();
    FPresetsEditor = std::make_unique<state::TPresets>(FHost.get());
    FPresetsSave = std::make_unique<state::TPresets>(FHost.get());
    FParamsLastUsed = std::make_unique<state::TParamsLastUsed>(AppDataDir, FHost.get(), FPresetsEditor.get());
    FTimerChangeParams = new QTimer(this); // owned by this object
    FTimerChangeParams->setSingleShot(true);
    FTimerChangeParams->setInterval(kDefaultChangeDelayMs);
    connect(FTimerChangeParams, &QTimer::timeout, this, [this] { UpdateData(false); });
    connect(FDoc.get(), &EditDocument::changed, this, [this] { syncTurn(); });
    connect(FDoc.get(), &EditDocument::edited, this, [this] { onEdited(); });
}

TMainHelper::~TMainHelper()
{
    if (FStorePending && FForm) {
        try {
            storePending();
        } catch (...) {
            // Nothing can be reported any more; the memory keeps the previous settings.
        }
    }
    FEngine->Editor.CancelAll();
    FEngine->Original.CancelAll();
    FEngine.reset(); // joins both workers; their queued answers die with this object
}

void TMainHelper::setForm(TEditorForm* Form) { FForm = Form; }

state::UpdateFlags& TMainHelper::UpdateFlags() { return *FFlags; }
state::THistoryManager& TMainHelper::HistoryManager() { return FDoc->history(); }
state::TPresets& TMainHelper::PresetsEditor() { return *FPresetsEditor; }
state::TPresets& TMainHelper::PresetsSave() { return *FPresetsSave; }
state::TParamsLastUsed& TMainHelper::ParamsLastUsed() { return *FParamsLastUsed; }
state::StateHost& TMainHelper::StateHost() { return *FHost; }

const raw::TRAWParameters& TMainHelper::BaseRAWParameters() const { return *FParamsDecoder->BaseRAWParameters(); }
const raw::TRAWParameters& TMainHelper::RAWParameters() const { return *FParamsDecoder->RAWParameters(); }

int TMainHelper::DevelopmentCount() const { return FEngine->Developments.load(); }
int TMainHelper::OriginalDevelopmentCount() const { return FEngine->OriginalDevelopments.load(); }
int TMainHelper::CancelledDevelopmentCount() const { return FEngine->CancelledDevelopments.load(); }

void TMainHelper::setChangeDelay(int Milliseconds) { FTimerChangeParams->setInterval(std::max(0, Milliseconds)); }
bool TMainHelper::IsChangePending() const { return FTimerChangeParams->isActive(); }

state::EditorCropFields TMainHelper::CropFields() const
{
    const state::TEditorParamState& s = FDoc->state();
    return {s.CropRect, s.CropMode, s.CropPresetIndex, s.CropPresetPortrait};
}

// The decoder on the UI thread follows the document's turn.
void TMainHelper::syncTurn()
{
    raw::TRAWParameters& p = *FParamsDecoder->RAWParameters();
    p.Flip = FParamsDecoder->BaseRAWParameters()->Flip;
    FParamsDecoder->Rotate(FDoc->state().FlipRel);
}

void TMainHelper::setLock(bool Locked) { emit lockChanged(Locked); }

void TMainHelper::setBusy(bool Busy)
{
    if (FBusy == Busy)
        return;
    FBusy = Busy;
    emit busyChanged(Busy);
}

void TMainHelper::emitHistory() { emit historyChanged(FDoc->history().UndoActive(), FDoc->history().RedoActive()); }

void TMainHelper::reportProgress(int Position) { emit progressChanged(Position, kProgressMax); }

// The editor decoder's progress, handed to the UI thread.
raw::TProgressCallback TMainHelper::progressCallback()
{
    return [this](raw::TProgressEvent Event, int Position) {
        const int p = Event == raw::TProgressEvent::Started ? 0
            : Event == raw::TProgressEvent::Finished        ? -1
                                                            : std::clamp(Position, 0, kProgressMax);
        QMetaObject::invokeMethod(this, [this, p] { reportProgress(p); }, Qt::QueuedConnection);
    };
}

// ---------------------------------------------------------------------------------------------
// Loading

void TMainHelper::LoadImageToEditor(const QString& FilePath, bool ForceFullSize, bool ForceLoad)
{
    if (!ForceLoad && FilePath == FPathCurrentImg)
        return;
    if (FilePath.isEmpty() || !QFileInfo(FilePath).isFile()) {
        emit errorOccurred(msgNotFound(FilePath));
        return;
    }
    FStorePending = false;
    if (!FPathCurrentImg.isEmpty())
        FParamsLastUsed->SetParamsForFile(FPathCurrentImg);
    try {
        FParamsLastUsed->WriteLastSaveParams();
    } catch (const std::exception&) {
        // The last save settings are a convenience; a data folder that cannot be written must
        // not keep the photograph from loading.
    }
    FTimerChangeParams->stop();
    FOpening = true;
    FLoading = true;
    FPathLoading = FilePath;
    FLoadForceFullSize = ForceFullSize;
    setLock(true);
    reportProgress(0);

    const uint64_t generation = ++FLoadGeneration;
    ++FRenderGeneration; // answers for the previous photograph are no longer wanted
    FLastRender.reset();
    setBusy(true);
    Engine* engine = FEngine.get();
    FEngine->Original.CancelAll();
    FEngine->Editor.CancelAll();
    FEngine->Editor.Post(
        jkOpen,
        [this, engine, generation, FilePath](std::stop_token) {
            OpenResult r;
            r.Generation = generation;
            r.Path = FilePath;
            r.Ok = engine->OpenEditorDecoder(FilePath, progressCallback(), &r.Base, &r.Exif);
            QMetaObject::invokeMethod(this, [this, r] { onOpened(r); }, Qt::QueuedConnection);
        },
        true);
}

void TMainHelper::onOpened(const OpenResult& Result)
{
    if (Result.Generation != FLoadGeneration)
        return;
    FOpening = false;
    if (!Result.Ok) {
        // The previous photograph stays in the editor as it was.
        FLoading = false;
        setBusy(false);
        reportProgress(-1);
        setLock(false);
        emit errorOccurred(msgCannotOpen(Result.Path));
        return;
    }
    FImageOriginal.reset();
    FOriginalFlip = -1;
    FOriginalShown = false;
    FCompareWanted = false;
    FPrevSaveParams = state::StandardAutoSaveState();
    FView.reset();
    FImageFromLibraw.reset();
    emit viewImageChanged(nullptr);

    FFlags->SetFlags(state::ufFrozen | state::ufAllUpdates, true);
    try {
        FPathCurrentImg = Result.Path;
        FExif = Result.Exif;
        FOrigNeedsUpdate = true;
        FOptimNeedsUpdate = true;
        *FParamsDecoder->BaseRAWParameters() = Result.Base;
        *FParamsDecoder->RAWParameters() = Result.Base;
        FDoc->setBase(Result.Base);
        {
            // A new photograph starts without a crop.
            state::TEditorParamState s = FDoc->state();
            s.CropRect = {};
            s.CropMode = 0;
            s.CropPresetIndex = 0;
            s.CropPresetPortrait = false;
            FDoc->setState(s);
        }
        SetBaseRAWParamsToInterface();
        FParamsLastUsed->OpenDirectory(QFileInfo(Result.Path).absolutePath());
        if (!FParamsLastUsed->GetParamsForFile(Result.Path)) {
            const int autoIndex = FPresetsEditor->FindByName(state::PresetNameAuto());
            if (state::PresetComboBox* combo = FHost->presetComboBox(state::ptEditor); combo && autoIndex >= 0)
                combo->setCurrentIndex(autoIndex);
        }
        EditorPresetChanged();
        if (state::PresetComboBox* combo = FHost->presetComboBox(state::ptEditor))
            emit presetSelected(state::ptEditor, combo->currentIndex());
        FDoc->load(FDoc->state());
        emitHistory();
    } catch (const std::exception&) {
        // Whatever went wrong above, the photograph is shown with the controls as they stand.
    }
    FFirstTryToOptiimize = true;
    FFlags->SetFlags(state::ufNoHistory, true);
    updateData(FLoadForceFullSize);
    FFlags->SetFlags(state::ufAllUpdates, true);
    FParamsLastUsed->ReadLastSaveParams();
    FFlags->SetFlags(0, true);
}

void TMainHelper::finishLoad()
{
    FLoading = false;
    setLock(false);
    emit imageLoaded(FPathCurrentImg);
}

void TMainHelper::UnloadImageFromEditor()
{
    FTimerChangeParams->stop();
    if (FLoading) {
        // A load in progress is abandoned: its answer is no longer wanted.
        ++FLoadGeneration;
        FOpening = false;
        FLoading = false;
        reportProgress(-1);
        setLock(false);
    }
    FFullSizeWanted = false;
    FEngine->Editor.CancelAll();
    FEngine->Original.CancelAll();
    ++FRenderGeneration;
    ++FOriginalGeneration;
    ++FCompareGeneration;
    FLastRender.reset();
    FView.reset();
    FProcessed.reset();
    FImageFromLibraw.reset();
    FImageOriginal.reset();
    FOriginalFlip = -1;
    FOriginalShown = false;
    setBusy(false);
    emit viewImageChanged(nullptr);
}

void TMainHelper::CancelAll()
{
    FTimerChangeParams->stop();
    FEngine->Editor.CancelAll();
    FEngine->Original.CancelAll();
}

// ---------------------------------------------------------------------------------------------
// The pipeline

// A user's edit in the document: the matching preset is selected again and the pipeline runs
// after the delay (restarted by every edit).
void TMainHelper::onEdited()
{
    if (FOpening)
        return; // the load in progress takes the document as it will stand
    if (!FFlags->IsFlagsSet(state::ufNoPresetSelect))
        UpdatePresetComboBox(state::ptEditor);
    FTimerChangeParams->start();
}

// A turn or the quick preview switch: re-developed at once, the compare image too.
void TMainHelper::changeNow()
{
    if (FOpening)
        return;
    FOrigNeedsUpdate = true;
    if (!FFlags->IsFlagsSet(state::ufNoPresetSelect))
        UpdatePresetComboBox(state::ptEditor);
    UpdateData(false);
}

void TMainHelper::SetQuickPreview(bool On, bool Develop)
{
    if (FDoc->state().HalfSize != On) {
        state::TEditorParamState s = FDoc->state();
        s.HalfSize = On;
        FDoc->setState(s);
    }
    if (Develop)
        changeNow();
}

void TMainHelper::UpdateData(bool ForceFullSize)
{
    FTimerChangeParams->stop();
    if (FOpening)
        return;
    updateData(ForceFullSize);
}

void TMainHelper::updateData(bool ForceFullSize)
{
    FTimerChangeParams->stop();
    // The picture first: the worker renders while the bookkeeping below writes its files.
    if (!FFlags->IsFlagsSet(state::ufNoImageRebuild) && !FPathCurrentImg.isEmpty()) {
        requestRender(ForceFullSize, true);
        FFullSizeChanged = true;
    }
    if (!FFlags->IsFlagsSet(state::ufNoHistory) && !FPathCurrentImg.isEmpty()) {
        if (FDoc->commit()) {
            // The per-folder memory writes a file: done once the new picture is shown, so that
            // the picture never waits for the disk.
            FStorePending = true;
            if (!FBusy)
                storePending();
        }
    } else {
        FDoc->commit(false);
    }
    emitHistory();
    FFlags->SetFlags(0);
}

// ApplyRAWParams, the development and ApplyAdjustments/ApplyCrop as one job on the editor
// worker. What is recomputed follows from the first stage the state changed at since the last
// request (state::RecomputeFor); the worker develops only when the decoder's parameters
// (development fields, size, turn) differ from those of the image it holds.
void TMainHelper::requestRender(bool ForceFullSize, bool Crop)
{
    auto req = std::make_unique<RenderRequest>();
    req->Path = FPathCurrentImg;
    req->State = FDoc->state();
    syncTurn();
    state::EditorStateToRAW(req->State, *FParamsDecoder, ForceFullSize);
    req->Params = *FParamsDecoder->RAWParameters();
    req->Crop = Crop;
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
    // A development in progress is only worth finishing when the new request develops the same.
    const bool stopRunning = !samePhoto;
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
            // A full-size image serves a half-size request with otherwise equal parameters.
            raw::TRAWParameters fullSize = job.Params;
            fullSize.HalfSize = false;
            const bool reuse = e.Developed
                && (e.DevelopedParams == job.Params || (job.Params.HalfSize && e.DevelopedParams == fullSize));
            if (!reuse) {
                auto developed = std::make_shared<imaging::Bitmap32>();
                *e.Decoder->RAWParameters() = job.Params;
                e.Decoder->SetStopToken(stop);
                ++e.Developments;
                const bool ok = e.Decoder->UpdateProcessedImage(developed.get(), 0, 0);
                e.Decoder->SetStopToken({});
                if (stop.stop_requested()) {
                    if (!ok)
                        ++e.CancelledDevelopments;
                    e.DecoderPath.clear(); // LibRaw dropped the file
                    return;                // overtaken: the newer request answers
                }
                if (!ok || developed->isEmpty()) {
                    r.Error = msgCannotDevelop(job.Path);
                    if (!e.Developed) {
                        post();
                        return;
                    }
                    // The previous development stays; the corrections are applied to it.
                } else {
                    e.Developed = std::move(developed);
                    e.DevelopedParams = job.Params;
                }
            }
            r.Developed = e.Developed;
            r.FullSize = !e.DevelopedParams.HalfSize;
            if (pipeline::CorrectionsAreIdentity(job.State, job.Crop)) {
                r.View = e.Developed; // nothing to correct: the view shares the developed bitmap
            } else {
                // A view the window has let go of is written over: a fresh buffer of this size
                // would cost more in page faults than the corrections themselves.
                std::shared_ptr<imaging::Bitmap32> view;
                for (const auto& spare : e.Views)
                    if (spare && spare.use_count() == 1 && !view)
                        view = spare;
                if (!view)
                    view = std::make_shared<imaging::Bitmap32>();
                e.Views[1] = std::exchange(e.Views[0], view);
                pipeline::ApplyCorrections(job.State, *e.Developed, *view, job.Crop);
                if (stop.stop_requested())
                    return;
                r.View = std::move(view);
            }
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
        FView = Result.View;
        FViewIsFullSize = Result.FullSize;
        if (FOriginalShown)
            FProcessed = FView;
        else
            emit viewImageChanged(FView);
    } else {
        FLastRender.reset(); // nothing was made of it: the same request may be tried again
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

void TMainHelper::storePending()
{
    FStorePending = false;
    if (!FPathCurrentImg.isEmpty() && FParamsLastUsed->SetParamsForFile(FPathCurrentImg))
        emit paramsStored(FPathCurrentImg);
}

// LoadOriginalImage: the file's own parameters with camera white balance, no black-level offset,
// the current turn, full size, on the compare worker with a decoder of its own, after the preview.
void TMainHelper::requestOriginal()
{
    FOriginalDue = false;
    if (FPathCurrentImg.isEmpty())
        return;
    const raw::TRAWParameters params
        = pipeline::OriginalParameters(*FParamsDecoder->BaseRAWParameters(), FParamsDecoder->RAWParameters()->Flip);
    const uint64_t generation = ++FOriginalGeneration;
    const QString path = FPathCurrentImg;
    Engine* engine = FEngine.get();
    FEngine->Original.Post(
        jkOriginal,
        [this, engine, generation, path, params](std::stop_token stop) {
            OriginalResult r;
            r.Generation = generation;
            r.Flip = int(params.Flip);
            raw::TPyLibraw decoder;
            auto image = std::make_shared<imaging::Bitmap32>();
            bool ok = decoder.OpenRAWFile(path, false);
            if (ok && !stop.stop_requested()) {
                *decoder.RAWParameters() = params;
                decoder.SetStopToken(stop);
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
    if (!Result.Image) {
        // The compare button then shows the processed image; the editor itself goes on.
        return;
    }
    FImageOriginal = Result.Image;
    FOriginalFlip = Result.Flip;
    emit originalImageReady();
    if (FCompareWanted && FOriginalShown) {
        FCompareWanted = false;
        showStretchedOriginal();
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters into the controls

int32_t TMainHelper::BlackLevelMinimumFor(int32_t FileBlackLevel) { return FileBlackLevel >= 100 ? -100 : 0; }

void TMainHelper::SetBaseRAWParamsToInterface()
{
    const raw::TRAWParameters& b = *FParamsDecoder->BaseRAWParameters();
    state::TEditorParamState s = FDoc->state();
    s.FlipRel = 0;
    s.WhiteBalance = std::min<int32_t>(b.WhiteBalance, raw::wbManual);
    for (const state::EditorParam& p : state::EditorParams())
        state::FieldOf(p, s) = p.FromRaw ? p.FromRaw(b) : 0; // the black-level offset and corrections 0
    s.Levels = imaging::TLevelsParams {};
    FBlackLevelMinimum = BlackLevelMinimumFor(b.BlackLevel);
    if (FForm)
        FForm->setBlackLevelMinimum(FBlackLevelMinimum);
    // The manual white balance takes the file's own values, whichever white balance is chosen.
    FDoc->setState(s, &b.WhiteBalanceManualMul);
}

void TMainHelper::ResetEditorParams()
{
    const int autoIndex = FPresetsEditor->FindByName(state::PresetNameAuto());
    if (state::PresetComboBox* combo = FHost->presetComboBox(state::ptEditor); combo && autoIndex >= 0) {
        combo->setCurrentIndex(autoIndex);
        emit presetSelected(state::ptEditor, autoIndex);
    }
    if (!FPathCurrentImg.isEmpty()) {
        SetBaseRAWParamsToInterface();
        UpdateData(false);
    }
}

void TMainHelper::ResetAll()
{
    FOrigNeedsUpdate = true;
    state::TEditorParamState s = FDoc->state();
    s.CropRect = {};
    FDoc->setState(s);
    ResetEditorParams();
}

void TMainHelper::EditorPresetChanged()
{
    state::PresetComboBox* combo = FHost->presetComboBox(state::ptEditor);
    if (!combo)
        return;
    const QString name = combo->currentText();
    if (name == state::PresetNameUser())
        return;
    struct OptimAtEnd {
        TMainHelper& h;
        ~OptimAtEnd() { h.FOptimNeedsUpdate = true; }
    } optim {*this};
    if (name == state::PresetNameAuto()) {
        ResetEditorParams();
        return;
    }
    const state::TPresetEntry* entry = FPresetsEditor->Entry(FPresetsEditor->FindByName(name));
    if (!entry)
        return;
    FDoc->setState(entry->ParamsEditor);
    UpdatePresetComboBox(state::ptEditor);
    if (!FTimerChangeParams->isActive())
        FTimerChangeParams->start();
}

int TMainHelper::UpdatePresetComboBox(state::TParamsType Type)
{
    state::TPresets& list = Type == state::ptEditor ? *FPresetsEditor : *FPresetsSave;
    int index = list.FindByCurrentState();
    if (index < 0)
        index = list.FindByName(state::PresetNameUser());
    state::PresetComboBox* combo = FHost->presetComboBox(Type);
    if (combo && index >= 0 && combo->currentIndex() != index) {
        combo->setCurrentIndex(index);
        emit presetSelected(Type, index);
    }
    return index;
}

// ---------------------------------------------------------------------------------------------
// History, rotation, reset

void TMainHelper::Undo() { stepHistory(false); }

void TMainHelper::Redo() { stepHistory(true); }

// ButtonUndoRedoClick: the document shows the recorded state, then the pipeline runs once.
void TMainHelper::stepHistory(bool Forward)
{
    if (FPathCurrentImg.isEmpty())
        return;
    if (Forward)
        FDoc->redo();
    else
        FDoc->undo();
    UpdateData(false);
    UpdatePresetComboBox(state::ptEditor);
    emitHistory();
}

imaging::TFloatRect TMainHelper::RotateCropRect(const imaging::TFloatRect& R, bool Clockwise)
{
    const float a = (R.Right - R.Left) / 2.0f;
    const float b = R.Left + a - 0.5f;
    const float c = (R.Bottom - R.Top) / 2.0f;
    const float d = R.Top + c - 0.5f;
    const float e = Clockwise ? 1.0f : -1.0f;
    const float f = 0.5f - e * d;
    const float g = 0.5f + e * b;
    return {f - c, g - a, f + c, g + a};
}

void TMainHelper::Rotate(bool Clockwise)
{
    if (FPathCurrentImg.isEmpty() || FOpening)
        return;
    syncTurn();
    FParamsDecoder->Rotate(Clockwise ? 1 : -1);
    state::TEditorParamState s = FDoc->state();
    s.FlipRel = int32_t(FParamsDecoder->RAWParameters()->Flip) - int32_t(FParamsDecoder->BaseRAWParameters()->Flip);
    s.CropRect = RotateCropRect(s.CropRect, Clockwise);
    FDoc->setState(s);
    changeNow();
}

// ---------------------------------------------------------------------------------------------
// Compare and crop

void TMainHelper::ShowOriginalImage()
{
    if (!FView || FOriginalShown)
        return;
    FOriginalShown = true;
    FProcessed = FView;
    if (!FImageOriginal) {
        FCompareWanted = true; // shown as soon as it is developed
        return;
    }
    showStretchedOriginal();
}

void TMainHelper::showStretchedOriginal()
{
    const BitmapPtr original = FImageOriginal;
    const imaging::TFloatRect crop = FDoc->state().CropRect;
    const int w = FView->width(), h = FView->height();
    const uint64_t generation = ++FCompareGeneration;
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

state::EditorCropFields TMainHelper::BeginCrop()
{
    if (!FPathCurrentImg.isEmpty())
        requestRender(false, false);
    return CropFields();
}

void TMainHelper::EndCrop(bool Accepted, const state::EditorCropFields& Fields)
{
    if (Accepted) {
        state::TEditorParamState s = FDoc->state();
        s.CropRect = Fields.CropRect;
        s.CropMode = Fields.CropMode;
        s.CropPresetIndex = Fields.CropMode == 1 ? Fields.CropPresetIdx : 0;
        s.CropPresetPortrait = Fields.CropMode == 1 ? Fields.CropPresetPortrait : s.CropPresetPortrait;
        FDoc->setState(s);
        // Recorded after the delay like any change; the crop itself is applied below at once.
        onEdited();
        FOptimNeedsUpdate = true;
    }
    if (!FPathCurrentImg.isEmpty())
        requestRender(false, true);
}

void TMainHelper::GetFullSizeImage()
{
    if (FPathCurrentImg.isEmpty()) {
        emit fullSizeImageReady(nullptr);
        return;
    }
    if (!FBusy && (FViewIsFullSize || !FDoc->state().HalfSize)) {
        emit fullSizeImageReady(FView);
        return;
    }
    FFullSizeWanted = true;
    FFlags->SetFlags(state::ufFrozen | state::ufNoHistory);
    UpdateData(true);
    FFlags->SetFlags(0, true);
}

bool TMainHelper::MarkFileAsSaved(const QString& FileName)
{
    const QString name = FileName.isEmpty() ? QFileInfo(FPathCurrentImg).fileName() : FileName;
    if (name.isEmpty() || !FParamsLastUsed->SetSavedFlagForFile(name))
        return false;
    emit fileMarkedSaved(name);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Settings-store counters

bool TMainHelper::IsFirstRun()
{
    using state::SettingsStore;
    if (!SettingsStore::KeyReadable())
        return false;
    if (SettingsStore::RegValueExists(QStringLiteral("NotFirstRun")))
        return false;
    SettingsStore::RegWriteBool(QStringLiteral("NotFirstRun"), true);
    return true;
}

int TMainHelper::GetRunsCount()
{
    using state::SettingsStore;
    if (!SettingsStore::KeyReadable())
        return -1;
    const int stored = SettingsStore::RegReadInteger(QStringLiteral("Runs"), -1);
    const int runs = stored <= 0 ? 1 : stored + 1;
    if (!SettingsStore::RegWriteInteger(QStringLiteral("Runs"), runs))
        return -1;
    return runs;
}

int TMainHelper::GetSocialN()
{
    using state::SettingsStore;
    if (!SettingsStore::KeyReadable())
        return -1;
    int n = SettingsStore::RegReadInteger(QStringLiteral("SocDlgN"), -1);
    if (n < 0 || n > 1) {
        const double minutes = std::trunc(SettingsStore::ToDayCount(QDateTime::currentDateTime()) * 1440.0);
        n = int(std::fmod(minutes, 2.0));
    }
    if (!SettingsStore::RegWriteInteger(QStringLiteral("SocDlgN"), n))
        return -1;
    return n;
}

bool TMainHelper::RestoreHiddenDialogs()
{
    using state::SettingsStore;
    if (!SettingsStore::KeyReadable())
        return false;
    SettingsStore::RegDeleteValue(QStringLiteral("ReviewNoShow"));
    SettingsStore::RegDeleteValue(QStringLiteral("ZelmarNewsCheck"));
    return true;
}

} // namespace dravik::editor
