/*
 * Runs queued jobs on one thread. Post and CancelAll change the queue under FMutex and wake Run.
 * Run waits on FWake until a job waits or the thread's stop token fires. It then takes the front
 * job and gives it a fresh stop source, so a stop asked of an earlier job does not reach this one.
 */
#include "editor/JobWorker.h"

#include <algorithm>

#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace dravik::editor {

JobWorker::JobWorker(const char* ThreadName, bool Background)
    : FName(ThreadName)
    , FBackground(Background)
    , FThread([this](std::stop_token Stop) { Run(Stop); })
{
}

JobWorker::~JobWorker()
{
    // The running job is stopped and the queue cleared before the thread's stop wakes the wait, so
    // join does not wait on pending work.
    CancelAll();
    FThread.request_stop();
    FWake.notify_all();
    FThread.join();
}

void JobWorker::Post(int Kind, Job NewJob, bool StopRunning)
{
    {
        std::lock_guard lock(FMutex);
        if (StopRunning)
            FRunningStop.request_stop();
        // A replaced job keeps its old place in the queue.
        auto same = std::find_if(FWaiting.begin(), FWaiting.end(), [Kind](const Waiting& w) { return w.Kind == Kind; });
        if (same != FWaiting.end())
            same->Fn = std::move(NewJob);
        else
            FWaiting.push_back({Kind, std::move(NewJob)});
    }
    FWake.notify_one();
}

void JobWorker::CancelAll()
{
    std::lock_guard lock(FMutex);
    FWaiting.clear();
    FRunningStop.request_stop();
}

bool JobWorker::IsIdle() const
{
    std::lock_guard lock(FMutex);
    return !FRunning && FWaiting.empty();
}

bool JobWorker::HasWaiting() const
{
    std::lock_guard lock(FMutex);
    return !FWaiting.empty();
}

void JobWorker::Run(std::stop_token Stop)
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), FName);
    if (FBackground)
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19); // this thread only; a failure leaves it as it is
#endif
    for (;;) {
        Job job;
        std::stop_token token;
        {
            std::unique_lock lock(FMutex);
            FRunning = false;
            // Returns when stop is requested, even if jobs still wait.
            if (!FWake.wait(lock, Stop, [this] { return !FWaiting.empty(); }))
                return;
            job = std::move(FWaiting.front().Fn);
            FWaiting.erase(FWaiting.begin());
            // A new source per job makes an old stop request unable to cancel it.
            FRunningStop = std::stop_source();
            token = FRunningStop.get_token();
            FRunning = true;
        }
        try {
            job(token);
        } catch (...) {
            // A job reports its own failures; one that escapes must not end the worker.
        }
    }
}

} // namespace dravik::editor
