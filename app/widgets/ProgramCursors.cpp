#include "widgets/ProgramCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace dravik::app {

namespace {

    // Both pictures are laid out on a 32 x 32 logical grid.
    constexpr int kSize = 32;
    constexpr QPointF kEyedropperTip(2.0, 29.0);
    constexpr QPoint kGrabHotSpot(16, 21);

    // A transparent cursor picture for the device pixel ratio, with an antialiased painter on it.
    QPixmap blankPixmap(qreal devicePixelRatio)
    {
        const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
        QPixmap pixmap(int(kSize * dpr + 0.5), int(kSize * dpr + 0.5));
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        return pixmap;
    }

    // The pipette drawn along the x axis from the tip at the origin (turned 45 degrees up later).
    QPainterPath pipettePath()
    {
        QPainterPath path;
        // Glass tube: narrow tip widening to the body.
        path.moveTo(0, 0);
        path.lineTo(4, -1.6);
        path.lineTo(17, -2.6);
        path.lineTo(17, 2.6);
        path.lineTo(4, 1.6);
        path.closeSubpath();
        // Collar.
        path.addRect(QRectF(17, -4.2, 3, 8.4));
        // Rubber bulb.
        path.addRoundedRect(QRectF(20, -3.4, 9, 6.8), 3.4, 3.4);
        return path.simplified();
    }

    QPainterPath handPath()
    {
        QPainterPath hand;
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
        t.translate(7.5, 18.5);
        t.rotate(-40);
        hand.addPath(t.map(thumb));
        return hand.simplified();
    }

} // namespace

QPixmap EyedropperPixmap(qreal devicePixelRatio)
{
    QPixmap pixmap = blankPixmap(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QTransform t;
    t.translate(kEyedropperTip.x(), kEyedropperTip.y());
    t.rotate(-45.0);
    const QPainterPath path = t.map(pipettePath());
    // A light rim first (wide stroke), then the dark body over it.
    p.setPen(QPen(QColor(255, 255, 255), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(QColor(20, 20, 20), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(60, 60, 64));
    p.drawPath(path);
    // A light glint on the glass near the tip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(t.map(QPointF(7.5, 0)), 1.1, 1.1);
    return pixmap;
}

QCursor EyedropperCursor(qreal devicePixelRatio)
{
    return QCursor(EyedropperPixmap(devicePixelRatio), int(kEyedropperTip.x()), int(kEyedropperTip.y()));
}

QPixmap GrabPixmap(qreal devicePixelRatio)
{
    QPixmap pixmap = blankPixmap(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 250, 250));
    p.drawPath(handPath());
    // The gaps between the fingers.
    p.setPen(QPen(QColor(20, 20, 20), 1.0, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : { 13.0, 17.0, 21.0 })
        p.drawLine(QPointF(x, 13), QPointF(x, 17));
    return pixmap;
}

QCursor GrabCursor(qreal devicePixelRatio)
{
    return QCursor(GrabPixmap(devicePixelRatio), kGrabHotSpot.x(), kGrabHotSpot.y());
}

} // namespace dravik::app
