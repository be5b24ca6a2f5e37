/*
 * Displays a shared Bitmap32 through a QImage that wraps the bitmap's own pixels. setBitmap swaps
 * the bitmap and schedules a repaint. imageRect gives the fitted, centred rectangle that
 * paintEvent draws into.
 */
#include "BitmapView.h"

#include <QPainter>

namespace dravik::app {

BitmapView::BitmapView(QWidget* parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
    setMinimumSize(64, 64);
}

void BitmapView::setBitmap(std::shared_ptr<const imaging::Bitmap32> bitmap)
{
    FImage = QImage(); // drop the view before the memory it looks at
    FBitmap = std::move(bitmap);
    if (FBitmap && !FBitmap->isEmpty()) {
        // Passing bytesPerLine lets rows carry padding beyond width × 4 bytes.
        FImage = QImage(reinterpret_cast<const uchar*>(FBitmap->bits()), FBitmap->width(), FBitmap->height(),
            qsizetype(FBitmap->bytesPerLine()), QImage::Format_RGB32);
    }
    update();
}

QRect BitmapView::imageRect() const
{
    if (FImage.isNull())
        return {};
    const QSize fitted = FImage.size().scaled(size(), Qt::KeepAspectRatio);
    // A 400 × 300 image in a 200 × 200 widget fits as 200 × 150, placed at (0, 25).
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void BitmapView::paintEvent(QPaintEvent*)
{
    // With no bitmap, or an empty one, only the dark background shows.
    if (FImage.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(imageRect(), FImage);
}

} // namespace dravik::app
