#include "editor/TMainHelper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "editor/TMainHelperParts.h"
#include "imaging/ImageAdjustments.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/EditorStateForms.h"
#include "state/THistoryManager.h"
#include "state/TParamsLastUsed.h"
#include "state/TParamsWriter.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"

namespace dravik::editor {

using namespace helper_parts;

// ---------------------------------------------------------------------------------------------

TMainHelper::TMainHelper(const QString& AppDataDir, QObject* parent)
    : QObject(parent)
    , FDoc(std::make_unique<EditDocument>())
    , FParamsDecoder(std::make_unique<raw::TPyLibraw>())
    , FEngine(std::make_unique<Engine>())
{
    qRegisterMetaType<BitmapPtr>();
    FPresetsEditor = std::make_unique<state::TPresets>();
    FPresetsSave = std::make_unique<state::TPresets>();
    FParamsLastUsed = std::make_unique<state::TParamsLastUsed>(AppDataDir);
    startParamsWriter(AppDataDir);
    FTimerChangeParams = new QTimer(this); // owned by this object
    FTimerChangeParams->setSingleShot(true);
    FTimerChangeParams->setInterval(kDefaultChangeDelayMs);
    connect(FTimerChangeParams, &QTimer::timeout, this, [this] { UpdateData(false); });
    FTimerRedevelop = new QTimer(this); // owned by this object
    FTimerRedevelop->setSingleShot(true);
    FTimerRedevelop->setInterval(kRedevelopPauseMs);
    connect(FTimerRedevelop, &QTimer::timeout, this, [this] {
        if (!FOpening && !FPathCurrentImg.isEmpty())
            requestRender(false, true);
    });
    connect(FDoc.get(), &EditDocument::changed, this, [this] { syncTurn(); });
    connect(FDoc.get(), &EditDocument::edited, this, [this] { onEdited(); });
}

TMainHelper::~TMainHelper()
{
    // A change still waiting for its delay is stored too: nothing edited is lost.
    if (FStorePending || (FTimerChangeParams->isActive() && !FPathCurrentImg.isEmpty()))
        storePending();
    FParamsWriter.reset(); // every store asked for lands before the helper goes
    FEngine->Editor.CancelAll();
    FEngine->Original.CancelAll();
    FEngine->Preview.CancelAll();
    FEngine.reset(); // joins the workers; their queued answers die with this object
}

void TMainHelper::setForm(TEditorForm* Form) { FForm = Form; }

state::THistoryManager& TMainHelper::HistoryManager() { return FDoc->history(); }
state::TPresets& TMainHelper::PresetsEditor() { return *FPresetsEditor; }
state::TPresets& TMainHelper::PresetsSave() { return *FPresetsSave; }
state::TParamsLastUsed& TMainHelper::ParamsLastUsed() { return *FParamsLastUsed; }

const raw::TRAWParameters& TMainHelper::BaseRAWParameters() const { return *FParamsDecoder->BaseRAWParameters(); }
const raw::TRAWParameters& TMainHelper::RAWParameters() const { return *FParamsDecoder->RAWParameters(); }

int TMainHelper::DevelopmentCount() const { return FEngine->Developments.load(); }
int TMainHelper::OriginalDevelopmentCount() const { return FEngine->OriginalDevelopments.load(); }
int TMainHelper::CancelledDevelopmentCount() const { return FEngine->CancelledDevelopments.load(); }

void TMainHelper::setChangeDelay(int Milliseconds) { FTimerChangeParams->setInterval(std::max(0, Milliseconds)); }
bool TMainHelper::IsChangePending() const
{
    return FTimerChangeParams->isActive() || FTimerRedevelop->isActive() || FStorePending || FStoresLanding.load() > 0
        || !FParamsWriter->IsIdle();
}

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
    StoreParams(); // the photograph leaving the editor keeps its settings
    try {
        StoreLastSaveParams();
    } catch (const std::exception&) {
        // The last save settings are a convenience; a data folder that cannot be written must
        // not keep the photograph from loading.
    }
    FTimerChangeParams->stop();
    FTimerRedevelop->stop();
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
    // The embedded preview is taken out beside the open (LibRaw's unpacking of the raw data
    // takes longer), so the photograph shows as early as it can.
    requestEarlyPreview(generation, FilePath, ForceFullSize);
    FEngine->Editor.Post(
        jkOpen,
        [this, engine, generation, FilePath](std::stop_token stop) {
            waitForTests(stop);
            OpenResult r;
            r.Generation = generation;
            r.Path = FilePath;
            r.Ok = engine->OpenEditorDecoder(FilePath, progressCallback(), &r.Base, &r.Exif, &r.DataState);
            QMetaObject::invokeMethod(this, [this, r] { onOpened(r); }, Qt::QueuedConnection);
        },
        true);
}

