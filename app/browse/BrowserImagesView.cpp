/*
 * Sets up a QListView in icon mode in one of two forms: a wrapping thumbnail grid with a permanent
 * vertical scroll bar, or a single-row film strip. It keeps the list's grid size and scroll steps
 * in line with the cell size and horizontal spacing. SetCellSize and SetHorzSpacing clamp their
 * input and then call updateGrid. SpreadGridColumns recomputes the spacing from the view width and
 * runs again on every resize. The picture box handed to thumbnail makers is the cell minus the
 * delegate's border on each side, scaled to device pixels. The strip scrolls sideways by whole
 * cells on the wheel.
 */
#include "browse/BrowserImagesView.h"

#include <cmath>

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "browse/BrowserImagesDelegate.h"
#include "browse/ThumbSizeMath.h"

namespace dravik::app {

// Both forms flow left to right, but only the grid wraps into rows. The strip starts with 120 x 90
// cells; the grid keeps the 147 x 110 defaults.
BrowserImagesView::BrowserImagesView(bool FilmStrip, QWidget* parent)
    : QListView(parent)
    , FFilmStrip(FilmStrip)
{
    setObjectName(FilmStrip ? QStringLiteral("BrowserImagesBottom") : QStringLiteral("BrowserImages"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setMouseTracking(true);
    // Batched layout places items 400 at a time while events keep being processed, so a large
    // folder does not freeze the view while it fills.
    setLayoutMode(QListView::Batched);
    setBatchSize(400);
    if (FilmStrip) {
        setFlow(QListView::LeftToRight);
        setWrapping(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        FCellWidth = 120;
        FCellHeight = 90;
    } else {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    auto* delegate = new BrowserImagesDelegate(this); // owned by the view (QObject parent)
    FDelegate = delegate;
    setItemDelegate(delegate);
    // Gives the view a grid from the starting cell size before any model is set.
    updateGrid();
}

browse::TBrowserGridModel* BrowserImagesView::GridModel() const
{
    return qobject_cast<browse::TBrowserGridModel*>(model());
}

// Sizes are raised to at least 8, so a picture box (8 - 2 * 4 = 0 at worst) never becomes
// negative.
void BrowserImagesView::SetCellSize(int Width, int Height)
{
    FCellWidth = std::max(8, Width);
    FCellHeight = std::max(8, Height);
    updateGrid();
}

void BrowserImagesView::SetHorzSpacing(int Spacing)
{
    FHorzSpacing = std::max(0, Spacing);
    updateGrid();
}

// The strip keeps its spacing. For the grid, the spacing comes from browse::SpreadGridColumns,
// given the view width, the scroll bar width (the grid's bar is always on) and the cell width.
void BrowserImagesView::SpreadGridColumns()
{
    if (FFilmStrip)
        return;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    SetHorzSpacing(browse::SpreadGridColumns(width(), scrollBar, FCellWidth).Spacing);
}

void BrowserImagesView::updateGrid()
{
    // A grid slot is the cell plus the spacing across, and the cell plus the caption plus 4 pixels
    // down. For example, the default 147 x 110 cell with no spacing gives a 147 x 130 slot.
    setGridSize(QSize(FCellWidth + FHorzSpacing, FCellHeight + BrowserImagesDelegate::kCaptionHeight + 4));
    if (FFilmStrip)
        horizontalScrollBar()->setSingleStep(FCellWidth);
    else
        verticalScrollBar()->setSingleStep(std::max(1, (FCellHeight + BrowserImagesDelegate::kCaptionHeight) / 4));
}

int BrowserImagesView::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    // A current index that is not also selected (for example, after clearSelection) counts as no
    // row.
    return i.isValid() && selectionModel() && selectionModel()->isSelected(i) ? i.row() : -1;
}

void BrowserImagesView::SelectRow(int Row, bool Scroll)
{
    if (!model())
        return;
    const QModelIndex i = model()->index(Row, 0);
    // A row outside the model, such as -1, clears the selection instead of leaving the old one.
    if (!i.isValid()) {
        clearSelection();
        return;
    }
    setCurrentIndex(i);
    if (Scroll)
        scrollTo(i, QAbstractItemView::EnsureVisible);
}

void BrowserImagesView::CentreOnRow(int Row)
{
    if (!model())
        return;
    const QModelIndex i = model()->index(Row, 0);
    if (!i.isValid())
        return;
    const QRect r = visualRect(i);
    QScrollBar* bar = horizontalScrollBar();
    // Shifts the horizontal bar by the distance from the cell's centre to the viewport middle. A
    // centre at x = 500 in a 400-wide viewport scrolls 300 further. Only the horizontal bar moves,
    // so this suits the strip.
    bar->setValue(bar->value() + r.center().x() - viewport()->width() / 2);
}

int BrowserImagesView::FirstVisibleCell() const
{
    if (!model() || model()->rowCount() == 0)
        return -1;
    // Probes near the viewport's top-left, past the spacing. A second probe a few pixels further
    // catches a point that fell between cells. If neither hits, row 0 is assumed.
    QModelIndex i = indexAt(QPoint(FHorzSpacing + 4, 4));
    if (!i.isValid())
        i = indexAt(QPoint(FHorzSpacing + 8, 8));
    return i.isValid() ? i.row() : 0;
}

int BrowserImagesView::ThumbWidth() const
{
    // A 147-wide cell at device pixel ratio 2 gives floor(139 * 2) = 278 device pixels; at 1.25 it
    // gives floor(173.75) = 173.
    return int(std::floor((FCellWidth - 2 * BrowserImagesDelegate::kBorder) * devicePixelRatioF()));
}

int BrowserImagesView::ThumbHeight() const
{
    return int(std::floor((FCellHeight - 2 * BrowserImagesDelegate::kBorder) * devicePixelRatioF()));
}

void BrowserImagesView::enterEvent(QEnterEvent* event)
{
    // Taking focus on hover lets wheel and keys act on the view under the mouse without a click.
    setFocus(Qt::MouseFocusReason);
    QListView::enterEvent(event);
}

void BrowserImagesView::leaveEvent(QEvent* event)
{
    // The page listens for this to forget its stored mouse position.
    emit MouseLeft();
    QListView::leaveEvent(event);
}

void BrowserImagesView::wheelEvent(QWheelEvent* event)
{
    if (!FFilmStrip) {
        QListView::wheelEvent(event);
        return;
    }
    // One cell per notch: down to the right, up to the left.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - notches * (FCellWidth + FHorzSpacing));
    }
    // Accepting keeps the wheel event from reaching the parent widgets.
    event->accept();
}

void BrowserImagesView::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so width() is already the new width when the spacing is
    // recomputed.
    QListView::resizeEvent(event);
    SpreadGridColumns();
}

} // namespace dravik::app
