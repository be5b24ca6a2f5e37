#pragma once

#include <QWidget>

#include "imaging/Bitmap32.h"

namespace dravik::app {

// An image control of the levels panel (the histogram and the two slider bars): shows its bitmap
// unscaled from the top-left corner and hands mouse presses, moves and releases on as x positions
// in bitmap pixels. The panel draws into bitmap() and calls update().
class LevelsImage : public QWidget {
    Q_OBJECT
public:
    explicit LevelsImage(QWidget* parent = nullptr);

    imaging::Bitmap32& bitmap() { return FBitmap; }
    const imaging::Bitmap32& bitmap() const { return FBitmap; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void mousePressed(int x);
    void mouseMoved(int x);
    void mouseReleased(int x);
    // The control's size changed: the owner re-sizes and redraws the bitmap.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    imaging::Bitmap32 FBitmap;
};

} // namespace dravik::app
