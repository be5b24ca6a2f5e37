#pragma once

#include <QByteArray>
#include <QObject>

namespace dravik::app {

class BoundedDownload;

// The news download: "news/news.dat" (at most 64 KB), then "news/news.png" (at most 2 MB), from the
// company site, each within 10 s and following up to five redirects on that site. A QObject over
// Qt's asynchronous network access rather than a thread of its own.
class TThreadCheckNews : public QObject {
    Q_OBJECT
public:
    explicit TThreadCheckNews(QObject* parent = nullptr);

    void start();
    void abort();

signals:
    // Emitted once both downloads are over. A failed download, or one shorter than 2 bytes, leaves
    // its buffer empty; without text the picture is not fetched.
    void finished(const QByteArray& TextStream, const QByteArray& ImageStream);

private:
    void textDone(const QByteArray& Body);
    void pictureDone(const QByteArray& Body);

    BoundedDownload* FText = nullptr;
    BoundedDownload* FPicture = nullptr;
    QByteArray FTextStream;
};

} // namespace dravik::app
