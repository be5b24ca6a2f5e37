/*
 * Checks that ScopedPixelThreads sets the thread count of pixel loops for its own thread only, and
 * only while it lives; that nested limits unwind in order; and that a limit above the core count
 * is held to the cores, while zero counts as one.
 */
#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "imaging/ParallelPixels.h"
#include "imaging/ThreadBudget.h"

using namespace dravik::imaging;

namespace {

// The threads a parallel pixel loop over many pixels runs on.
size_t threadsOfALoop()
{
    std::mutex m;
    std::set<std::thread::id> ids;
    // Each chunk records its thread id, so the result is the number of distinct threads that ran
    // the loop.
    parallelChunks(size_t(1) << 22, 1, [&](size_t, size_t) {
        std::lock_guard lock(m);
        ids.insert(std::this_thread::get_id());
    });
    return ids.size();
}

} // namespace

TEST(ThreadBudget, ALimitHoldsOnItsThreadWhileItLivesAndNeverExceedsTheCores)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(PixelLoopThreads(), cores);
    {
        ScopedPixelThreads one(1);
        EXPECT_EQ(PixelLoopThreads(), 1u);
        EXPECT_EQ(threadsOfALoop(), 1u);
        {
            ScopedPixelThreads many(1000);
            EXPECT_EQ(PixelLoopThreads(), cores);
        }
        EXPECT_EQ(PixelLoopThreads(), 1u);
        unsigned elsewhere = 0;
        std::thread([&] { elsewhere = PixelLoopThreads(); }).join();
        EXPECT_EQ(elsewhere, cores);
        ScopedPixelThreads zero(0);
        EXPECT_EQ(PixelLoopThreads(), 1u);
    }
    EXPECT_EQ(PixelLoopThreads(), cores);
}
