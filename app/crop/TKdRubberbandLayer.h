#pragma once

#include <functional>

#include <QImage>
#include <QRectF>

#include "CropGeometry.h"

class QPainter;

namespace dravik::app {

// The crop frame over the photograph: a stippled rectangle with eight handles that is moved and
// resized with the mouse, in image pixel coordinates. A painted layer of CropImageView rather than
// a widget; the view maps image pixels to the screen.
class TKdRubberbandLayer {
public:
    TKdRubberbandLayer();

    CropFrame Location;
    double MinWidth = 64;
    double MinHeight = 64;
    bool Proportional = false;
    bool Draging = false;
    const QImage& Marker() const { return FMarker; }
    // Called while a drag is in progress with the old and the proposed location, and the drag kind;
    // it may change the proposal, and return false to refuse it.
    std::function<bool(const CropFrame& old, CropFrame& proposed, CropDrag drag)> OnResizing;
    std::function<void()> OnMouseUp;

    // Which part of the frame lies under `point` (image pixels) when handles are `grip` pixels wide.
    CropDrag HitTest(QPointF point, double grip) const;
    // The frame's location for a drag of kind `drag` by `delta` from `start`, honouring the minimum size.
    CropFrame Dragged(const CropFrame& start, CropDrag drag, QPointF delta) const;

    // Paints the frame line and the handles; `toScreen` maps image pixels onto the painter.
    void Paint(QPainter& painter, const std::function<QPointF(QPointF)>& toScreen) const;

private:
    QImage FMarker;
};

} // namespace dravik::app
