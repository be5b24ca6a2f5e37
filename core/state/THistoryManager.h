#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "state/THistoryRecord.h"

namespace dravik::state {

// Undo and redo as a list of whole editor-state values, oldest first. The manager never touches
// the editor: Undo and Redo hand back the state to show, and the caller shows it.
//
// HistoryIndex: after a new snapshot it is the number of records (the state shown is newer
// than every record); after an undo or redo it is the position of the record shown.
class THistoryManager {
public:
    // Records the state that was shown before a change (the editor's PrevParamState); refused
    // while locked. Drops every record from HistoryIndex on (the states that could have been redone).
    void AddRecord(const TEditorParamState& Shown);
    // The same with a given record.
    void AddRecord(std::unique_ptr<THistoryRecord> record);

    // The state to show one step back / forward; nullopt when there is none. Undo takes the state
    // shown now, which the first undo after a change records so that a redo can come back to it.
    std::optional<TEditorParamState> Undo(const TEditorParamState& Shown);
    std::optional<TEditorParamState> Redo();

    bool UndoActive() const { return !List.empty() && HistoryIndex >= 1; }
    bool RedoActive() const { return !List.empty() && HistoryIndex < int32_t(List.size()) - 1; }

    void Lock() { ++LockCounter; }
    void Unlock()
    {
        if (LockCounter > 0)
            --LockCounter;
    }
    void Clear();

    int32_t Count() const { return int32_t(List.size()); }
    // The record at 0..Count()-1, null elsewhere.
    const THistoryRecord* Record(int32_t index) const;
    int32_t Index() const { return HistoryIndex; }
    bool IsLastRedoFound() const { return LastRedoFound; }

private:
    std::vector<std::unique_ptr<THistoryRecord>> List;
    int32_t LockCounter = 0;
    int32_t HistoryIndex = 0;
    bool LastRedoFound = false;
};

} // namespace dravik::state
