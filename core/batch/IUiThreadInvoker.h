#pragma once

#include <functional>

class QObject;

namespace dravik::batch {

// How a worker thread reaches the thread that owns the user interface: Post queues the function
// to run there and returns at once, so a worker never waits for the UI thread and the UI thread
// may block on a worker without a deadlock. Functions posted run in the order they were posted.
class IUiThreadInvoker {
public:
    virtual ~IUiThreadInvoker() = default;
    virtual void Post(std::function<void()> Fn) = 0;
};

// Posts to the event loop of the thread of a QObject (a queued call). The object outlives every
// batch that posts to it (a batch joins its workers when it is destroyed); functions still queued
// when the object is destroyed are dropped.
class QtUiThreadInvoker : public IUiThreadInvoker {
public:
    explicit QtUiThreadInvoker(QObject* UiObject) : FUiObject(UiObject) {}
    void Post(std::function<void()> Fn) override;

private:
    QObject* FUiObject;
};

} // namespace dravik::batch
