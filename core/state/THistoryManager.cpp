/*
 * Keeps the undo list and moves HistoryIndex through it, adding the shown state as a record on the
 * first undo after a change.
 */
#include "state/THistoryManager.h"

namespace dravik::state {

void THistoryManager::AddRecord(const TEditorParamState& Shown)
{
    AddRecord(std::make_unique<THistoryRecord>(Shown));
}

void THistoryManager::AddRecord(std::unique_ptr<THistoryRecord> record)
{
    if (LockCounter > 0 || !record)
        return;
    if (HistoryIndex >= 0 && HistoryIndex < int32_t(List.size()))
        List.erase(List.begin() + HistoryIndex, List.end());
    LastRedoFound = false;
    List.push_back(std::move(record));
    HistoryIndex = int32_t(List.size());
}

std::optional<TEditorParamState> THistoryManager::Undo(const TEditorParamState& Shown)
{
    if (!LastRedoFound) {
        // The shown state becomes a record so that a redo can come back to it.
        AddRecord(Shown);
        // Moves the index back from past the end to the record just added: three records at index
        // 3 become four records at index 3.
        --HistoryIndex;
        LastRedoFound = true;
    }
    if (const THistoryRecord* r = Record(HistoryIndex - 1)) {
        --HistoryIndex;
        return r->Data;
    }
    return std::nullopt;
}

std::optional<TEditorParamState> THistoryManager::Redo()
{
    if (const THistoryRecord* r = Record(HistoryIndex + 1)) {
        ++HistoryIndex;
        return r->Data;
    }
    return std::nullopt;
}

void THistoryManager::Clear()
{
    List.clear();
    LastRedoFound = false;
    HistoryIndex = 0;
}

const THistoryRecord* THistoryManager::Record(int32_t index) const
{
    if (index < 0 || index >= int32_t(List.size()))
        return nullptr;
    return List[size_t(index)].get();
}

} // namespace dravik::state
