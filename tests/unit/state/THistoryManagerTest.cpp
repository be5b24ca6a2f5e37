/*
 * Tests THistoryManager through Editor, a harness that keeps the shown state and prev, the last
 * settled one. A change records prev before moving it on. An undo hands prev to the history so a
 * redo can bring it back, and settle makes prev follow what an undo or redo showed. The tests walk
 * undo and redo to both ends, drop the redo branch with a new change, clear the list for another
 * photograph, and check that nested Lock calls refuse records until the matching Unlock.
 */
#include <gtest/gtest.h>

#include "state/THistoryManager.h"

using namespace dravik::state;

namespace {

// Only Brightness differs, so list() and shown() can name each state by its number.
TEditorParamState S(int n)
{
    TEditorParamState s;
    s.Brightness = n;
    return s;
}

// Drives the manager the way the edit document does: a change records the state shown before it
// and then makes the new state the shown one; an undo or redo shows the state handed back,
// without a record.
struct Editor {
    THistoryManager history;
    TEditorParamState editor, prev;
    int shows = 0; // states the history handed back

    void load(int n)
    {
        history.Clear();
        editor = prev = S(n);
    }
    void change(int n)
    {
        editor = S(n);
        // The record is the state from before the change: load(0), change(1), change(2) leave the
        // records {0, 1} with Index 2.
        history.AddRecord(prev);
        prev = editor;
    }
    void show(const std::optional<TEditorParamState>& s)
    {
        if (s) {
            editor = *s;
            ++shows;
        }
    }
    // Undo gets prev, the shown state, and keeps it for a redo: the first undo after {0, 1} grows
    // the list to {0, 1, 2}.
    void undo() { show(history.Undo(prev)); }
    void redo() { show(history.Redo()); }
    // Without this, prev would still hold the state from before the undo, and the next change or
    // undo would hand that state to the history.
    void settle() { prev = editor; }
    int shown() const { return editor.Brightness; }
    std::vector<int> list() const
    {
        std::vector<int> v;
        for (int i = 0; i < history.Count(); ++i)
            v.push_back(history.Record(i)->Data.Brightness);
        return v;
    }
};

} // namespace

TEST(THistoryManager, UndoRedoWalk)
{
    Editor e;
    e.load(0);
    e.change(1);
    e.change(2);
    EXPECT_EQ(e.list(), (std::vector<int> {0, 1}));
    EXPECT_EQ(e.history.Index(), 2);
    EXPECT_TRUE(e.history.UndoActive());
    EXPECT_FALSE(e.history.RedoActive());

    e.undo();
    e.settle();
    EXPECT_EQ(e.list(), (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(e.shown(), 1);
    EXPECT_EQ(e.history.Index(), 1);
    EXPECT_TRUE(e.history.UndoActive());
    EXPECT_TRUE(e.history.RedoActive());

    e.undo();
    e.settle();
    EXPECT_EQ(e.shown(), 0);
    EXPECT_EQ(e.history.Index(), 0);
    EXPECT_FALSE(e.history.UndoActive());
    EXPECT_TRUE(e.history.RedoActive());

    e.undo(); // nothing older
    EXPECT_EQ(e.shown(), 0);
    EXPECT_EQ(e.history.Index(), 0);

    e.redo();
    EXPECT_EQ(e.shown(), 1);
    e.redo();
    EXPECT_EQ(e.shown(), 2);
    EXPECT_FALSE(e.history.RedoActive());
    e.redo();
    EXPECT_EQ(e.shown(), 2);
    EXPECT_EQ(e.list(), (std::vector<int> {0, 1, 2})); // replaying records nothing
    // Two undos and two redos returned a state; the undo at index 0 and the third redo returned
    // none.
    EXPECT_EQ(e.shows, 4);
}

TEST(THistoryManager, ChangeAfterUndoDropsTheRedoBranch)
{
    Editor e;
    e.load(0);
    e.change(1);
    e.change(2);
    e.undo();
    e.settle(); // shows S1
    // Recording S1 at index 1 replaces the record of S2 that the undo kept, so the list is back to
    // {0, 1}.
    e.change(3);
    EXPECT_EQ(e.list(), (std::vector<int> {0, 1}));
    EXPECT_EQ(e.history.Index(), 2);
    EXPECT_FALSE(e.history.RedoActive());
    EXPECT_FALSE(e.history.IsLastRedoFound());
    e.undo();
    EXPECT_EQ(e.shown(), 1);
    e.redo();
    EXPECT_EQ(e.shown(), 3); // S2 is gone for good
}

TEST(THistoryManager, UndoOnEmptyListAndClear)
{
    Editor e;
    e.load(5);
    e.undo();
    EXPECT_EQ(e.list(), (std::vector<int> {5}));
    EXPECT_EQ(e.shown(), 5);
    EXPECT_EQ(e.shows, 0);
    EXPECT_FALSE(e.history.UndoActive());
    EXPECT_FALSE(e.history.RedoActive());

    e.change(6);
    e.change(7);
    e.load(9); // another photograph
    EXPECT_EQ(e.history.Count(), 0);
    EXPECT_FALSE(e.history.UndoActive());
    EXPECT_FALSE(e.history.RedoActive());
    // An index past the end gives nullptr.
    EXPECT_EQ(e.history.Record(0), nullptr);
    e.change(10);
    EXPECT_EQ(e.list(), (std::vector<int> {9}));
    EXPECT_EQ(e.history.Index(), 1);
}

TEST(THistoryManager, LockRefusesSnapshots)
{
    Editor e;
    e.load(0);
    e.history.Lock();
    e.history.Lock();
    // The two Lock calls need two Unlock calls: change(1) and change(2) still move prev but add no
    // record.
    e.change(1);
    e.history.Unlock();
    e.change(2);
    EXPECT_EQ(e.history.Count(), 0);
    e.history.Unlock();
    e.history.Unlock(); // never below 0
    e.change(3);
    // change(3) records prev, which change(2) left at 2 even though its own record was refused.
    EXPECT_EQ(e.list(), (std::vector<int> {2}));
    e.history.Lock();
    e.history.Unlock();
    e.change(4);
    EXPECT_EQ(e.list(), (std::vector<int> {2, 3}));
}
