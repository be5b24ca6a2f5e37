#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "state/THistoryRecord.h"

namespace dravik::state {

class StateHost;

// Undo and redo as a list of whole editor-state snapshots, oldest first.
//
// HistoryIndex: after a new snapshot it is the number of records (the state shown is newer
// than every record); after an undo or redo it is the position of the record shown.
class THistoryManager {
public:
    explicit THistoryManager(StateHost& host) : FHost(host) { }

    // Records a snapshot of the window's PrevParamState; refused while locked. Drops every
    // record from HistoryIndex on (the states that could have been redone).
    void AddRecord();
    // The same with a given record instead of a fresh snapshot.
    void AddRecord(std::unique_ptr<THistoryRecord> record);

    void Undo();
    void Redo();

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
    StateHost& FHost;
    std::vector<std::unique_ptr<THistoryRecord>> List;
    int32_t LockCounter = 0;
    int32_t HistoryIndex = 0;
    bool LastRedoFound = false;
};

} // namespace dravik::state
