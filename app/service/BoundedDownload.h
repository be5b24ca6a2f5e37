#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace dravik::app {

// One HTTP GET into memory, bounded in size, time and redirects, on Qt's network access manager:
// the waiting happens in Qt's network machinery, never in the user-interface thread.
//
// The address must have an allowed scheme (https, or http when the settings allow it). A redirect
// is followed only to the same scheme, host and port as the first address, at most MaxRedirects
// times. A body larger than MaxBytes (by its Content-Length or by what arrives), an answer other
// than 200, or more than TimeoutMs for the whole download fail it. finished() is emitted exactly
// once, from the event loop (never from inside start()), unless abort() came first.
class BoundedDownload : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 MaxBytes = 0;
        int TimeoutMs = 10000;
        int MaxRedirects = 0;
    };

    BoundedDownload(const QUrl& Url, const Limits& Bounds, QObject* parent = nullptr);
    ~BoundedDownload() override;

    void start();
    // Drops the download; finished() is not emitted.
    void abort();
    bool isRunning() const { return FStarted && !FDone; }
    const Limits& limits() const { return FLimits; }

signals:
    // Error is empty on success, an English diagnostic otherwise (Body then empty).
    void finished(const QByteArray& Body, const QString& Error);

private:
    void get(const QUrl& Url);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void succeed();
    void fail(const QString& Error);
    void finish(const QByteArray& Body, const QString& Error);
    void dropReply();

    QUrl FFirstUrl;
    Limits FLimits;
    QNetworkAccessManager* FNetwork = nullptr;
    QNetworkReply* FReply = nullptr;
    QTimer FTimer;
    QByteArray FBody;
    int FRedirects = 0;
    bool FStarted = false;
    bool FDone = false;
    bool FAborted = false;
};

} // namespace dravik::app
