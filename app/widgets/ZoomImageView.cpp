/*
 * A scroll area that paints one QImage at a scale counted in device pixels per image pixel. The
 * image is centred when it is smaller than the viewport and otherwise shifted by the scroll bar
 * values. New images, scale changes, resizes and screen changes all pass through relayout, which
 * sets the scroll ranges from the scaled size. Repaints are skipped while the update hold count is
 * above zero. Painting resamples only the dirty part, and takes it from the reduced copy when the
 * image is shown no larger than that copy.
 */
#include "ZoomImageView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "PaintTimeLog.h"

namespace dravik::app {

ZoomImageView::ZoomImageView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ImgView32"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setMouseTracking(true);
    // The square between the two scroll bars takes the view's background (the style sheet's
    // #ImgViewCorner), not the window's.
    auto corner = std::make_unique<QWidget>();
    corner->setObjectName(QStringLiteral("ImgViewCorner"));
    corner->setAttribute(Qt::WA_StyledBackground, true);
    setCornerWidget(corner.release());
    paint_time_log::InstallFromEnvironment();
}

void ZoomImageView::setImage(const QImage& image, const QImage& reduced)
{
    FImage = image;
    FReduced = reduced;
    if (!FImage.isNull())
        ++FPictureNumber;
    relayout();
}

void ZoomImageView::setScale(double scale)
{
    // NaN also fails the test, so a zero, negative or NaN scale becomes 1.
    if (!(scale > 0))
        scale = 1.0;
    // Keep the point in the middle of the viewport where it is.
    const double oldScale = widgetScale();
    // The viewport centre in image pixels, taken at the old scale before relayout changes the
    // ranges. Example at a ratio of 1: scroll 100, viewport 400 wide, scale 1 gives cx 300. At
    // scale 2 the new scroll value is 600 - 200 = 400.
    const double cx = (horizontalScrollBar()->value() + viewport()->width() / 2.0) / oldScale;
    const double cy = (verticalScrollBar()->value() + viewport()->height() / 2.0) / oldScale;
    FScale = scale;
    relayout();
    const double newScale = widgetScale();
    horizontalScrollBar()->setValue(int(std::lround(cx * newScale - viewport()->width() / 2.0)));
    verticalScrollBar()->setValue(int(std::lround(cy * newScale - viewport()->height() / 2.0)));
}

double ZoomImageView::widgetScale() const
{
    const double dpr = devicePixelRatioF();
    // This turns device pixels per image pixel into logical pixels per image pixel. FScale 1 on a
    // screen with a ratio of 2 gives 0.5.
    return dpr > 0 ? FScale / dpr : FScale;
}

QSize ZoomImageView::clientDeviceSize() const
{
    const QSize s = clientSize();
    const double dpr = devicePixelRatioF();
    return {int(std::floor(s.width() * dpr)), int(std::floor(s.height() * dpr))};
}

void ZoomImageView::setScrollBarsAuto(bool on)
{
    FScrollBarsAuto = on;
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    relayout();
}

void ZoomImageView::endUpdate()
{
    // The count never drops below zero, and a repaint follows once it is zero.
    if (FUpdateHold > 0)
        --FUpdateHold;
    if (FUpdateHold == 0)
        viewport()->update();
}

bool ZoomImageView::paintsReduced() const
{
    // FScale counts device pixels per photograph pixel.
    return !FReduced.isNull() && !FImage.isNull() && FImage.width() * FScale <= FReduced.width() + 0.5;
}

QSize ZoomImageView::paintedImageSize() const
{
    return paintsReduced() ? FReduced.size() : FImage.size();
}

QSizeF ZoomImageView::scaledSizeF() const
{
    if (FImage.isNull())
        return {0, 0};
    return QSizeF(FImage.size()) * widgetScale();
}

QSize ZoomImageView::scaledSize() const
{
    const QSizeF s = scaledSizeF();
    return {int(std::lround(s.width())), int(std::lround(s.height()))};
}

