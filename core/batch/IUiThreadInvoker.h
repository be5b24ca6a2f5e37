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
};

// Runs the function on the thread of a QObject that lives on the UI thread, through its event
// loop (a blocking queued call). Called from that thread itself it runs the function directly.
class QtUiThreadInvoker : public IUiThreadInvoker {
public:
    explicit QtUiThreadInvoker(QObject* uiObject) : FUiObject(uiObject) {}
    void Run(const std::function<void()>& fn) override;

private:
    QObject* FUiObject;
};

} // namespace dravik::batch
