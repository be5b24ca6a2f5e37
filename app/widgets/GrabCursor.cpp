/*
 * Draws the open-hand cursor used while the image is dragged, at the screen's device pixel ratio.
 * handPath builds one outline from a palm, four fingers and a rotated thumb on a 32 x 32 logical
 * grid. GrabPixmap fills that outline light, strokes it dark and adds the finger gaps. GrabCursor
 * wraps the picture with the hot spot (16, 21).
 */
#include "widgets/GrabCursor.h"

#include <QPainter>
#include <QPainterPath>

namespace dravik::app {

namespace {

    // Laid out on a 32 x 32 logical grid.
    constexpr int kSize = 32;
    constexpr QPoint kHotSpot(16, 21);

    QPainterPath handPath()
    {
        QPainterPath hand;
        // Winding fill makes the overlapping palm, fingers and thumb add up instead of cutting
        // holes where they cross, and simplified() then merges them into one outline, so the
        // stroke draws no seams inside the hand.
        hand.setFillRule(Qt::WindingFill);
        // Palm.
        hand.addRoundedRect(QRectF(8.5, 13, 16, 14), 5, 5);
        hand.addRect(QRectF(10, 24, 13, 5));
        // Four fingers, the middle ones longest.
        const struct {
            qreal x, top;
        } fingers[] = { { 9.0, 7.5 }, { 13.0, 4.5 }, { 17.0, 5.0 }, { 21.0, 8.0 } };
        for (const auto& f : fingers)
            hand.addRoundedRect(QRectF(f.x, f.top, 3.8, 18 - f.top), 1.9, 1.9);
        // Thumb, reaching out to the left.
        QPainterPath thumb;
        thumb.addRoundedRect(QRectF(-1.9, -6, 3.8, 11), 1.9, 1.9);
        QTransform t;
        // The thumb is built around its own origin, tilted by -40 degrees there, then moved to
        // (7.5, 18.5) on the palm's left edge.
        t.translate(7.5, 18.5);
        t.rotate(-40);
        hand.addPath(t.map(thumb));
        return hand.simplified();
    }

} // namespace

QPixmap GrabPixmap(qreal devicePixelRatio)
{
    // A zero or negative ratio is treated as 1.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The side is rounded to whole device pixels: a ratio of 2 gives 64, and 1.1 gives 35.2 + 0.5,
    // so 35.
    QPixmap pixmap(int(kSize * dpr + 0.5), int(kSize * dpr + 0.5));
    pixmap.setDevicePixelRatio(dpr);
    // Without this fill the parts outside the hand would hold whatever the new pixmap contained.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 250, 250));
    p.drawPath(handPath());
    // The gaps between the fingers.
    p.setPen(QPen(QColor(20, 20, 20), 1.0, Qt::SolidLine, Qt::RoundCap));
    // Each line lies where one finger ends and the next begins: the first finger spans x 9 to 12.8
    // and the next starts at 13.
    for (qreal x : { 13.0, 17.0, 21.0 })
        p.drawLine(QPointF(x, 13), QPointF(x, 17));
    return pixmap;
}

QCursor GrabCursor(qreal devicePixelRatio)
{
    return QCursor(GrabPixmap(devicePixelRatio), kHotSpot.x(), kHotSpot.y());
}

} // namespace dravik::app
