#pragma once

#include "state/TEditorParamState.h"

namespace dravik::state {

class StateHost;

// One undo snapshot: the editor parameters at the time it was taken.
class THistoryRecord {
public:
    THistoryRecord() = default;
    explicit THistoryRecord(const TEditorParamState& data) : Data(data) { }

    // Copies the window's PrevParamState into Data.
    void FillFromForm(const StateHost& host);
    // Marks the coming change as one from the history (flag 8, adding) and puts Data into the
    // editor's controls.
    void PasteToForm(StateHost& host) const;

    TEditorParamState Data;
};

} // namespace dravik::state
