#include "editor/levels/LevelsImage.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace dravik::app {

LevelsImage::LevelsImage(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize LevelsImage::sizeHint() const { return { 256, 20 }; }

QSize LevelsImage::minimumSizeHint() const { return { 16, 8 }; }

void LevelsImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Whatever the bitmap does not cover (for a moment after a resize) takes the window colour.
    p.fillRect(rect(), palette().window());
    if (FBitmap.isEmpty())
        return;
    // A read-only view over the bitmap's own words; Format_RGB32 ignores their alpha byte.
    const QImage image(reinterpret_cast<const uchar*>(FBitmap.bits()), FBitmap.width(), FBitmap.height(),
        qsizetype(FBitmap.bytesPerLine()), QImage::Format_RGB32);
    p.drawImage(QPoint(0, 0), image);
}

void LevelsImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

void LevelsImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit mousePressed(event->position().toPoint().x());
}

void LevelsImage::mouseMoveEvent(QMouseEvent* event)
{
    // Without mouse tracking moves arrive only while a button is held; the panel decides.
    emit mouseMoved(event->position().toPoint().x());
}

void LevelsImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit mouseReleased(event->position().toPoint().x());
}

} // namespace dravik::app
