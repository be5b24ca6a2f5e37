#pragma once

#include <cstdint>

#include <QString>

#include "state/ParamStateTypes.h"
#include "state/TEditorParamState.h"
#include "state/TSaveParamState.h"
#include "state/UpdateFlags.h"

namespace dravik::state {

// A preset combo box of the main window (CB_EditorPreset or CB_SavePreset).
class PresetComboBox {
public:
    virtual ~PresetComboBox() = default;
    virtual void clear() = 0;
    virtual void addItem(const QString& text) = 0;
    virtual int currentIndex() const = 0; // -1 when nothing is selected
    // Selects an item without running the change handler.
    virtual void setCurrentIndex(int index) = 0;
    virtual QString currentText() const = 0;
    // Runs the combo box's change handler directly (as the user's selection would).
    virtual void runChangeHandler() = 0;
};

enum class DialogIcon { Information, Question, Error };
enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class DialogAnswer { Ok, Cancel, Yes, No };

// What the main window offers the parameter-state classes (presets, per-folder memory and
// history): its update flags, PrevParamState, the transfers between the records and the
// editor and save pages, the preset combo boxes and its dialogs. The window implements it
// with real widgets; tests use a fake.
class StateHost {
public:
    virtual ~StateHost() = default;

    // The window's FlagsNoUpd (ufNoPresetSelect while a preset box is refilled, ufNoHistory
    // while the history pastes a state).
    virtual UpdateFlags& updateFlags() = 0;

    // The editor parameters as they were after the last accepted change.
    virtual TEditorParamState prevParamState() const = 0;

    // The editor's state (the edit document's) and SaveStateFromForm / SaveStateToForm on the
    // save page's controls.
    virtual TEditorParamState editorStateFromForm() = 0;
    virtual void editorStateToForm(const TEditorParamState& state) = 0;
    virtual TSaveParamState saveStateFromForm() = 0;
    virtual void saveStateToForm(const TSaveParamState& state) = 0;

    // CB_EditorPreset for ptEditor, CB_SavePreset for ptSave; may be null.
    virtual PresetComboBox* presetComboBox(TParamsType type) = 0;

    // The new-preset name dialog ("Новый пресет"), shown modally with the initial text
    // "Новый пресет"; false when cancelled, otherwise the entered (non-empty) name.
    virtual bool askPresetName(QString& name) = 0;
    // A modal message box.
    virtual DialogAnswer messageBox(const QString& text, const QString& caption, DialogIcon icon,
                                    DialogButtons buttons)
        = 0;
};

} // namespace dravik::state
