#pragma once

#include <QAbstractScrollArea>
#include <QImage>

namespace dravik::app {

// The scrolling, scaling surface of the zoom view: draws one QImage at a scale with linear
// resampling, centred while it is smaller than the viewport, on the view's dark background.
// The scale counts device pixels per photograph pixel, so 1 shows every photograph pixel on one
// pixel of the screen whatever the screen's device pixel ratio. Scroll positions are in scaled
// widget (logical) pixels.
class ZoomImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ZoomImageView(QWidget* parent = nullptr);

    // A view over pixels owned elsewhere; the caller keeps them alive while it is shown. A reduced
    // copy of the image, when given, is painted instead of it at every scale that shows the image
    // no larger than the copy.
    void setImage(const QImage& image, const QImage& reduced = QImage());
    const QImage& image() const { return FImage; }
    // How many pictures (non-null images) the view has been given so far: a new number for every
    // picture, even one that reuses the memory of an earlier one.
    quint64 pictureNumber() const { return FPictureNumber; }

    // The size of the picture painted at the present scale: the reduced copy's or the image's.
    QSize paintedImageSize() const;

    double scale() const { return FScale; }
    void setScale(double scale);
    // Widget (logical) pixels per photograph pixel: the scale over the device pixel ratio.
    double widgetScale() const;

    // Hidden scroll bars (fit mode) or scroll bars shown when the scaled image needs them.
    void setScrollBarsAuto(bool on);
    bool scrollBarsAuto() const { return FScrollBarsAuto; }

    // Repainting held while a bitmap is rebuilt; counted.
    void beginUpdate() { ++FUpdateHold; }
    void endUpdate();

    // Recomputes scroll ranges and repaints.
    void relayout();
    // Scrolls by a distance in scaled pixels.
    void scrollBy(int dx, int dy);

    // Widget (viewport) position to bitmap pixel; may lie outside the bitmap.
    QPointF viewportToBitmap(const QPointF& pos) const;
    // True when the scaled image is larger than the viewport in either direction.
    bool isScrollable() const;
    // The size of the viewport without scroll bars, in widget pixels and in device pixels.
    QSize clientSize() const { return maximumViewportSize(); }
    QSize clientDeviceSize() const;

signals:
    // The window moved to a screen of another device pixel ratio.
    void devicePixelRatioChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Wheel events go to the owner (zoom), never to the scroll bars.
    void wheelEvent(QWheelEvent* event) override;
    // A move to a screen of another device pixel ratio changes the widget scale.
    bool event(QEvent* event) override;

private:
    // The scaled image in widget pixels: exact, and rounded for the scroll ranges.
    QSizeF scaledSizeF() const;
    QSize scaledSize() const;
    bool paintsReduced() const;
    QPointF imageOrigin() const;

    QImage FImage;
    QImage FReduced;
    quint64 FPictureNumber = 0;
    quint64 FPaintedNumber = 0; // the last picture painted
    double FScale = 1.0;
    bool FScrollBarsAuto = true;
    int FUpdateHold = 0;
};

} // namespace dravik::app
