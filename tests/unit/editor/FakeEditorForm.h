#pragma once

#include "../state/FakePresetViews.h"
#include "editor/TEditorForm.h"
#include "editor/TMainHelper.h"

namespace dravik::editor::test {

// The editor page's dialogs and preset list as plain values (the edit state itself lives in the
// controller's document). Its preset list runs the controller's change handler, as the window's
// CB_EditorPreset does.
class FakeEditorForm : public TEditorForm {
public:
    explicit FakeEditorForm(TMainHelper& helper) { combo.helper = &helper; }

    void setBlackLevelMinimum(int32_t m) override { blackMinimum = m; }
    state::PresetComboBox* presetComboBox(state::TParamsType type) override
    {
        return type == state::ptEditor ? &combo : nullptr;
    }

    // The combo box's change handler, wired as the window wires it.
    struct Combo : state::test::FakeComboBox {
        TMainHelper* helper = nullptr;
        void runChangeHandler() override
        {
            FakeComboBox::runChangeHandler();
            if (helper)
                helper->EditorPresetChanged();
        }
    } combo;

    int32_t blackMinimum = 12345; // not set yet
};

} // namespace dravik::editor::test
