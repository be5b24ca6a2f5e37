/*
 * Tests UpdateFlags by replaying short scripts of set, clear and restore calls on a fresh object,
 * then comparing the live flags and the one-level backup with expected values. The set, clear and
 * restore helpers build Op values, and run passes each one in order to the matching UpdateFlags
 * method. The cases cover freezing and forced calls, adding versus replacing, and what restore
 * does with the backup. A separate table checks that IsFlagsSet answers true only when every
 * queried bit is present.
 */
#include <cstdint>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "state/UpdateFlags.h"

using dravik::state::UpdateFlags;
namespace st = dravik::state;

namespace {

// One call on the flags; a sequence of them is a case.
struct Op {
    // Kind picks the UpdateFlags method that run calls; value, force and add become that method's
    // arguments where it takes them.
    enum Kind { Set, Clear, Restore } kind;
    uint32_t value = 0;
    bool force = false;
    bool add = false;
};

// The defaults make set an unforced replace; add true asks SetFlags to combine with the current
// bits instead.
Op set(uint32_t v, bool force = false, bool add = false) { return {Op::Set, v, force, add}; }
Op clear(uint32_t v, bool force = false) { return {Op::Clear, v, force, false}; }
// Restore takes no value, so value stays 0 and only force matters.
Op restore(bool force = false) { return {Op::Restore, 0, force, false}; }

void run(UpdateFlags& f, std::initializer_list<Op> ops)
{
    // Ops run in list order, and each sees the state the previous one left, so freezing first and
    // then calling unforced changes the outcome.
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::Set: f.SetFlags(op.value, op.force, op.add); break;
        case Op::Clear: f.ClearFlag(op.value, op.force); break;
        case Op::Restore: f.RestoreFlags(op.force); break;
        }
    }
}

} // namespace

TEST(UpdateFlags, StartsCleared)
{
    UpdateFlags f;
    EXPECT_EQ(f.FlagsNoUpd(), 0u);
    EXPECT_EQ(f.FlagsNoUpdBackup(), 0u);
    EXPECT_FALSE(f.IsFrozen());
}

// Each case lists its ops, the expected flags and the expected backup. For example, set(8)
// followed by an add of 2 gives 8 | 2 = 10, with the prior 8 kept as the backup.
TEST(UpdateFlags, SequencesOfOperations)
{
    struct Case {
        std::string name;
        std::initializer_list<Op> ops;
        uint32_t flags, backup;
    };
    const Case cases[] = {
        // Freezing: only a forced call changes frozen flags.
        {"frozen flags ignore an unforced replace", {set(0x4000FFFF, true), set(0)}, 0x4000FFFF, 0},
        {"a forced replace thaws them", {set(0x4000FFFF, true), set(0, true)}, 0, 0x4000FFFF},
        {"frozen flags ignore an unforced add", {set(0x4000FFFF, true), set(0x20000000, false, true)},
         0x4000FFFF, 0},
        {"frozen flags ignore an unforced clear", {set(0x4000FFFF, true), clear(0xF)}, 0x4000FFFF, 0},
        {"a forced clear works on frozen flags and keeps the backup",
         {set(8), set(0x4000FFFF, true), clear(0xF, true)}, 0x4000FFF0, 8},
        {"clearing the frozen bit needs force", {set(0x4000FFFF, true), clear(st::ufFrozen)}, 0x4000FFFF, 0},
        {"a forced clear of the frozen bit thaws",
         {set(0x4000FFFF, true), clear(st::ufFrozen, true), set(2, false, true)}, 0xFFFF, 0xFFFF},
        // Add, restore and the one-level backup.
        {"add on 8 gives 10 with backup 8", {set(8), set(2, false, true)}, 10, 8},
        {"restore gives 8 and empties the backup", {set(8), set(2, false, true), restore()}, 8, 0},
        {"a second set overwrites the backup", {set(1), set(2, false, true), set(4, false, true), restore()},
         3, 0},
        {"a second restore empties the flags", {set(1), set(2, false, true), restore(), restore()}, 0, 0},
        {"replace without add drops the old bits", {set(0xFFFF), set(0x20000000)}, 0x20000000, 0xFFFF},
        {"clear leaves the backup alone", {set(1), set(6, false, true), clear(2)}, 5, 1},
        {"clear of unset bits changes nothing", {set(5), clear(0x20000000)}, 5, 0},
        // A restore pairs with its set: restoring into a freeze is fine, out of one only when forced.
        {"a restore may return to frozen flags",
         {set(0x4000FFFF, true), set(0x2000FFFF, true), restore()}, 0x4000FFFF, 0},
        {"a restore after a set skipped by the freeze keeps the freeze",
         {set(0x4000FFFF, true), set(0x20000000, false, true), restore()}, 0x4000FFFF, 0},
        {"a forced restore thaws", {set(0x4000FFFF, true), restore(true)}, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new object, so no freeze or backup carries over from the case before.
        UpdateFlags f;
        run(f, c.ops);
        // Streaming the name makes a failed expectation report which case broke.
        EXPECT_EQ(f.FlagsNoUpd(), c.flags) << c.name;
        EXPECT_EQ(f.FlagsNoUpdBackup(), c.backup) << c.name;
    }
}

TEST(UpdateFlags, IsFlagsSetNeedsEveryBit)
{
    struct Case { uint32_t flags, query; bool set; };
    const Case cases[] = {
        {0xFFFF, st::ufLinking, false},
        {0xFFFF, st::ufNoImageRebuild | st::ufNoHistory, true},
        {0xFFFF, st::ufAllUpdates, true},
        {0x000F, st::ufAllUpdates, false},
        {0x2000FFFF, st::ufLinking, true},
        {0x2000FFFF, st::ufLinking | st::ufFrozen, false},
        {0, 0, true}, // no bit asked, none missing
        {0, st::ufNoImageRebuild, false},
    };
    for (const Case& c : cases) {
        UpdateFlags f;
        // Forcing lets every row start with exactly c.flags, including rows that contain the
        // frozen bit.
        f.SetFlags(c.flags, true);
        // The message prints flags and query in hex, so the failing bits can be read directly.
        EXPECT_EQ(f.IsFlagsSet(c.query), c.set) << std::hex << c.flags << " / " << c.query;
    }
}
