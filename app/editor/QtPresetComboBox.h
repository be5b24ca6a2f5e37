#pragma once

#include <functional>

#include "state/PresetViews.h"

class QComboBox;

namespace dravik::app {

// A preset list (CB_EditorPreset, CB_SavePreset) as the preset classes see it. Program code
// selects items without the change handler running; runChangeHandler runs it on purpose.
class QtPresetComboBox : public state::PresetComboBox {
public:
    QtPresetComboBox(QComboBox& combo, std::function<void()> changeHandler)
        : FCombo(combo), FChangeHandler(std::move(changeHandler)) { }

    void clear() override;
    void addItem(const QString& text) override;
    int currentIndex() const override;
    void setCurrentIndex(int index) override;
    QString currentText() const override;
    void runChangeHandler() override;

private:
    QComboBox& FCombo;
    std::function<void()> FChangeHandler;
};

} // namespace dravik::app
