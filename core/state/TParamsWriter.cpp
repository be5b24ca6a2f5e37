/*
 * Queues settings stores and performs them one at a time on a single background thread. Post
 * either replaces a queued store for the same absolute path or appends a new one, then wakes the
 * thread. run takes stores from the front, drops the lock while FMemory writes, then reports the
 * result through FLanded. FMutex guards the queue and both flags, and FIdle lets Flush wait until
 * nothing is queued or being written.
 */
#include "state/TParamsWriter.h"

#include <algorithm>

#include <QFileInfo>

namespace dravik::state {

namespace {

std::mutex gHookMutex;
std::function<void(const QString&)> gWriteHook;

} // namespace

TParamsWriter::TParamsWriter(const QString& AppDataDir, Landed OnLanded)
    : FMemory(AppDataDir)
    , FLanded(std::move(OnLanded))
    , FThread([this] { run(); })
{
}

TParamsWriter::~TParamsWriter()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true; // the thread still empties the queue before it ends
    }
    FWake.notify_all();
    FThread.join();
}

void TParamsWriter::SetWriteHookForTests(std::function<void(const QString&)> Hook)
{
    std::lock_guard lock(gHookMutex);
    gWriteHook = std::move(Hook);
}

void TParamsWriter::Post(Store Next)
{
    {
        std::lock_guard lock(FMutex);
        // Paths are compared in absolute form, so two spellings of one photograph's path share one
        // queue slot, and the replaced store keeps its place in the order.
        const QString path = QFileInfo(Next.Path).absoluteFilePath();
        const auto waiting = std::find_if(FQueue.begin(), FQueue.end(),
            [&](const Store& s) { return QFileInfo(s.Path).absoluteFilePath() == path; });
        if (waiting != FQueue.end())
            *waiting = std::move(Next);
        else
            FQueue.push_back(std::move(Next));
    }
    FWake.notify_all();
}

void TParamsWriter::Flush()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FQueue.empty() && !FWriting; });
}

bool TParamsWriter::IsIdle()
{
    std::lock_guard lock(FMutex);
    return FQueue.empty() && !FWriting;
}

void TParamsWriter::run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
        if (FQueue.empty())
            return; // stopping, nothing left to store
        Store next = std::move(FQueue.front());
        FQueue.pop_front();
        // FWriting is set before the lock is dropped, so Flush and IsIdle cannot see an empty
        // queue while a popped store is still being written or reported.
        FWriting = true;
        lock.unlock();
        {
            // The hook is copied under its own mutex and called outside it, so a test may replace
            // it while a store runs.
            std::function<void(const QString&)> hook;
            {
                std::lock_guard hookLock(gHookMutex);
                hook = gWriteHook;
            }
            if (hook)
                hook(next.Path);
        }
        bool ok = false;
        try {
            ok = FMemory.SetParamsForFile(next.Path, next.State, next.PresetID);
        } catch (const std::exception&) {
            ok = false; // the memory keeps the previous settings
        }
        if (FLanded)
            FLanded(next, ok);
        lock.lock();
        FWriting = false;
        if (FQueue.empty())
            FIdle.notify_all();
    }
}

} // namespace dravik::state
