/*
 * Supplies the three cell pictures of the thumbnail grids. Each is read from the data folder's
 * images or drawn in code when the file is missing or too small. Each also gets a twice-as-large
 * version for screens with more than one device pixel per widget pixel. fromFileOr makes this
 * choice for each picture. The draw functions paint on a fixed logical canvas scaled by Scale.
 * BitmapFromImage and ImageOfBitmap convert between QImage and the 32-bit bitmap.
 */
#include "browse/CellPictures.h"


#include <functional>

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "state/SettingsStore.h"

namespace dravik::app {

using imaging::Bitmap32;

namespace {

// The picture of the file Name, or the drawn one; Twice becomes its twice as large version.
browse::TCellPicture fromFileOr(const QString& Name, const std::function<QImage(int Scale)>& Draw, QImage& Twice)
{
    const QString path = state::SettingsStore::DataFilePath(Name, state::DataKind::Images, true);
    QImage image;
    if (QFileInfo(path).isFile())
        image.load(path);
    // Images smaller than 2 pixels either way count as unreadable. Both sizes are then drawn, so
    // the plain and large pictures always come from the same source.
    if (image.isNull() || image.width() < 2 || image.height() < 2) {
        image = Draw(1);
        Twice = Draw(2);
    } else {
        const QFileInfo info(path);
        Twice = QImage(info.path() + u'/' + info.completeBaseName() + QStringLiteral("@2x.") + info.suffix());
        // Only an exact double is kept. A 188 x 156 file needs a 376 x 312 companion; a missing
        // companion loads as a null 0 x 0 image and is dropped here too.
        if (Twice.size() != image.size() * 2)
            Twice = QImage(); // not this picture's
        else
            Twice = Twice.convertToFormat(QImage::Format_RGB32);
    }
    // Only the plain picture becomes a shared bitmap; the large one leaves through Twice as a
    // QImage.
    return std::make_shared<const Bitmap32>(BitmapFromImage(image));
}

} // namespace

QImage DrawFolderPicture(bool Up, int Scale)
{
    // The canvas is sized in device pixels and the painter is scaled. Every coordinate below is
    // therefore in the 188 x 156 frame for any Scale.
    QImage image(188 * Scale, 156 * Scale, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Scale, Scale);
    // The tab, then the body; the body's inner area holds the four thumbnail slots.
    QPainterPath tab;
    tab.addRoundedRect(QRectF(6, 6, 70, 20), 4, 4);
    p.fillPath(tab, QColor(196, 150, 60));
    QLinearGradient g(0, 14, 0, 152);
    g.setColorAt(0, QColor(232, 186, 88));
    g.setColorAt(1, QColor(200, 148, 52));
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 14, 180, 138), 6, 6);
    p.fillPath(body, g);
    p.fillRect(QRect(10, 19, 168, 127), QColor(246, 220, 160));
    if (Up) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 84, 24));
        // A seven-point arrow: the head narrows from y = 84 up to its tip at (94, 40), and a
        // 32-wide shaft runs from y = 84 down to 126.
        const QPointF arrow[] = {{94, 40}, {134, 84}, {110, 84}, {110, 126}, {78, 126}, {78, 84}, {54, 84}};
        p.drawPolygon(arrow, 7);
    }
    return image;
}

QImage DrawNoPhotoPicture(int Scale)
{
    QImage image(100 * Scale, 75 * Scale, QImage::Format_RGB32);
    image.fill(QColor(70, 70, 70));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Scale, Scale);
    // A rounded frame with a circle, struck through by a red diagonal drawn after it.
    p.setPen(QPen(QColor(150, 150, 150), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(26, 22, 48, 34), 4, 4);
    p.drawEllipse(QPointF(50, 39), 9, 9);
    p.setPen(QPen(QColor(200, 80, 80), 4));
    p.drawLine(QPointF(22, 62), QPointF(78, 16));
    return image;
}

Bitmap32 BitmapFromImage(const QImage& Image)
{
    // Converting first gives a known 32-bit layout whatever the source format. The loop then sets
    // the alpha bits, so every pixel is opaque.
    const QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
    Bitmap32 b(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        uint32_t* dst = b.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            dst[x] = src[x] | imaging::kAlphaMask;
    }
    return b;
}

QImage ImageOfBitmap(const Bitmap32& Bitmap)
{
    if (Bitmap.isEmpty())
        return {};
    // Uses the bitmap's own row stride, so rows stay aligned even if lines are padded.
    return QImage(reinterpret_cast<const uchar*>(Bitmap.bits()), Bitmap.width(), Bitmap.height(),
                  qsizetype(Bitmap.bytesPerLine()), QImage::Format_RGB32);
}

TCellPictures LoadCellPictures()
{
    TCellPictures p;
    // The lambdas fix Up, so folder and parent both fit fromFileOr's Scale-only draw signature.
    // DrawNoPhotoPicture fits it directly.
    p.Folder = fromFileOr(QStringLiteral("Folder.bmp"), [](int s) { return DrawFolderPicture(false, s); }, p.FolderTwice);
    p.FolderUp = fromFileOr(QStringLiteral("Folder_Up.bmp"), [](int s) { return DrawFolderPicture(true, s); },
                            p.FolderUpTwice);
    p.NoPhoto = fromFileOr(QStringLiteral("NoPhotoMini.bmp"), &DrawNoPhotoPicture, p.NoPhotoTwice);
    return p;
}

} // namespace dravik::app