void ZoomImageView::relayout()
{
    const QSize s = scaledSize();
    const QSize vp = viewport()->size();
    // The maximum is the scaled size minus the viewport, or 0 when the image fits. The single step
    // is a twentieth of the viewport, and at least 1.
    horizontalScrollBar()->setRange(0, std::max(0, s.width() - vp.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, vp.width() / 20));
    verticalScrollBar()->setRange(0, std::max(0, s.height() - vp.height()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
    verticalScrollBar()->setSingleStep(std::max(1, vp.height() / 20));
    if (FUpdateHold == 0)
        viewport()->update();
}

void ZoomImageView::scrollBy(int dx, int dy)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    if (FUpdateHold == 0)
        viewport()->update();
}

bool ZoomImageView::isScrollable() const
{
    const QSize s = scaledSize();
    const QSize vp = viewport()->size();
    return s.width() > vp.width() || s.height() > vp.height();
}

// Top-left corner of the scaled image in viewport coordinates, on a device pixel, so that at
// a scale of 1 every photograph pixel falls on exactly one pixel of the screen.
QPointF ZoomImageView::imageOrigin() const
{
    const QSize s = scaledSize();
    const QSize vp = viewport()->size();
    // Integer division keeps a centred origin on a whole pixel: a 401-wide viewport and a 200-wide
    // image give 100.
    const double x = s.width() < vp.width() ? (vp.width() - s.width()) / 2 : -horizontalScrollBar()->value();
    const double y = s.height() < vp.height() ? (vp.height() - s.height()) / 2 : -verticalScrollBar()->value();
    return {x, y};
}

QPointF ZoomImageView::viewportToBitmap(const QPointF& pos) const
{
    const QPointF o = imageOrigin();
    const double s = widgetScale();
    // This inverts imageOrigin. The result can lie outside the bitmap, or be negative, for points
    // beside the image.
    return {(pos.x() - o.x()) / s, (pos.y() - o.y()) / s};
}

void ZoomImageView::paintEvent(QPaintEvent* event)
{
    // Nothing is drawn while held or empty, so only the viewport's background fill shows.
    if (FUpdateHold > 0 || FImage.isNull())
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPointF o = imageOrigin();
    const double s = widgetScale();
    // Only the part of the picture inside the dirty region is resampled.
    const QRectF target = QRectF(event->rect()).intersected(QRectF(o, scaledSizeF()));
    if (target.isEmpty())
        return;
    // The paint log gets one entry per new picture, on the first paint that actually draws part of
    // it.
    if (FPaintedNumber != FPictureNumber) {
        FPaintedNumber = FPictureNumber;
        paint_time_log::PicturePainted(FPictureNumber, FImage.size());
    }
    // The target rectangle mapped back into image pixels.
    QRectF source((target.left() - o.x()) / s, (target.top() - o.y()) / s, target.width() / s, target.height() / s);
    // A large picture shown small is painted from its reduced copy, not resampled whole.
    if (paintsReduced()) {
        // Separate width and height ratios, so a reduced copy with rounded dimensions still lines
        // up.
        const double sx = double(FReduced.width()) / FImage.width();
        const double sy = double(FReduced.height()) / FImage.height();
        source = QRectF(source.left() * sx, source.top() * sy, source.width() * sx, source.height() * sy);
        p.drawImage(target, FReduced, source);
        return;
    }
    p.drawImage(target, FImage, source);
}

void ZoomImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ZoomImageView::scrollContentsBy(int, int)
{
    // The deltas are unused. The whole viewport is repainted because imageOrigin reads the scroll
    // values directly.
    if (FUpdateHold == 0)
        viewport()->update();
}

void ZoomImageView::wheelEvent(QWheelEvent* event)
{
    event->ignore(); // the zoom form handles it through its event filter
}

bool ZoomImageView::event(QEvent* event)
{
    const bool done = QAbstractScrollArea::event(event);
    // A new screen can change the device pixel ratio, and with it widgetScale and the scaled size.
    // So the ranges are rebuilt after the base class has handled the event, and listeners are
    // told.
    if (event->type() == QEvent::ScreenChangeInternal) {
        relayout();
        emit devicePixelRatioChanged();
    }
    return done;
}

} // namespace dravik::app
