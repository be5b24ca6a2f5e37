/*
 * Chains two downloads from the company site: the news text first, then the picture, which starts
 * only after the text arrived with at least 2 bytes. finished comes either from textDone, with
 * both buffers empty, or from pictureDone, with the kept text. Error strings are ignored; only
 * each body's length decides.
 */
#include "service/TThreadCheckNews.h"

#include "service/BoundedDownload.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceText.h"

namespace dravik::app {

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kMaxRedirects = 5;

QByteArray atLeastTwoBytes(const QByteArray& body)
{
    // Bodies shorter than 2 bytes count as no data: a 1-byte body becomes empty.
    return body.size() < 2 ? QByteArray() : body;
}

} // namespace

TThreadCheckNews::TThreadCheckNews(QObject* parent) : QObject(parent)
{
    using service::ServiceAddresses;
    FText = new BoundedDownload(ServiceAddresses::CompanyPage(QStringLiteral("news/news.dat")),
        {service::kMaxTextBytes, kTimeoutMs, kMaxRedirects}, this);
    FPicture = new BoundedDownload(ServiceAddresses::CompanyPage(QStringLiteral("news/news.png")),
        {service::kMaxPictureBytes, kTimeoutMs, kMaxRedirects}, this);
    // The error text is dropped; an empty or too short body is what marks a failure here.
    connect(FText, &BoundedDownload::finished, this, [this](const QByteArray& body, const QString&) { textDone(body); });
    connect(FPicture, &BoundedDownload::finished, this,
        [this](const QByteArray& body, const QString&) { pictureDone(body); });
}

void TThreadCheckNews::start()
{
    FText->start();
}

void TThreadCheckNews::abort()
{
    FText->abort();
    FPicture->abort();
}

void TThreadCheckNews::textDone(const QByteArray& Body)
{
    FTextStream = atLeastTwoBytes(Body);
    if (FTextStream.isEmpty()) {
        // Without text, both buffers are empty and the picture is never fetched.
        emit finished(QByteArray(), QByteArray());
        return;
    }
    FPicture->start();
}

void TThreadCheckNews::pictureDone(const QByteArray& Body)
{
    // The picture is passed through atLeastTwoBytes too, so a failed picture arrives empty beside
    // valid text.
    emit finished(FTextStream, atLeastTwoBytes(Body));
}

} // namespace dravik::app
