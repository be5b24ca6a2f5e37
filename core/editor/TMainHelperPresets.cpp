// The editor controller's presets: the file's own parameters, reset, the preset list.
#include "editor/TMainHelper.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QTimer>

#include "editor/TMainHelperParts.h"
#include "imaging/ImageAdjustments.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"
#include "state/EditorStateForms.h"
#include "state/StateHost.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"

namespace dravik::editor {

using namespace helper_parts;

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
    showSoon();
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

} // namespace dravik::editor
