/*
 * Wraps one BoundedDownload of "updates.txt" from the product page and passes its finished signal
 * straight on; start and abort only delegate to it.
 */
#include "service/THttpThread.h"

#include "service/BoundedDownload.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceText.h"

namespace dravik::app {

THttpThread::THttpThread(QObject* parent) : QObject(parent)
{
    FDownload = new BoundedDownload(service::ServiceAddresses::ProductPage(QStringLiteral("updates.txt")),
        {service::kMaxTextBytes, 10000, 0}, this);
    connect(FDownload, &BoundedDownload::finished, this, &THttpThread::finished);
}

void THttpThread::start()
{
    FDownload->start();
}

void THttpThread::abort()
{
    FDownload->abort();
}

} // namespace dravik::app
