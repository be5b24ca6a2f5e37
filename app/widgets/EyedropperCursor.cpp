#include "widgets/EyedropperCursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace dravik::app {

namespace {

    // The picture is laid out on a 32 x 32 logical grid with the tip at (2, 29).
    constexpr int kSize = 32;
    constexpr QPointF kTip(2.0, 29.0);

    // The pipette drawn along the x axis from the tip at the origin, then turned 45 degrees up.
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

} // namespace

QPixmap EyedropperPixmap(qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(int(kSize * dpr + 0.5), int(kSize * dpr + 0.5));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QTransform t;
    t.translate(kTip.x(), kTip.y());
    t.rotate(-45.0);
    const QPainterPath path = t.map(pipettePath());
    // A light rim first (wide stroke), then the dark body over it.
    p.setPen(QPen(QColor(255, 255, 255), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(QColor(20, 20, 20), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(60, 60, 64));
    p.drawPath(path);
    // A drop of the picked colour's place: a light dot on the glass near the tip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(t.map(QPointF(7.5, 0)), 1.1, 1.1);
    return pixmap;
}

QCursor EyedropperCursor(qreal devicePixelRatio)
{
    return QCursor(EyedropperPixmap(devicePixelRatio), int(kTip.x()), int(kTip.y()));
}

} // namespace dravik::app
