#include "PaintTimeLog.h"

#include <chrono>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace dravik::app::paint_time_log {

namespace {

std::unique_ptr<QFile>& logFile()
{
    static std::unique_ptr<QFile> file;
    return file;
}

// The line is written once the event loop comes back: after the paint in progress and the flush
// of the window's contents that ends it.
void logSoon(QByteArray Line)
{
    QTimer::singleShot(0, qApp, [Line] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        if (QFile* f = logFile().get()) {
            f->write(Line + ' ' + QByteArray::number(qint64(std::chrono::nanoseconds(now).count())) + '\n');
            f->flush();
        }
    });
}

// Notes the first paint of a main window.
class WindowPaintWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!FSeen && event->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && w->objectName() == QStringLiteral("MainForm")) {
                FSeen = true;
                logSoon("window");
                qApp->removeEventFilter(this);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool FSeen = false;
};

} // namespace

void InstallFromEnvironment()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString path = qEnvironmentVariable("DRAVIK_PAINT_LOG");
    if (path.isEmpty() || !qApp)
        return;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    logFile() = std::move(file);
    qApp->installEventFilter(new WindowPaintWatch(qApp)); // owned by the application object
}

void PicturePainted(quint64 Number, QSize Size)
{
    if (!logFile())
        return;
    logSoon("picture " + QByteArray::number(Number) + ' ' + QByteArray::number(Size.width()) + 'x'
            + QByteArray::number(Size.height()));
}

} // namespace dravik::app::paint_time_log
