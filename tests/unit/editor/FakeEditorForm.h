#pragma once

#include <map>

#include "../state/FakeStateHost.h"
#include "editor/TEditorForm.h"
#include "editor/TMainHelper.h"

namespace dravik::editor::test {

// The editor page as plain values. Its preset list runs the controller's change handler, as the
// window's CB_EditorPreset does.
class FakeEditorForm : public TEditorForm {
public:
    explicit FakeEditorForm(TMainHelper& helper)
        : combo(helper.UpdateFlags())
    {
        combo.helper = &helper;
    }

    bool quickPreview() const override { return quick; }
    void setQuickPreview(bool on) override { quick = on; }
    bool isWhiteBalanceChecked(raw::TWhiteBalance mode) const override { return wb == mode; }
    void checkWhiteBalance(raw::TWhiteBalance mode) override { wb = mode; }
    int32_t value(state::EditorValue c) const override
    {
        auto it = values.find(c);
        return it == values.end() ? 0 : it->second;
    }
    void setValue(state::EditorValue c, int32_t v) override { values[c] = v; }
    imaging::TLevelsParams levelsParams() const override { return levels; }
    void setLevelsParams(const imaging::TLevelsParams& p) override { levels = p; }
    void setBlackLevelMinimum(int32_t m) override { blackMinimum = m; }
    state::PresetComboBox* presetComboBox(state::TParamsType type) override
    {
        return type == state::ptEditor ? &combo : nullptr;
    }

    // The combo box's change handler, wired as the window wires it.
    struct Combo : state::test::FakeComboBox {
        using FakeComboBox::FakeComboBox;
        TMainHelper* helper = nullptr;
        void runChangeHandler() override
        {
            FakeComboBox::runChangeHandler();
            if (helper)
                helper->EditorPresetChanged();
        }
    } combo;

    bool quick = true;
    raw::TWhiteBalance wb = raw::wbAutomatic;
    std::map<state::EditorValue, int32_t> values;
    imaging::TLevelsParams levels;
    int32_t blackMinimum = 12345; // not set yet
};

} // namespace dravik::editor::test
