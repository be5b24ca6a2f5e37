/*
 * Queues a function to run on the UI object's thread. When the object pointer is null, the
 * function is dropped.
 */
#include "batch/IUiThreadInvoker.h"

#include <QMetaObject>
#include <QObject>

namespace dravik::batch {

void QtUiThreadInvoker::Post(std::function<void()> Fn)
{
    if (FUiObject)
        QMetaObject::invokeMethod(FUiObject, std::move(Fn), Qt::QueuedConnection);
}

} // namespace dravik::batch
