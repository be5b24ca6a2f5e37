#pragma once

#include <QImage>
#include <QWidget>

#include "TKdRubberbandLayer.h"

namespace dravik::app {

// The photograph fitted into the widget with the crop dialog's two layers over it: the darkening
// outside the frame, and the frame itself, which the mouse moves and resizes.
class CropImageView : public QWidget {
    Q_OBJECT
public:
    explicit CropImageView(QWidget* parent = nullptr);

    void setImage(QImage image);
    const QImage& image() const { return FImage; }
    TKdRubberbandLayer& frame() { return FFrame; }
    const TKdRubberbandLayer& frame() const { return FFrame; }

    // Where the image lies on the widget, and the mapping between the two.
    QRectF imageRect() const;
    QPointF toScreen(QPointF imagePoint) const;
    QPointF toImage(QPointF screenPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double gripInImage() const;

    QImage FImage;
    TKdRubberbandLayer FFrame;
    CropDrag FDrag = CropDrag::None;
    QPointF FDragStart;
    CropFrame FStartFrame;
};

} // namespace dravik::app
