#pragma once

#include "state/TEditorParamState.h"

namespace dravik::state {

// One undo snapshot: the editor parameters at the time it was taken, as a value.
class THistoryRecord {
public:
    THistoryRecord() = default;
    explicit THistoryRecord(const TEditorParamState& data) : Data(data) { }

    TEditorParamState Data;
};

} // namespace dravik::state
