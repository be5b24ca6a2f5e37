/*
 * Holds the crop frame in image pixels and works out its geometry for the view. HitTest tells
 * which handle, or the interior, lies under a point. Dragged computes the new location for a drag
 * from the frame where the drag began. Paint draws the line and the handles through a mapping
 * supplied by the view.
 */
#include "TKdRubberbandLayer.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QPainter>

#include "widgets/PictureLoaders.h"

namespace dravik::app {

TKdRubberbandLayer::TKdRubberbandLayer()
{
    // The sharper picture when any screen needs it; it takes the same room either way.
    FMarker = LoadDataPicture(QStringLiteral("Marker1.png"), qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

// Corners are tested before edge midpoints, and midpoints before the interior, so where grip zones
// overlap on a small frame a corner wins. With frame {100, 100, 300, 200} and grip 8, (105, 196)
// is BottomLeft and (200, 103) is Top. (150, 103) is near the top edge but not its middle, so it
// is Move.
CropDrag TKdRubberbandLayer::HitTest(QPointF p, double grip) const
{
    const CropFrame& f = Location;
    const double cx = (f.Left + f.Right) / 2, cy = (f.Top + f.Bottom) / 2;
    const auto near = [grip](double a, double b) { return std::abs(a - b) <= grip; };
    const bool left = near(p.x(), f.Left), right = near(p.x(), f.Right);
    const bool top = near(p.y(), f.Top), bottom = near(p.y(), f.Bottom);
    if (top && left)
        return CropDrag::TopLeft;
    if (top && right)
        return CropDrag::TopRight;
    if (bottom && left)
        return CropDrag::BottomLeft;
    if (bottom && right)
        return CropDrag::BottomRight;
    if (top && near(p.x(), cx))
        return CropDrag::Top;
    if (bottom && near(p.x(), cx))
        return CropDrag::Bottom;
    if (left && near(p.y(), cy))
        return CropDrag::Left;
    if (right && near(p.y(), cy))
        return CropDrag::Right;
    if (p.x() > f.Left && p.x() < f.Right && p.y() > f.Top && p.y() < f.Bottom)
        return CropDrag::Move;
    return CropDrag::None;
}

CropFrame TKdRubberbandLayer::Dragged(const CropFrame& s, CropDrag drag, QPointF d) const
{
    CropFrame n = s;
    const bool l = drag == CropDrag::Left || drag == CropDrag::TopLeft || drag == CropDrag::BottomLeft;
    const bool r = drag == CropDrag::Right || drag == CropDrag::TopRight || drag == CropDrag::BottomRight;
    const bool t = drag == CropDrag::Top || drag == CropDrag::TopLeft || drag == CropDrag::TopRight;
    const bool b = drag == CropDrag::Bottom || drag == CropDrag::BottomLeft || drag == CropDrag::BottomRight;
    // A move shifts all four edges by the same amount, so the size is kept.
    if (drag == CropDrag::Move) {
        n.Left += d.x();
        n.Right += d.x();
        n.Top += d.y();
        n.Bottom += d.y();
        return n;
    }
    // Each dragged edge stops MinWidth or MinHeight short of the opposite one. With Left 100,
    // Right 300 and MinWidth 64, dragging the left edge by +250 gives min(350, 236) = 236. A
    // corner sets one horizontal and one vertical edge.
    if (l)
        n.Left = std::min(s.Left + d.x(), s.Right - MinWidth);
    if (r)
        n.Right = std::max(s.Right + d.x(), s.Left + MinWidth);
    if (t)
        n.Top = std::min(s.Top + d.y(), s.Bottom - MinHeight);
    if (b)
        n.Bottom = std::max(s.Bottom + d.y(), s.Top + MinHeight);
    return n;
}

void TKdRubberbandLayer::Paint(QPainter& painter, const std::function<QPointF(QPointF)>& toScreen) const
{
    const CropFrame& f = Location;
    // Edges are rounded to whole image pixels before mapping, so the line falls on image pixel
    // boundaries.
    const QPointF tl = toScreen({std::round(f.Left), std::round(f.Top)});
    const QPointF br = toScreen({std::round(f.Right), std::round(f.Bottom)});
    const QRectF frame(tl, br);
    painter.save();
    // A stippled line: white dashes over black, visible on any picture.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(frame);
    QPen dashes(Qt::white, 1, Qt::CustomDashLine);
    dashes.setDashPattern({4, 4});
    dashes.setDashOffset(0);
    painter.setPen(dashes);
    painter.drawRect(frame);

    const double mx = (frame.left() + frame.right()) / 2, my = (frame.top() + frame.bottom()) / 2;
    const QPointF handles[8] = {frame.topLeft(),  frame.topRight(),   frame.bottomLeft(),   frame.bottomRight(),
                                {mx, frame.top()}, {frame.left(), my}, {frame.right(), my}, {mx, frame.bottom()}};
    // The marker is placed by its device-independent size. A picture loaded for a higher pixel
    // ratio is therefore centred on the handle at the same on-screen size.
    const QSize marker = FMarker.deviceIndependentSize().toSize();
    for (const QPointF& h : handles) {
        if (!FMarker.isNull()) {
            painter.drawImage(QPointF(std::floor(h.x()) - marker.width() / 2, std::floor(h.y()) - marker.height() / 2),
                              FMarker);
        } else {
            // Without a marker picture, each handle is an 8×8 white square with a black border,
            // centred on the point.
            const QRectF square(h.x() - 4, h.y() - 4, 8, 8);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::white);
            painter.drawRect(square);
        }
    }
    painter.restore();
}

} // namespace dravik::app
