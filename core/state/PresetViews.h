#pragma once

#include <QString>

namespace dravik::state {

// A preset list as shown in its combo box (CB_EditorPreset or CB_SavePreset): a view of the
// names of a TPresets list and of the selected one.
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

// The questions a preset list asks while a preset is saved or deleted. The window answers them
// with its dialogs; tests script the answers.
class PresetDialogs {
public:
    virtual ~PresetDialogs() = default;
    // The new-preset name dialog ("Новый пресет"), shown modally with the initial text
    // "Новый пресет"; false when cancelled, otherwise the entered (non-empty) name.
    virtual bool askPresetName(QString&) { return false; }
    // A modal message box.
    virtual DialogAnswer messageBox(const QString&, const QString&, DialogIcon, DialogButtons)
    {
        return DialogAnswer::No;
    }
};

} // namespace dravik::state
