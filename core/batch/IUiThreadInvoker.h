#pragma once

#include <functional>

class QObject;

namespace dravik::batch {

// How a worker thread reaches the thread that owns the user interface: Run executes the
// function there and returns once it has run (a synchronous hand-over). The worker waits
// meanwhile, so the function may read the worker's fields.
class IUiThreadInvoker {
public:
    virtual ~IUiThreadInvoker() = default;
    virtual void Run(const std::function<void()>& fn) = 0;
    // True on the thread Run hands the functions to.
    virtual bool IsUiThread() const = 0;
    // Runs the hand-overs waiting on the UI thread (called there while it waits for a worker,
    // so a worker that hands something over meanwhile is not left waiting forever).
    virtual void ProcessPending() = 0;
};

// Runs the function on the thread of a QObject that lives on the UI thread, through its event
// loop (a blocking queued call). Called from that thread itself it runs the function directly.
class QtUiThreadInvoker : public IUiThreadInvoker {
public:
    explicit QtUiThreadInvoker(QObject* uiObject) : FUiObject(uiObject) {}
    void Run(const std::function<void()>& fn) override;
    bool IsUiThread() const override;
    void ProcessPending() override;

private:
    QObject* FUiObject;
};

} // namespace dravik::batch
