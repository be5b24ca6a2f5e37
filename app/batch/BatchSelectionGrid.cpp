/*
 * Provides the item model and the painter for a grid of photographs that the user marks for
 * processing. The model keeps the file names, a vector of flags that runs parallel to them, and a
 * callback that supplies thumbnails. The delegate reads three roles per cell: the caption through
 * DisplayRole, the thumbnail through DecorationRole and the mark through SelectedRole. toggle and
 * setAll emit dataChanged on SelectedRole, so the view repaints just the cells that changed.
 */
#include "BatchSelectionGrid.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace dravik::app {

void BatchSelectionModel::setFiles(const QStringList& names, ThumbnailProvider thumbnails)
{
    // A reset empties the selection, and FSelected is always kept as long as FNames.
    beginResetModel();
    FNames = names;
    FSelected.assign(size_t(names.size()), false);
    FThumbnails = std::move(thumbnails);
    endResetModel();
}

int BatchSelectionModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(FNames.size());
}

QVariant BatchSelectionModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gets an empty QVariant instead of an out-of-range access.
    if (!index.isValid() || index.row() >= FNames.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return FNames.at(index.row());
    case Qt::DecorationRole:
        // Asked for on every paint, so a thumbnail the browser loads later shows up by itself.
        return FThumbnails ? FThumbnails(index.row()) : QImage();
    case SelectedRole:
        return isSelected(index.row());
    default:
        return {};
    }
}

void BatchSelectionModel::toggle(int row)
{
    // Rows outside the list are ignored, which covers the -1 row of an invalid index.
    if (row < 0 || row >= int(FSelected.size()))
        return;
    FSelected[size_t(row)] = !FSelected[size_t(row)];
    emit dataChanged(index(row), index(row), {SelectedRole});
}

void BatchSelectionModel::setAll(bool selected)
{
    std::fill(FSelected.begin(), FSelected.end(), selected);
    // With no rows nothing is emitted, since index(-1) would be invalid.
    if (!FSelected.empty())
        emit dataChanged(index(0), index(int(FSelected.size()) - 1), {SelectedRole});
}

int BatchSelectionModel::selectedCount() const
{
    return int(std::count(FSelected.begin(), FSelected.end(), true));
}

QStringList BatchSelectionModel::selectedNames() const
{
    QStringList out;
    for (int i = 0; i < FNames.size(); ++i)
        if (FSelected[size_t(i)])
            out << FNames.at(i);
    return out;
}

QSize BatchSelectionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // With a 16 px font this gives 148 × 138: the thumbnail plus an 8 px margin, the caption line
    // and 4 px below it.
    return ThumbSize + QSize(8, 8 + option.fontMetrics.height() + 4);
}

void BatchSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    // A 2 px gap separates neighbouring cells.
    const QRect cell = option.rect.adjusted(2, 2, -2, -2);
    const QPalette& pal = option.palette;
    const bool selected = index.data(BatchSelectionModel::SelectedRole).toBool();
    painter->fillRect(cell, selected ? pal.color(QPalette::Highlight).darker(160) : pal.color(QPalette::Base));

    const QRect picture(cell.left() + 2, cell.top() + 2, cell.width() - 4, ThumbSize.height());
    const QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
    if (!thumb.isNull()) {
        // A 300×200 thumbnail in a 140×110 picture area becomes 140×93 and is centred vertically.
        const QSize fitted = thumb.size().scaled(picture.size(), Qt::KeepAspectRatio);
        const QRect target(picture.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, thumb);
    } else {
        // Until the thumbnail arrives, a rectangle inset by 10 px stands in for it.
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawRect(picture.adjusted(10, 10, -10, -10));
    }

    // The caption, shortened on the left so that the file's ending stays readable.
    const QRect caption(cell.left() + 2, picture.bottom() + 2, cell.width() - 4, cell.bottom() - picture.bottom() - 2);
    painter->setPen(pal.color(QPalette::Text));
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideLeft, caption.width());
    painter->drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter, text);

    if (selected) {
        // A check mark in a round badge, 24 px in from the right and bottom edges of the cell.
        const QRect badge(cell.right() - 24 - 2, picture.bottom() - 24 - 2, 24, 24);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pal.color(QPalette::Highlight));
        painter->drawEllipse(badge);
        // The tick's points are offsets inside the 24×24 badge.
        QPainterPath tick;
        tick.moveTo(badge.left() + 6, badge.top() + 12);
        tick.lineTo(badge.left() + 10.5, badge.top() + 16.5);
        tick.lineTo(badge.left() + 18, badge.top() + 8);
        painter->setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    // The view shows no selection of its own, so keyboard focus is drawn here as a dotted frame.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

} // namespace dravik::app
