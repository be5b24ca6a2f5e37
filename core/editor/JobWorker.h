#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace dravik::editor {

// One worker thread running jobs one after the other. A job not yet started is replaced by a
// newer job of the same kind (only the latest request of a kind matters); the running job can be
// asked to stop through the stop token it gets. The destructor stops the running job, drops the
// waiting ones and joins the thread.
class JobWorker {
public:
    using Job = std::function<void(std::stop_token)>;

    // Background: the thread (and the threads it starts, LibRaw's OpenMP team among them) runs
    // at the lowest priority where the platform allows it, so it never slows the foreground.
    explicit JobWorker(const char* ThreadName, bool Background = false);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues Job in place of a waiting job of the same Kind. With StopRunning the job in
    // progress is asked to stop first (whatever its kind).
    void Post(int Kind, Job NewJob, bool StopRunning);
    // Asks the running job to stop and drops every waiting job.
    void CancelAll();
    // No job running or waiting.
    bool IsIdle() const;
    // A job waits for its turn (a running job may leave what a newer one redoes anyway).
    bool HasWaiting() const;

private:
    void Run(std::stop_token Stop);

    struct Waiting {
        int Kind;
        Job Fn;
    };
    mutable std::mutex FMutex;
    std::condition_variable_any FWake;
    std::vector<Waiting> FWaiting;
    std::stop_source FRunningStop;
    bool FRunning = false;
    const char* FName;
    bool FBackground;
    std::jthread FThread; // last: started after everything it uses
};

} // namespace dravik::editor
