#pragma once

#include <cstdint>

#include <QString>

#include "state/EditorValue.h"
#include "state/ParamStateTypes.h"
#include "state/PresetViews.h"
#include "state/TSaveParamState.h"

namespace dravik::editor {

// What the editor page (and the main window around it) gives the editor controller: the preset
// lists' views, their dialogs and the save page's settings. The edit state itself is
// never read from here: it lives in the controller's EditDocument, which the page's controls
// show. The window implements it with its widgets; tests use a plain fake. Every call comes on
// the user-interface thread.
class TEditorForm : public state::PresetDialogs {
public:
    virtual ~TEditorForm() = default;

    // The lower end of TrackBarBlackLevel and SpinEditBlackLevel: -100 or 0 by the file's own
    // black level. Called on every load before the values are put in.
    virtual void setBlackLevelMinimum(int32_t Minimum) = 0;

    // CB_EditorPreset for ptEditor, CB_SavePreset for ptSave; null while the page has none.
    virtual state::PresetComboBox* presetComboBox(state::TParamsType Type) = 0;

    // The save page's controls: the last save settings go through them to and from the
    // per-folder memory. Without a save page the standard save settings stand.
    virtual state::TSaveParamState saveStateFromForm() { return state::StandardAutoSaveState(); }
    virtual void saveStateToForm(const state::TSaveParamState&) { }
};

} // namespace dravik::editor
