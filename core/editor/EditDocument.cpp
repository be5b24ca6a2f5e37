/*
 * Implements the edit document. Each user setter builds the next state from FState and passes it
 * to userEdit, which hands it to assign. assign stores the state, works out the stage from the old
 * state and the new one, and emits changed. userEdit then emits edited only when the state itself
 * changed. Program changes go through setState, which fills unset fields from FBase first. commit,
 * load, undo and redo all keep FCommitted in step, and only commit adds a record to the history.
 */
#include "editor/EditDocument.h"

#include "state/EditorStateForms.h"

namespace dravik::editor {

using state::EditorStage;
using state::EditorValue;

namespace {

bool isWhiteBalance(EditorValue v)
{
    return v == EditorValue::WBRed || v == EditorValue::WBGreen || v == EditorValue::WBBlue;
}

// Any value other than WBRed or WBGreen maps to B, so callers test isWhiteBalance first.
int32_t& channel(raw::TCChannelCorr& c, EditorValue v)
{
    return v == EditorValue::WBRed ? c.R : v == EditorValue::WBGreen ? c.G : c.B;
}

int32_t channel(const raw::TCChannelCorr& c, EditorValue v)
{
    return v == EditorValue::WBRed ? c.R : v == EditorValue::WBGreen ? c.G : c.B;
}

} // namespace

EditDocument::EditDocument(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<state::EditorStage>();
    // The editor starts with the quick preview and the levels' defaults.
    FState.HalfSize = true;
    FState.Levels = imaging::TLevelsParams {};
    FCommitted = FState;
}

int32_t EditDocument::value(EditorValue Value) const
{
    // The white balance channels are read from FManualMul, so their positions show while another
    // white balance is chosen.
    if (isWhiteBalance(Value))
        return channel(FManualMul, Value);
    return state::FieldOf(state::EditorParamOf(Value), FState);
}

EditorStage EditDocument::assign(const state::TEditorParamState& State, const raw::TCChannelCorr* ManualPositions)
{
    state::TEditorParamState next = State;
    const raw::TCChannelCorr manualBefore = FManualMul;
    // Given positions are applied first. A manual state's own multipliers then override them, and
    // any other state has its multipliers cleared, so state() carries them only for the manual
    // white balance.
    if (ManualPositions)
        FManualMul = *ManualPositions;
    if (next.WhiteBalance == raw::wbManual)
        FManualMul = next.WhiteBalanceManualMul;
    else
        next.WhiteBalanceManualMul = {};
    const EditorStage stage = state::ChangedStage(FState, next);
    // A change of the manual positions alone still emits changed, though the state is equal.
    const bool any = !(FState == next) || !(manualBefore == FManualMul);
    FState = next;
    if (any)
        emit changed(stage);
    return any ? stage : EditorStage::None;
}

void EditDocument::userEdit(const state::TEditorParamState& Next)
{
    const state::TEditorParamState before = FState;
    const EditorStage stage = assign(Next);
    // Comparing the state alone means that moving only the positions emits changed but not edited.
    if (!(before == FState))
        emit edited(stage);
}

void EditDocument::setValue(EditorValue Value, int32_t v)
{
    v = state::ClampEditorValue(Value, v);
    state::TEditorParamState next = FState;
    if (isWhiteBalance(Value)) {
        const raw::TCChannelCorr before = FManualMul;
        channel(FManualMul, Value) = v;
        // With another white balance chosen, the channel is remembered and views are told with
        // stage None, but nothing redevelops.
        if (FState.WhiteBalance != raw::wbManual) {
            if (!(before == FManualMul))
                emit changed(EditorStage::None); // the positions show; the picture stays
            return;
        }
        next.WhiteBalanceManualMul = FManualMul;
    } else {
        state::FieldOf(state::EditorParamOf(Value), next) = v;
        // With no exposure shift, the flag is stored through assign without edited, so no
        // redevelopment is asked for.
        if (Value == EditorValue::ExposurePreserveHls && FState.ExposureShift == 0) {
            assign(next); // kept, but it acts only with an exposure shift
            return;
        }
    }
    userEdit(next);
}

void EditDocument::setWhiteBalance(raw::TWhiteBalance Mode)
{
    state::TEditorParamState next = FState;
    next.WhiteBalance = Mode;
    // Switching to manual brings back the remembered positions.
    next.WhiteBalanceManualMul = Mode == raw::wbManual ? FManualMul : raw::TCChannelCorr {};
    userEdit(next);
}

void EditDocument::setLevels(const imaging::TLevelsParams& Levels)
{
    state::TEditorParamState next = FState;
    next.Levels = Levels;
    userEdit(next);
}

void EditDocument::setState(const state::TEditorParamState& State, const raw::TCChannelCorr* ManualPositions)
{
    // Like the controls, the manual positions stay when the state has another white balance.
    assign(state::ResolveEditorState(State, FBase), ManualPositions);
}

bool EditDocument::commit(bool Record)
{
    // EditorStatesDiffer compares only the fields the history keeps, but FCommitted takes the
    // whole state either way.
    const bool differs = state::EditorStatesDiffer(FCommitted, FState);
    if (differs && Record)
        FHistory.AddRecord(FCommitted);
    FCommitted = FState;
    return differs;
}

void EditDocument::load(const state::TEditorParamState& State)
{
    setState(State);
    FCommitted = FState;
    // The history is cleared after the state is set, so nothing from the previous photograph can
    // be undone.
    FHistory.Clear();
}

bool EditDocument::undo()
{
    // The history gets the current committed state, and its answer is taken as committed without a
    // record.
    const std::optional<state::TEditorParamState> s = FHistory.Undo(FCommitted);
    if (!s)
        return false;
    setState(*s);
    FCommitted = FState;
    return true;
}

bool EditDocument::redo()
{
    const std::optional<state::TEditorParamState> s = FHistory.Redo();
    if (!s)
        return false;
    setState(*s);
    FCommitted = FState;
    return true;
}

} // namespace dravik::editor
