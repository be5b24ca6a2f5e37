#pragma once

#include <QObject>

#include "imaging/TFloatRect.h"
#include "imaging/TLevelsParams.h"
#include "raw/TRAWParameters.h"
#include "state/EditorParamTable.h"
#include "state/THistoryManager.h"
#include "state/TEditorParamState.h"

namespace dravik::editor {

// The edit state of the photograph in the editor, as one value with its undo history. Widgets
// are views of it: a control writes one value in (setValue and the setters beside it), the
// document says what changed and at which stage (edited for a user's edit, changed for every
// change), and every view shows state() again. Nothing here knows a widget.
//
// The state is kept as the editor shows it: no unset fields (setState resolves them against the
// file's own parameters given to setBase). The manual white balance keeps its positions while
// another white balance is chosen, as the controls did; state() carries them only for the manual
// white balance.
//
// The committed state (PrevParamState) is the one the last pipeline run took: commit() makes the
// current state committed and records the previous one in the history when they differ.
class EditDocument : public QObject {
    Q_OBJECT
public:
    explicit EditDocument(QObject* parent = nullptr);

    const state::TEditorParamState& state() const { return FState; }
    int32_t value(state::EditorValue Value) const;
    // The manual white balance positions, also while another white balance is chosen.
    const raw::TCChannelCorr& manualWhiteBalance() const { return FManualMul; }
    // The file's own parameters: the values unset fields stand for.
    const raw::TRAWParameters& base() const { return FBase; }
    void setBase(const raw::TRAWParameters& Base) { FBase = Base; }

    // A user's edits: the value held to its range; edited and changed follow when it changes
    // anything. A white balance channel moved while the white balance is not manual is only
    // remembered.
    void setValue(state::EditorValue Value, int32_t v);
    void setWhiteBalance(raw::TWhiteBalance Mode);
    void setLevels(const imaging::TLevelsParams& Levels);

    // Program changes (a preset, the history, a load, a turn, the crop dialog): changed only.
    // ManualPositions, when given, become the manual white balance positions whatever the
    // state's white balance.
    void setState(const state::TEditorParamState& State, const raw::TCChannelCorr* ManualPositions = nullptr);

    // The history.
    const state::TEditorParamState& committed() const { return FCommitted; }
    // True when the state differs from the committed one in a field the history keeps; the
    // committed one is then recorded (unless Record is false). Either way the current state
    // becomes the committed one.
    bool commit(bool Record = true);
    // A new photograph: state and committed state, no history.
    void load(const state::TEditorParamState& State);
    // One step back or forward: the state shown becomes the recorded one, committed without a
    // record. False when there is nothing to go to.
    bool undo();
    bool redo();
    state::THistoryManager& history() { return FHistory; }
    const state::THistoryManager& history() const { return FHistory; }

signals:
    // Every change of the state, with the first stage it touches (views refresh on it).
    void changed(dravik::state::EditorStage Stage);
    // A user's edit (after changed): what the controller recomputes after its delay.
    void edited(dravik::state::EditorStage Stage);

private:
    state::EditorStage assign(const state::TEditorParamState& State, const raw::TCChannelCorr* ManualPositions = nullptr);
    void userEdit(const state::TEditorParamState& Next);

    raw::TRAWParameters FBase;
    state::TEditorParamState FState;
    state::TEditorParamState FCommitted;
    raw::TCChannelCorr FManualMul;
    state::THistoryManager FHistory;
};

} // namespace dravik::editor

Q_DECLARE_METATYPE(dravik::state::EditorStage)
