/*
 * Paints each cell of a browser grid: a selection or hover background, the picture fitted and
 * shadowed inside a bordered box, a caption elided from the left, and an optional state mark at
 * the picture's bottom-right corner. A TMarkOf callback chooses the mark, and MarksOf builds one
 * from a folder's memory. Each mark icon is drawn once per mark and device pixel ratio, then
 * cached. On high-density screens, the shared folder, up and no-photo pictures are swapped for the
 * twice-size versions found by TwiceOf, and folder thumbnails are copied into their slots on top.
 * A file cell without a picture draws a dotted box and calls FOnMissingPicture.
 */
#include "browse/BrowserImagesDelegate.h"

#include <cmath>

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "browse/BrowserImagesView.h"
#include "browse/CellPictures.h"
#include "browse/TBrowserGridModel.h"
#include "browse/TThreadPreview.h"
#include "state/TParamsLastUsed.h"

namespace dravik::app {

using browse::TBrowserCell;
using browse::TBrowserGridModel;

namespace {

// Drawn at the screen's resolution: kIconSize widget pixels, DevicePixelRatio times as many pixels.
QImage drawIcon(BrowserImagesDelegate::TMark Mark, qreal DevicePixelRatio)
{
    // Coordinates below are in widget pixels because the image carries the ratio; with a size of
    // 22 and a ratio of 1.25, the image has ceil(27.5) = 28 pixels per side.
    const int s = BrowserImagesDelegate::kIconSize;
    const int side = int(std::ceil(s * DevicePixelRatio));
    QImage pm(side, side, QImage::Format_ARGB32_Premultiplied);
    pm.setDevicePixelRatio(DevicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    if (Mark == BrowserImagesDelegate::mkSaved) {
        // a green disc with a tick
        p.setBrush(QColor(60, 170, 80));
        p.drawEllipse(QRectF(1.5, 1.5, s - 3, s - 3));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{6.5, 12.5}, {10.5, 16.5}, {17.5, 7.5}};
        p.drawPolyline(tick, 3);
    } else {
        // an amber disc with three slider lines
        p.setBrush(QColor(230, 160, 40));
        p.drawEllipse(QRectF(1.5, 1.5, s - 3, s - 3));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 3; ++k) {
            const double y = 7.5 + k * 4.5;
            p.drawLine(QPointF(6.5, y), QPointF(17.5, y));
        }
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(9, 7.5), 1.8, 1.8);
        p.drawEllipse(QPointF(15, 12), 1.8, 1.8);
        p.drawEllipse(QPointF(11, 16.5), 1.8, 1.8);
    }
    return pm;
}

const QImage& markIcon(BrowserImagesDelegate::TMark Mark, qreal DevicePixelRatio)
{
    // Keyed by mark and ratio, so each pair is drawn only once for the whole program and shared by
    // every delegate.
    static QHash<QPair<int, qreal>, QImage> icons;
    const QPair<int, qreal> key(int(Mark), DevicePixelRatio);
    auto it = icons.find(key);
    if (it == icons.end())
        it = icons.insert(key, drawIcon(Mark, DevicePixelRatio));
    return *it;
}

// A position moved onto the nearest device pixel.
QPointF onDevicePixel(QPointF p, qreal DevicePixelRatio)
{
    // With a ratio of 1.5 and x = 10.2, x becomes 15.3 device pixels, rounds to 15 and maps back
    // to 10.0, so the image starts on a device pixel instead of being resampled across two.
    return {std::round(p.x() * DevicePixelRatio) / DevicePixelRatio, std::round(p.y() * DevicePixelRatio) / DevicePixelRatio};
}

} // namespace

BrowserImagesDelegate::BrowserImagesDelegate(BrowserImagesView* View)
    : QStyledItemDelegate(View)
    , FView(View)
{
}

BrowserImagesDelegate::TMarkOf BrowserImagesDelegate::MarksOf(const state::TParamsLastUsed* Memory)
{
    // The memory is captured by pointer and must outlive the callback; a saved file shows the
    // saved mark even when it also has settings.
    return [Memory](const QString& Caption) {
        if (!Memory)
            return mkNone;
        if (Memory->IsFileWasSaved(Caption))
            return mkSaved;
        if (Memory->ParamsForFileExists(Caption))
            return mkSettings;
        return mkNone;
    };
}

const QImage* BrowserImagesDelegate::TwiceOf(int Tag, const imaging::Bitmap32& Picture, bool& Slots) const
{
    Slots = false;
    // The shared pictures are recognised by address, not by content, so only the very objects in
    // FPictures match here.
    const std::pair<const browse::TCellPicture&, const QImage&> kinds[] = {
        {FPictures.Folder, FPictures.FolderTwice},
        {FPictures.FolderUp, FPictures.FolderUpTwice},
        {FPictures.NoPhoto, FPictures.NoPhotoTwice}};
    for (const auto& [once, twice] : kinds) {
        if (once.get() == &Picture)
            return twice.isNull() ? nullptr : &twice;
    }
    // The loader's copy of the plain folder picture with thumbnails in its slots (one composed on
    // the twice as large picture has that size and needs nothing).
    if ((Tag == browse::ctFolder || Tag == browse::ctFolderPreviewed) && FPictures.Folder && !FPictures.FolderTwice.isNull()
        && Picture.width() == FPictures.Folder->width() && Picture.height() == FPictures.Folder->height()) {
        Slots = true;
        return &FPictures.FolderTwice;
    }
    return nullptr;
}

