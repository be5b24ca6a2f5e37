#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace dravik::app {

class BoundedDownload;

// The update download: "updates.txt" from the product site, redirects not followed, at most 64 KB
// in 10 s. A QObject over Qt's asynchronous network access rather than a thread of its own; the
// result still reaches the user-interface thread as one hand-over (finished).
class THttpThread : public QObject {
    Q_OBJECT
public:
    explicit THttpThread(QObject* parent = nullptr);

    void start();
    // Drops the download; finished() is not emitted.
    void abort();
    BoundedDownload* download() const { return FDownload; }

signals:
    // Body: the file as received; Err: why the download failed (Body is then empty).
    void finished(const QByteArray& Body, const QString& Err);

private:
    BoundedDownload* FDownload = nullptr;
};

} // namespace dravik::app
