#pragma once

#include <deque>
#include <vector>

#include <QString>
#include <QStringList>

#include "state/PresetViews.h"
#include "state/TEditorParamState.h"
#include "state/TSaveParamState.h"

namespace dravik::state::test {

// A preset combo box that remembers its items and how often its change handler ran.
class FakeComboBox : public PresetComboBox {
public:
    void clear() override
    {
        items.clear();
        index = -1;
    }
    void addItem(const QString& text) override { items << text; }
    int currentIndex() const override { return index; }
    void setCurrentIndex(int i) override { index = (i >= 0 && i < items.size()) ? i : -1; }
    QString currentText() const override { return index >= 0 ? items[index] : QString(); }
    void runChangeHandler() override { handlerRuns.push_back(index); }

    QStringList items;
    int index = -1;
    std::vector<int> handlerRuns; // the selected index at each run
};

// The window as a preset list sees it: its combo boxes, scripted dialog answers with a log of
// the questions, and the editor and save states it would hand over.
class FakePresetViews : public PresetDialogs {
public:
    struct Message {
        QString text, caption;
        DialogIcon icon;
        DialogButtons buttons;
    };

    bool askPresetName(QString& name) override
    {
        ++nameAsks;
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return !name.isNull();
    }
    DialogAnswer messageBox(const QString& text, const QString& caption, DialogIcon icon,
                            DialogButtons buttons) override
    {
        messages.push_back({text, caption, icon, buttons});
        if (answers.empty())
            return DialogAnswer::Cancel;
        const DialogAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    TEditorParamState editor;
    TSaveParamState save;
    FakeComboBox editorCombo, saveCombo;
    std::deque<QString> names; // answers of the name dialog; a null QString cancels
    std::deque<DialogAnswer> answers;
    std::vector<Message> messages;
    int nameAsks = 0;
};

} // namespace dravik::state::test
