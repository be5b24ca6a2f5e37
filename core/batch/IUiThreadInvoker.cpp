#include "batch/IUiThreadInvoker.h"

#include <exception>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace dravik::batch {

void QtUiThreadInvoker::Run(const std::function<void()>& fn)
{
    if (!FUiObject || FUiObject->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    // An error of the function must not escape into the UI thread's event loop: it is carried
    // back and raised on the calling (worker) thread.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        FUiObject,
        [&fn, &error] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

bool QtUiThreadInvoker::IsUiThread() const
{
    return !FUiObject || FUiObject->thread() == QThread::currentThread();
}

void QtUiThreadInvoker::ProcessPending()
{
    // Only the queued hand-overs and other non-input events: no user action starts meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

} // namespace dravik::batch
