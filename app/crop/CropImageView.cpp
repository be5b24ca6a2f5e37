/*
 * Shows an image scaled to fit, centred and keeping its aspect ratio, dims everything outside the
 * crop frame and lets the mouse move or resize the frame. Points convert between widget and image
 * pixels through imageRect. FFrame holds the frame, its drag flag and its callbacks, and does the
 * hit testing, dragging and painting. A press records the start point and frame, each move builds
 * a proposed frame from them and passes it through OnResizing, and a release ends the drag and
 * calls OnMouseUp.
 */
#include "CropImageView.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dravik::app {

namespace {

// Matches each side or corner with a resize cursor pointing the way it can be pulled; anything
// else gets the arrow.
Qt::CursorShape cursorFor(CropDrag drag)
{
    switch (drag) {
    case CropDrag::Move: return Qt::SizeAllCursor;
    case CropDrag::Left:
    case CropDrag::Right: return Qt::SizeHorCursor;
    case CropDrag::Top:
    case CropDrag::Bottom: return Qt::SizeVerCursor;
    case CropDrag::TopLeft:
    case CropDrag::BottomRight: return Qt::SizeFDiagCursor;
    case CropDrag::TopRight:
    case CropDrag::BottomLeft: return Qt::SizeBDiagCursor;
    case CropDrag::None: break;
    }
    return Qt::ArrowCursor;
}

} // namespace

CropImageView::CropImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CropImageView"));
    // Tracking delivers moves with no button held, so the cursor follows what lies under the
    // mouse.
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void CropImageView::setImage(QImage image)
{
    FImage = std::move(image);
    update();
}

QRectF CropImageView::imageRect() const
{
    if (FImage.isNull())
        return {};
    // For example, a 400 x 300 image in an 800 x 400 widget scales to 533.3 x 400 at offset
    // (133.3, 0).
    const QSizeF fitted = QSizeF(FImage.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QPointF CropImageView::toScreen(QPointF p) const
{
    const QRectF r = imageRect();
    if (FImage.isNull())
        return p;
    // With that example, image x 200 maps to 133.3 + 200 * 533.3 / 400 = 400.
    return {r.left() + p.x() * r.width() / FImage.width(), r.top() + p.y() * r.height() / FImage.height()};
}

QPointF CropImageView::toImage(QPointF p) const
{
    const QRectF r = imageRect();
    // A null image or an empty rectangle returns the point unchanged, which avoids dividing by
    // zero.
    if (FImage.isNull() || r.isEmpty())
        return p;
    return {(p.x() - r.left()) * FImage.width() / r.width(), (p.y() - r.top()) * FImage.height() / r.height()};
}

double CropImageView::gripInImage() const
{
    const QRectF r = imageRect();
    // A 6-pixel grip on screen expressed in image pixels, so grips keep their screen size at any
    // scale; in the example above it is 4.5 image pixels.
    return r.width() > 0 ? 6.0 * FImage.width() / r.width() : 6.0;
}

void CropImageView::paintEvent(QPaintEvent*)
{
    if (FImage.isNull())
        return;
    QPainter painter(this);
    const QRectF target = imageRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, FImage);

    // Half-strength black over the image, except inside a frame that lies within the image (less a
    // 2-pixel strip along its right and bottom edges).
    const CropFrame& f = FFrame.Location;
    QPainterPath dim;
    dim.addRect(target);
    // A frame reaching outside the image leaves the whole image dimmed.
    if (f.Left >= 0 && f.Top >= 0 && f.Right <= FImage.width() && f.Bottom <= FImage.height()) {
        const QPointF a = toScreen({std::nearbyint(f.Left), std::nearbyint(f.Top)});
        const QPointF b = toScreen({std::nearbyint(f.Right - 2), std::nearbyint(f.Bottom - 2)});
        QPainterPath inside;
        inside.addRect(QRectF(a, b));
        dim = dim.subtracted(inside);
    }
    painter.fillPath(dim, QColor(0, 0, 0, 128));
    // The frame is drawn after the dimming so that it lies on top.
    FFrame.Paint(painter, [this](QPointF p) { return toScreen(p); });
}

void CropImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FImage.isNull())
        return;
    FDrag = FFrame.HitTest(toImage(event->position()), gripInImage());
    if (FDrag == CropDrag::None)
        return;
    // The start point and frame are kept so that each move is computed from the press by the total
    // offset, not added up from the previous moves.
    FDragStart = toImage(event->position());
    FStartFrame = FFrame.Location;
    FFrame.Draging = true;
}

void CropImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = toImage(event->position());
    if (!FFrame.Draging) {
        setCursor(cursorFor(FFrame.HitTest(p, gripInImage())));
        return;
    }
    CropFrame proposed = FFrame.Dragged(FStartFrame, FDrag, p - FDragStart);
    const CropFrame old = FFrame.Location;
    // When OnResizing is set and returns false, the move is dropped and the frame is not
    // repainted. The callback receives the current frame, not the one from the press.
    if (FFrame.OnResizing && !FFrame.OnResizing(old, proposed, FDrag))
        return;
    FFrame.Location = proposed;
    update();
}

void CropImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FFrame.Draging)
        return;
    FFrame.Draging = false;
    // The drag state is cleared before OnMouseUp, so the callback sees the drag as finished.
    FDrag = CropDrag::None;
    if (FFrame.OnMouseUp)
        FFrame.OnMouseUp();
    update();
}

} // namespace dravik::app
