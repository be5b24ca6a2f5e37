#include <gtest/gtest.h>

#include "FakeStateHost.h"
#include "state/THistoryManager.h"

using namespace dravik::state;
using dravik::state::test::FakeStateHost;

namespace {

TEditorParamState S(int n)
{
    TEditorParamState s;
    s.Brightness = n;
    return s;
}

// Drives the manager the way the editor controller does: a change records PrevParamState and
// then makes the new state the previous one; after an undo or redo the pasted state becomes
// the previous one without a record.
struct Editor {
    FakeStateHost host;
    THistoryManager history {host};

    void load(int n)
    {
        history.Clear();
        host.editor = host.prev = S(n);
    }
    void change(int n)
    {
        host.editor = S(n);
        history.AddRecord();
        host.prev = host.editor;
    }
    void settle() { host.prev = host.editor; }
    int shown() const { return host.editor.Brightness; }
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

    e.history.Undo();
    e.settle();
    EXPECT_EQ(e.list(), (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(e.shown(), 1);
    EXPECT_EQ(e.history.Index(), 1);
    EXPECT_TRUE(e.history.UndoActive());
    EXPECT_TRUE(e.history.RedoActive());

    e.history.Undo();
    e.settle();
    EXPECT_EQ(e.shown(), 0);
    EXPECT_EQ(e.history.Index(), 0);
    EXPECT_FALSE(e.history.UndoActive());
    EXPECT_TRUE(e.history.RedoActive());

    e.history.Undo(); // nothing older
    EXPECT_EQ(e.shown(), 0);
    EXPECT_EQ(e.history.Index(), 0);

    e.history.Redo();
    EXPECT_EQ(e.shown(), 1);
    e.history.Redo();
    EXPECT_EQ(e.shown(), 2);
    EXPECT_FALSE(e.history.RedoActive());
    e.history.Redo();
    EXPECT_EQ(e.shown(), 2);
    EXPECT_EQ(e.list(), (std::vector<int> {0, 1, 2})); // replaying records nothing
    // Every paste is announced with flag 8 before the controls change.
    for (uint32_t f : e.host.pastedWithFlags)
        EXPECT_TRUE(f & ufNoHistory);
}

TEST(THistoryManager, ChangeAfterUndoDropsTheRedoBranch)
{
    Editor e;
    e.load(0);
    e.change(1);
    e.change(2);
    e.history.Undo();
    e.settle(); // shows S1
    e.change(3);
    EXPECT_EQ(e.list(), (std::vector<int> {0, 1}));
    EXPECT_EQ(e.history.Index(), 2);
    EXPECT_FALSE(e.history.RedoActive());
    EXPECT_FALSE(e.history.IsLastRedoFound());
    e.history.Undo();
    EXPECT_EQ(e.shown(), 1);
    e.history.Redo();
    EXPECT_EQ(e.shown(), 3); // S2 is gone for good
}

TEST(THistoryManager, UndoOnEmptyListAndClear)
{
    Editor e;
    e.load(5);
    e.history.Undo();
    EXPECT_EQ(e.list(), (std::vector<int> {5}));
    EXPECT_EQ(e.shown(), 5);
    EXPECT_TRUE(e.host.pastedWithFlags.empty());
    EXPECT_FALSE(e.history.UndoActive());
    EXPECT_FALSE(e.history.RedoActive());

    e.change(6);
    e.change(7);
    e.load(9); // another photograph
    EXPECT_EQ(e.history.Count(), 0);
    EXPECT_FALSE(e.history.UndoActive());
    EXPECT_FALSE(e.history.RedoActive());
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
    e.change(1);
    e.history.Unlock();
    e.change(2);
    EXPECT_EQ(e.history.Count(), 0);
    e.history.Unlock();
    e.history.Unlock(); // never below 0
    e.change(3);
    EXPECT_EQ(e.list(), (std::vector<int> {2}));
    e.history.Lock();
    e.history.Unlock();
    e.change(4);
    EXPECT_EQ(e.list(), (std::vector<int> {2, 3}));
}
