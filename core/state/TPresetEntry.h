#pragma once

#include <QString>

#include "state/ParamStateTypes.h"
#include "state/TEditorParamState.h"
#include "state/TSaveParamState.h"

namespace dravik::state {

// One preset of a preset list. The list's own type decides which of ParamsEditor and
// ParamsSave is meaningful; both are kept (no shared storage), which costs a few bytes and
// keeps the record a plain value. A default-constructed entry is zero-filled.
struct TPresetEntry {
    QString FileName;      // bare file name inside the preset directory; empty for standard presets
    QString DisplayedName; // the name shown in the preset list
    bool IsStandard = false;
    TParamsType ParamsType = ptEditor;
    TEditorParamState ParamsEditor;
    TSaveParamState ParamsSave;
};

// Displayed names and identifiers of the two standard presets every list holds.
QString PresetNameAuto(); // "Авто", always the first entry
QString PresetNameUser(); // "Пользовательский", always the last entry
QString PresetIdAuto();   // "__DKDefaultPreset_AUTO"
QString PresetIdUser();   // "__DKDefaultPreset_USER"

} // namespace dravik::state
