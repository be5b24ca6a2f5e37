#pragma once

#include <deque>
#include <vector>

#include <QString>
#include <QStringList>

#include "state/StateHost.h"

namespace dravik::state::test {

// A preset combo box that remembers its items and how often its change handler ran.
class FakeComboBox : public PresetComboBox {
public:
    explicit FakeComboBox(const UpdateFlags& f) : flags(f) { }
    void clear() override
    {
        items.clear();
        index = -1;
    }
    void addItem(const QString& text) override { items << text; }
    int currentIndex() const override { return index; }
    void setCurrentIndex(int i) override { index = (i >= 0 && i < items.size()) ? i : -1; }
    QString currentText() const override { return index >= 0 ? items[index] : QString(); }
    void runChangeHandler() override
    {
        handlerRuns.push_back(index);
        flagsAtHandler.push_back(flags.FlagsNoUpd());
    }

    const UpdateFlags& flags;
    QStringList items;
    int index = -1;
    std::vector<int> handlerRuns;           // the selected index at each run
    std::vector<uint32_t> flagsAtHandler;  // the window's flags at each run
};

// The main window as the state classes see it: plain fields, scripted dialog answers, and a
// log of the calls that matter.
class FakeStateHost : public StateHost {
public:
    struct Message {
        QString text, caption;
        DialogIcon icon;
        DialogButtons buttons;
    };

    UpdateFlags& updateFlags() override { return flags; }
    TEditorParamState prevParamState() const override { return prev; }
    TEditorParamState editorStateFromForm() override { return editor; }
    void editorStateToForm(const TEditorParamState& s) override
    {
        editor = s;
        pastedWithFlags.push_back(flags.FlagsNoUpd());
    }
    TSaveParamState saveStateFromForm() override { return save; }
    void saveStateToForm(const TSaveParamState& s) override
    {
        save = s;
        ++savePastes;
    }
    PresetComboBox* presetComboBox(TParamsType type) override
    {
        return type == ptEditor ? &editorCombo : &saveCombo;
    }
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

    UpdateFlags flags;
    TEditorParamState prev, editor;
    TSaveParamState save;
    int savePastes = 0;
    std::vector<uint32_t> pastedWithFlags;
    FakeComboBox editorCombo {flags}, saveCombo {flags};
    std::deque<QString> names; // answers of the name dialog; a null QString cancels
    std::deque<DialogAnswer> answers;
    std::vector<Message> messages;
    int nameAsks = 0;
};

} // namespace dravik::state::test