QSize BrowserImagesDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {FView->CellWidth(), FView->CellHeight() + kCaptionHeight};
}

void BrowserImagesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TBrowserGridModel*>(index.model());
    if (!model || !model->IsValidIndex(index.row()))
        return;
    const TBrowserCell& cell = model->Cell(index.row());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform); // bilinear reduction
    painter->setRenderHint(QPainter::Antialiasing);

    // The cell sits centred in its grid square.
    const QSize size = sizeHint(option, index);
    // Centring is horizontal only: with a grid square 140 wide and a hint 120 wide, the cell
    // starts 10 pixels in.
    const QRect cellRect(option.rect.x() + (option.rect.width() - size.width()) / 2, option.rect.y(), size.width(),
                         size.height());
    const QPalette& pal = option.palette;
    if (option.state & QStyle::State_Selected) {
        QColor hl = pal.color(QPalette::Highlight);
        hl.setAlpha(150);
        QPainterPath bg;
        bg.addRoundedRect(QRectF(cellRect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->fillPath(bg, hl);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor hover = pal.color(QPalette::Highlight);
        hover.setAlpha(50);
        painter->fillRect(cellRect, hover);
    }

    const QRect box = QRect(cellRect.x(), cellRect.y(), FView->CellWidth(), FView->CellHeight())
                          .adjusted(kBorder, kBorder, -kBorder, -kBorder);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QRectF pictureRect;
    if (cell.Picture && !cell.Picture->isEmpty()) {
        const QImage image = ImageOfBitmap(*cell.Picture);
        QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
        // A file picture that fits is drawn at its own size. Otherwise, if the scaled size times
        // dpr is within 1.5 pixels of the image, it is drawn at image size / dpr. For example, a
        // 200x150 image in a 100x80 box at dpr 2 fits to 100x75, which times 2 is 200x150, so each
        // pixel lands on one device pixel.
        if (cell.Tag == browse::ctFile) {
            if (image.width() <= box.width() && image.height() <= box.height())
                fitted = image.size(); // never enlarged beyond its own size in widget pixels
            else if (std::abs(fitted.width() * dpr - image.width()) < 1.5 && std::abs(fitted.height() * dpr - image.height()) < 1.5)
                fitted = QSizeF(image.size()) / dpr; // made for this box on this screen: one pixel per device pixel
        }
        pictureRect = QRectF(onDevicePixel(QPointF(box.x() + (box.width() - fitted.width()) / 2,
                                                   box.y() + (box.height() - fitted.height()) / 2), dpr),
                             fitted);
        // a soft shadow: a few translucent offsets
        for (int k = 3; k >= 1; --k)
            painter->fillRect(pictureRect.translated(k, k), QColor(0, 0, 0, 40));
        bool inSlots = false;
        // Twice-size pictures are used only on screens with a ratio above 1, and never for file
        // cells.
        const QImage* twice = dpr > 1.0 && cell.Tag != browse::ctFile ? TwiceOf(cell.Tag, *cell.Picture, inSlots) : nullptr;
        if (!twice) {
            painter->drawImage(pictureRect, image);
        } else {
            painter->drawImage(pictureRect, *twice);
            if (inSlots) {
                // sx and sy map the plain picture's pixel coordinates onto the drawn rectangle.
                // Each slot is given as left, top, right, bottom, so its width is slot[2] -
                // slot[0].
                const qreal sx = pictureRect.width() / image.width();
                const qreal sy = pictureRect.height() / image.height();
                for (const auto& slot : browse::TThreadPreview::kFolderSlots) {
                    const QRectF source(slot[0], slot[1], slot[2] - slot[0], slot[3] - slot[1]);
                    painter->drawImage(QRectF(pictureRect.x() + source.x() * sx, pictureRect.y() + source.y() * sy,
                                              source.width() * sx, source.height() * sy),
                                       image, source);
                }
            }
        }
    } else {
        // With no picture, the box itself serves as the picture area for placing the mark.
        pictureRect = box;
        painter->setPen(QPen(pal.color(QPalette::Mid), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        // Only file cells ask for a picture, and this can run once per empty cell in a single
        // paint.
        if (cell.Tag == browse::ctFile && FOnMissingPicture)
            FOnMissingPicture();
    }

    const QRect captionRect(cellRect.x() + 2, box.bottom() + kBorder + 1, cellRect.width() - 4, kCaptionHeight);
    painter->setPen(pal.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    // Eliding from the left keeps the end of the name, such as its extension.
    const QString caption = option.fontMetrics.elidedText(cell.Caption, Qt::ElideLeft, captionRect.width());
    painter->drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter, caption);

    // Marks are drawn only for file and no-photo cells, and only when a mark callback is set.
    if (cell.Tag != browse::ctParent && FMarkOf && (cell.Tag == browse::ctFile || cell.Tag == browse::ctNoPhoto)) {
        const TMark mark = FMarkOf(cell.Caption);
        if (mark != mkNone) {
            const QRectF area = pictureRect.isValid() ? pictureRect : QRectF(box);
            // The icon's bottom-right corner sits on the picture's bottom-right corner; kIconSize
            // is in widget pixels, and the point is snapped to a device pixel.
            painter->drawImage(onDevicePixel(area.bottomRight() - QPointF(kIconSize, kIconSize), dpr), markIcon(mark, dpr));
        }
    }
    painter->restore();
}

} // namespace dravik::app
