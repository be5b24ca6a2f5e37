// The editor controller's presets and memory: the file's own parameters, reset, the preset lists,
// the per-folder memory and the last save settings.
#include "editor/TMainHelper.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFileInfo>
#include <QTimer>

#include "editor/TMainHelperParts.h"
#include "imaging/ImageAdjustments.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/EditorStateForms.h"
#include "state/PresetViews.h"
#include "state/TParamsLastUsed.h"
#include "state/TParamsWriter.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"

namespace dravik::editor {

using namespace helper_parts;

// ---------------------------------------------------------------------------------------------
// Parameters into the controls

int32_t TMainHelper::BlackLevelMinimumFor(int32_t FileBlackLevel) { return FileBlackLevel >= 100 ? -100 : 0; }

// Builds the whole new state from a copy of the current one and hands it to the document in one
// setState, so the controls see a single change; the base values come from the UI thread's
// parameter decoder for the open file. The crop is kept, the relative turn goes back to 0 and the
// levels to their defaults.
void TMainHelper::SetBaseRAWParamsToInterface()
{
    const raw::TRAWParameters& b = *FParamsDecoder->BaseRAWParameters();
    state::TEditorParamState s = FDoc->state();
    s.FlipRel = 0;
    // A file's white-balance mode above wbManual is shown as wbManual.
    s.WhiteBalance = std::min<int32_t>(b.WhiteBalance, raw::wbManual);
    // Each field in the editor parameter table either takes its value from the file's base
    // parameters or is set to 0.
    for (const state::EditorParam& p : state::EditorParams())
        state::FieldOf(p, s) = p.FromRaw ? p.FromRaw(b) : 0; // the black-level offset and corrections 0
    s.Levels = imaging::TLevelsParams {};
    // Worked numbers: a file whose own black level is 600 gets a lower end of -100 for the
    // black-level controls, one at 50 gets 0; the page is told only while one is attached.
    FBlackLevelMinimum = BlackLevelMinimumFor(b.BlackLevel);
    if (FForm)
        FForm->setBlackLevelMinimum(FBlackLevelMinimum);
    // The manual white balance takes the file's own values, whichever white balance is chosen.
    FDoc->setState(s, &b.WhiteBalanceManualMul);
}

// Auto is selected, and presetSelected emitted, only when both the combo box and an Auto entry
// exist; the parameters are reset only with a file open, since the base values belong to that
// file.
void TMainHelper::ResetEditorParams()
{
    const int autoIndex = FPresetsEditor->FindByName(state::PresetNameAuto());
    if (state::PresetComboBox* combo = presetBox(state::ptEditor); combo && autoIndex >= 0) {
        combo->setCurrentIndex(autoIndex);
        emit presetSelected(state::ptEditor, autoIndex);
    }
    if (!FPathCurrentImg.isEmpty()) {
        SetBaseRAWParamsToInterface();
        UpdateData(false);
    }
}

// The crop is cleared first because SetBaseRAWParamsToInterface starts from the document's current
// state, so the empty crop carries into the reset and into the development UpdateData starts; it
// is cleared even with no file open.
void TMainHelper::ResetAll()
{
    FOrigNeedsUpdate = true;
    state::TEditorParamState s = FDoc->state();
    s.CropRect = {};
    FDoc->setState(s);
    ResetEditorParams();
}

// Selecting "Пользовательский" changes nothing, Auto resets to the file's own values, and any
// other name applies its stored editor state; an unknown name is ignored.
void TMainHelper::EditorPresetChanged()
{
    state::PresetComboBox* combo = presetBox(state::ptEditor);
    if (!combo)
        return;
    const QString name = combo->currentText();
    if (name == state::PresetNameUser())
        return;
    if (name == state::PresetNameAuto()) {
        ResetEditorParams();
        return;
    }
    const state::TPresetEntry* entry = FPresetsEditor->Entry(FPresetsEditor->FindByName(name));
    if (!entry)
        return;
    FDoc->setState(entry->ParamsEditor);
    // Re-selects whichever entry matches the applied state, or "Пользовательский" when none does.
    UpdatePresetComboBox(state::ptEditor);
    // QTimer::start on a running timer restarts it; checking first keeps a countdown already
    // running instead of pushing the history entry further back.
    if (!FTimerChangeParams->isActive())
        FTimerChangeParams->start();
    showSoon();
}

// Returns the matching preset's index, else the "Пользовательский" index, else -1; the box is
// moved and presetSelected emitted only when the index actually changes, so repeated calls send no
// extra signals.
int TMainHelper::UpdatePresetComboBox(state::TParamsType Type)
{
    state::TPresets& list = Type == state::ptEditor ? *FPresetsEditor : *FPresetsSave;
    int index = Type == state::ptEditor ? list.FindByState(FDoc->state()) : list.FindByState(SaveState());
    if (index < 0)
        index = list.FindByName(state::PresetNameUser());
    state::PresetComboBox* combo = presetBox(Type);
    if (combo && index >= 0 && combo->currentIndex() != index) {
        combo->setCurrentIndex(index);
        emit presetSelected(Type, index);
    }
    return index;
}

// ---------------------------------------------------------------------------------------------
// The preset lists as the window shows them

namespace {

// The questions of a preset list without an editor page: every one is answered "no".
state::PresetDialogs& noDialogs()
{
    // One shared default set of dialogs, used whenever no editor page is attached.
    static state::PresetDialogs none;
    return none;
}

} // namespace

state::PresetComboBox* TMainHelper::presetBox(state::TParamsType Type) const
{
    return FForm ? FForm->presetComboBox(Type) : nullptr;
}

void TMainHelper::showPresetList(state::TParamsType Type, int SelectItem)
{
    (Type == state::ptEditor ? *FPresetsEditor : *FPresetsSave).UpdatePresetsList(presetBox(Type), SelectItem);
}

void TMainHelper::InitPresets(state::TParamsType Type, const QString& Directory)
{
    (Type == state::ptEditor ? *FPresetsEditor : *FPresetsSave).Init(Directory, Type);
    showPresetList(Type, 0);
}

bool TMainHelper::CreatePreset(state::TParamsType Type)
{
    state::PresetDialogs& dialogs = FForm ? static_cast<state::PresetDialogs&>(*FForm) : noDialogs();
    // A negative index means no preset was stored, either because a dialog refused it or nothing
    // was entered; the list is redrawn only on success, with the new entry selected.
    const int index = Type == state::ptEditor ? FPresetsEditor->CreateAndSave(FDoc->state(), dialogs)
                                              : FPresetsSave->CreateAndSave(SaveState(), dialogs);
    if (index < 0)
        return false;
    showPresetList(Type, index);
    return true;
}

bool TMainHelper::DeletePreset(state::TParamsType Type, const QString& DisplayedName)
{
    state::TPresets& list = Type == state::ptEditor ? *FPresetsEditor : *FPresetsSave;
    state::PresetDialogs& dialogs = FForm ? static_cast<state::PresetDialogs&>(*FForm) : noDialogs();
    if (!list.DeleteConfirmed(DisplayedName, dialogs))
        return false;
    // The list is redrawn with nothing selected, then "Пользовательский" is chosen, because the
    // deleted preset may have been the selected one.
    showPresetList(Type, -1);
    if (state::PresetComboBox* combo = presetBox(Type))
        combo->setCurrentIndex(list.FindByName(state::PresetNameUser()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The per-folder memory and the last save settings

state::TSaveParamState TMainHelper::SaveState() const
{
    return FForm ? FForm->saveStateFromForm() : state::StandardAutoSaveState();
}

void TMainHelper::StoreLastSaveParams() { FParamsLastUsed->WriteLastSaveParams(SaveState()); }

// Returns true once the settings are read, even when no save page is attached to receive them.
bool TMainHelper::ReadLastSaveParams()
{
    const std::optional<state::TSaveParamState> params = FParamsLastUsed->ReadLastSaveParams();
    if (!params)
        return false;
    if (FForm)
        FForm->saveStateToForm(*params);
    return true;
}

// The identifier stored with the photograph's settings: the selected preset's.
QString TMainHelper::selectedPresetID() const
{
    const state::PresetComboBox* combo = presetBox(state::ptEditor);
    const int selected = combo ? combo->currentIndex() : -1;
    // With no editor page the index is -1, Entry gives null and the user identifier is stored.
    return FPresetsEditor->Entry(selected) ? FPresetsEditor->GetPresetID(selected) : state::PresetIdUser();
}

// A photograph's stored settings into the editor: its preset selected while that preset exists
// (its change handler applies it), otherwise its state with "Пользовательский".
bool TMainHelper::bringBackStored(const QString& Path)
{
    const std::optional<state::StoredPhotoParams> stored = FParamsLastUsed->GetParamsForFile(Path);
    if (!stored)
        return false;
    state::PresetComboBox* combo = presetBox(state::ptEditor);
    // An identifier ending in ".dkpf" names a preset file; when that preset still exists only the
    // box is moved and its change handler applies it. Otherwise the saved state is used, if there
    // is one; false leaves the document untouched.
    if (stored->PresetID.endsWith(QLatin1String(".dkpf"))) {
        const int index = FPresetsEditor->FindByFileName(stored->PresetID);
        if (index >= 0) {
            if (combo)
                combo->setCurrentIndex(index);
            return true;
        }
    }
    if (!stored->HasState)
        return false;
    FDoc->setState(stored->State);
    if (combo)
        combo->setCurrentIndex(FPresetsEditor->FindByName(state::PresetNameUser()));
    return true;
}

// The writer's stores land on its own thread; the marks and the signal follow on the UI thread.
void TMainHelper::startParamsWriter(const QString& AppDataDir)
{
    FParamsWriter = std::make_unique<state::TParamsWriter>(
        AppDataDir, [this](const state::TParamsWriter::Store& Done, bool Ok) {
            const QString path = Done.Path;
            const bool edited = Done.PresetID != state::PresetIdAuto();
            ++FStoresLanding;
            // Dropped with the helper: the helper's destructor waits for the writer first.
            QMetaObject::invokeMethod(
                this, [this, path, edited, Ok] { onParamsLanded(path, edited, Ok); }, Qt::QueuedConnection);
        });
}

void TMainHelper::onParamsLanded(const QString& Path, bool Edited, bool Ok)
{
    // Decremented before the Ok check, so a failed store still brings the in-flight count back to
    // zero.
    --FStoresLanding;
    if (!Ok)
        return; // the memory keeps the previous settings
    FParamsLastUsed->NoteParamsStored(Path, Edited);
    emit paramsStored(Path);
}

void TMainHelper::StoreParams()
{
    // With no file open the flag is cleared and nothing is queued.
    FStorePending = !FPathCurrentImg.isEmpty();
    if (FStorePending)
        storePending();
}

bool TMainHelper::StoreParamsNow()
{
    FStorePending = false;
    // Flush waits for every queued store first, so an older queued write cannot land after this
    // one and overwrite it; their queued answers still arrive later.
    FParamsWriter->Flush();
    if (FPathCurrentImg.isEmpty())
        return false;
    if (!FParamsLastUsed->SetParamsForFile(FPathCurrentImg, FDoc->state(), selectedPresetID()))
        return false;
    emit paramsStored(FPathCurrentImg);
    return true;
}

void TMainHelper::setMemoryWriteHookForTests(std::function<void(const QString&)> Hook)
{
    state::TParamsWriter::SetWriteHookForTests(std::move(Hook));
}

} // namespace dravik::editor
