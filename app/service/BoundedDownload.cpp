/*
 * Downloads one HTTP answer into memory within limits on size, total time and redirects. start()
 * checks the first address, creates the network manager and calls get() to send the request. The
 * reply's metaDataChanged, readyRead and finished signals drive onMetaData, onReadyRead and
 * onFinished. These either follow a redirect with a new get() or end the download through
 * succeed() or fail(). Every end passes through finish(): it sets FDone so later signals and the
 * timer are ignored, drops the reply and queues finished(). abort() also sets FAborted, which
 * silences a finished() that is already queued.
 */
#include "service/BoundedDownload.h"

#include <utility>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "service/ServiceAddresses.h"

namespace dravik::app {

namespace {

// The port assumed when the address names none: 80 for http, 443 for every other scheme.
int defaultPort(const QUrl& url)
{
    return url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 ? 80 : 443;
}

bool sameSite(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace

BoundedDownload::BoundedDownload(const QUrl& Url, const Limits& Bounds, QObject* parent)
    : QObject(parent), FFirstUrl(Url), FLimits(Bounds)
{
    // One single-shot timer covers the whole download; get() never restarts it, so all redirects
    // share one TimeoutMs budget.
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { fail(QStringLiteral("Timed out")); });
}

BoundedDownload::~BoundedDownload()
{
    // FAborted set here makes a finished() that is queued but not yet delivered do nothing.
    abort();
}

void BoundedDownload::start()
{
    // A second call does nothing, even after the download has ended.
    if (FStarted)
        return;
    FStarted = true;
    // A refused first address never reaches the network; finished() still arrives later, through
    // finish()'s queued call.
    if (!FFirstUrl.isValid() || !service::ServiceAddresses::SchemeAllowed(FFirstUrl)) {
        fail(QStringLiteral("Address refused: ") + FFirstUrl.toDisplayString());
        return;
    }
    FNetwork = new QNetworkAccessManager(this);
    // Redirects are followed by hand so that onFinished can check each target before requesting
    // it.
    FNetwork->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    FTimer.start(FLimits.TimeoutMs);
    get(FFirstUrl);
}

void BoundedDownload::get(const QUrl& Url)
{
    QNetworkRequest request(Url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cache is read or written, so every request goes to the network.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // No compressed answers: the size bound then holds for the bytes on the wire and for what
    // Qt would otherwise inflate in memory before we see it.
    request.setRawHeader("Accept-Encoding", "identity");
    // The body starts empty for each request, so nothing from an earlier hop is carried into it.
    FBody.clear();
    FReply = FNetwork->get(request);
    // Qt buffers at most MaxBytes + 1 unread bytes, so one byte over the limit is enough to detect
    // an oversized answer. The + 1 also keeps a bound when MaxBytes is 0, because a buffer size of
    // 0 means unlimited to Qt.
    FReply->setReadBufferSize(FLimits.MaxBytes + 1);
    connect(FReply, &QNetworkReply::metaDataChanged, this, &BoundedDownload::onMetaData);
    connect(FReply, &QNetworkReply::readyRead, this, &BoundedDownload::onReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &BoundedDownload::onFinished);
}

void BoundedDownload::onMetaData()
{
    if (FDone || !FReply)
        return;
    // This rejects an answer by its declared length before any body arrives; without the header,
    // only the check in onReadyRead applies.
    const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > FLimits.MaxBytes)
        fail(QStringLiteral("Answer too large"));
}

void BoundedDownload::onReadyRead()
{
    if (FDone || !FReply)
        return;
    // Bodies of redirects and error statuses are drained and discarded, so they never count
    // against MaxBytes.
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        FReply->readAll(); // a redirect's or an error page's body is not wanted
        return;
    }
    // Reads only up to MaxBytes + 1 in total: with MaxBytes 100 and 95 bytes held, at most 6 are
    // read, and reaching 101 fails the download.
    FBody += FReply->read(FLimits.MaxBytes + 1 - FBody.size());
    if (FBody.size() > FLimits.MaxBytes)
        fail(QStringLiteral("Answer too large"));
}

void BoundedDownload::onFinished()
{
    if (FDone || !FReply)
        return;
    // Takes any bytes still unread before deciding, because this last read can itself fail the
    // download.
    onReadyRead();
    if (FDone)
        return;
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        const QUrl location = FReply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QUrl target = FReply->url().resolved(location);
        if (location.isEmpty()) {
            fail(QStringLiteral("Redirect without a target"));
        } else if (++FRedirects > FLimits.MaxRedirects) {
            fail(QStringLiteral("Too many redirects"));
        } else if (!sameSite(target, FFirstUrl) || !service::ServiceAddresses::SchemeAllowed(target)) {
            fail(QStringLiteral("Redirect to another site refused: ") + target.toDisplayString());
        } else {
            // The old reply is dropped first because get() overwrites FReply.
            dropReply();
            get(target);
        }
        return;
    }
    if (FReply->error() != QNetworkReply::NoError) {
        fail(FReply->errorString());
        return;
    }
    if (status != 200) {
        // For example, a 204 answer ends with "HTTP status 204".
        fail(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    succeed();
}

void BoundedDownload::succeed()
{
    // The body is moved out, leaving FBody empty.
    const QByteArray body = std::exchange(FBody, QByteArray());
    finish(body, QString());
}

void BoundedDownload::fail(const QString& Error)
{
    // An empty text is replaced, so an empty Error always means success to the receiver.
    finish(QByteArray(), Error.isEmpty() ? QStringLiteral("Download failed") : Error);
}

void BoundedDownload::finish(const QByteArray& Body, const QString& Error)
{
    // The first end wins; a later timeout or reply signal changes nothing.
    if (FDone)
        return;
    FDone = true;
    FTimer.stop();
    dropReply();
    FBody.clear();
    // Queued so that finished() never runs inside start() or a reply's signal handler. Body and
    // Error are captured by value, and because this object is the context, Qt drops the call if
    // the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, Body, Error] {
            if (!FAborted)
                emit finished(Body, Error);
        },
        Qt::QueuedConnection);
}

void BoundedDownload::abort()
{
    FAborted = true;
    FDone = true;
    FTimer.stop();
    dropReply();
}

void BoundedDownload::dropReply()
{
    if (!FReply)
        return;
    // FReply is cleared and the reply disconnected before abort(), so the reply's own finished
    // signal cannot reach onFinished. deleteLater() is used because this may run inside one of
    // that reply's signals.
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

} // namespace dravik::app
