#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

#include "imaging/Bitmap32.h"

namespace dravik::app {

// Shows a Bitmap32 scaled to fit, centred, aspect kept. The QImage is a read-only view over the
// bitmap's own memory (Format_RGB32 has the same 0xAARRGGBB words), so nothing is copied; the view
// keeps the bitmap alive for as long as it shows it.
class BitmapView : public QWidget {
    Q_OBJECT
public:
    explicit BitmapView(QWidget* parent = nullptr);

    void setBitmap(std::shared_ptr<const imaging::Bitmap32> bitmap);
    const imaging::Bitmap32* bitmap() const { return FBitmap.get(); }
    const QImage& image() const { return FImage; }
    // Where the image is drawn inside the widget; empty without an image.
    QRect imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const imaging::Bitmap32> FBitmap;
    QImage FImage;
};

} // namespace dravik::app