void TMainHelper::onOpened(const OpenResult& Result)
{
    if (Result.Generation != FLoadGeneration)
        return;
    if (!Result.Ok) {
        FOpening = false;
        // The previous photograph stays in the editor as it was.
        FLoading = false;
        setBusy(false);
        reportProgress(-1);
        setLock(false);
        FEarlyPreviewPending = false;
        if (FPreviewShown) {
            FPreviewShown = false;
            emit viewImageChanged(FView); // the previous photograph again, in place of the preview
        }
        emit errorOccurred(Result.DataState == raw::TRawDataState::rdsMissing ? msgDamaged(Result.Path, raw::MissingPictureMessage())
                                                                              : msgCannotOpen(Result.Path));
        return;
    }
    if (Result.DataState == raw::TRawDataState::rdsPartial)
        emit pictureDamaged(msgDamaged(Result.Path, raw::PartialPictureMessage()));
    FImageOriginal.reset();
    FOriginalFlip = -1;
    FOriginalShown = false;
    FCompareWanted = false;
    FCompareUsed = false;
    FOriginalPending = false;
    FView.reset();
    FImageFromLibraw.reset();
    FImageBeforeLevels.reset();
    FLevelsHistogram.reset();
    if (!FPreviewShown)
        emit viewImageChanged(nullptr); // the embedded preview of this photograph may stand already

    // FOpening stands until the document holds the photograph's state: the preset list's
    // handler and the document's changes on the way neither record nor develop anything.
    try {
        FPathCurrentImg = Result.Path;
        FExif = Result.Exif;
        FOrigNeedsUpdate = true;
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
        if (!bringBackStored(Result.Path)) {
            const int autoIndex = FPresetsEditor->FindByName(state::PresetNameAuto());
            if (state::PresetComboBox* combo = presetBox(state::ptEditor); combo && autoIndex >= 0)
                combo->setCurrentIndex(autoIndex);
        }
        EditorPresetChanged();
        if (state::PresetComboBox* combo = presetBox(state::ptEditor))
            emit presetSelected(state::ptEditor, combo->currentIndex());
        FDoc->load(FDoc->state());
        emitHistory();
    } catch (const std::exception&) {
        // Whatever went wrong above, the photograph is shown with the controls as they stand.
    }
    FOpening = false;
    updateData(FLoadForceFullSize, false);
    ReadLastSaveParams();
}

void TMainHelper::finishLoad()
{
    FLoading = false;
    setLock(false);
    emit imageLoaded(FPathCurrentImg);
}

void TMainHelper::UnloadImageFromEditor()
{
    if (FStorePending)
        storePending();
    FTimerChangeParams->stop();
    FTimerRedevelop->stop();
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
    FEngine->Preview.CancelAll();
    FEarlyPreviewPending = false;
    ++FRenderGeneration;
    ++FOriginalGeneration;
    ++FCompareGeneration;
    FLastRender.reset();
    FView.reset();
    FProcessed.reset();
    FImageFromLibraw.reset();
    FImageBeforeLevels.reset();
    FLevelsHistogram.reset();
    FImageOriginal.reset();
    FOriginalFlip = -1;
    FOriginalShown = false;
    FCompareUsed = false;
    FOriginalPending = false;
    FPreviewShown = false;
    setBusy(false);
    emit viewImageChanged(nullptr);
}

void TMainHelper::CancelAll()
{
    FTimerChangeParams->stop();
    FTimerRedevelop->stop();
    FEngine->Editor.CancelAll();
    FEngine->Original.CancelAll();
    FEngine->Preview.CancelAll();
}

// ---------------------------------------------------------------------------------------------
// The pipeline

// A user's edit in the document: the matching preset is selected again, the picture follows
// (showSoon) and the history entry and the per-folder memory wait for the delay (restarted by
// every edit), so that a slider's movement makes one entry.
void TMainHelper::onEdited()
{
    if (FOpening)
        return; // the load in progress takes the document as it will stand
    UpdatePresetComboBox(state::ptEditor);
    FTimerChangeParams->start();
    showSoon();
}

// The picture of the document as it stands: made at once when the developed picture kept on the
// worker (or the development under way) serves it, otherwise developed once the movement pauses.
// A later change of the corrections is carried by that development.
void TMainHelper::showSoon()
{
    if (FPathCurrentImg.isEmpty() || FOpening)
        return;
    if (FTimerRedevelop->isActive() || developsAgain())
        FTimerRedevelop->start();
    else
        requestRender(false, true);
}

// A turn or the quick preview switch: re-developed at once, the compare image too.
void TMainHelper::changeNow()
{
    if (FOpening)
        return;
    FOrigNeedsUpdate = true;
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

// Record false (a load): the state is taken as committed, with no history entry or store.
void TMainHelper::updateData(bool ForceFullSize, bool Record)
{
    FTimerChangeParams->stop();
    // The picture first: the worker renders while the bookkeeping below is done.
    if (!FPathCurrentImg.isEmpty()) {
        requestRender(ForceFullSize, true);
        FFullSizeChanged = true;
    }
    if (Record && !FPathCurrentImg.isEmpty()) {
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
    // A change still waiting for its delay is recorded (and stored) now, with the full size.
    UpdateData(true);
}

bool TMainHelper::MarkFileAsSaved(const QString& FileName)
{
    const QString name = FileName.isEmpty() ? QFileInfo(FPathCurrentImg).fileName() : FileName;
    if (name.isEmpty() || !FParamsLastUsed->SetSavedFlagForFile(name))
        return false;
    emit fileMarkedSaved(name);
    return true;
}

} // namespace dravik::editor
