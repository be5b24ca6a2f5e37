/*
 * Shows a collapsible bottom strip: a flat toggle button above a fixed-height panel that holds a
 * one-row image view over the strip's own grid model. Mouse releases, double-clicks and Enter
 * presses on the view are caught by the event filter before the view handles them, and only file
 * cells become FileChosen. A click on anything else puts the selection back on the edited
 * photograph. ChooseNeighbour walks the grid from the current row, or else the edited caption's
 * row, to the next file cell. Hiding sets the panel's fixed height to 0, and IsStripShown reads
 * that height back.
 */
#include "browse/BrowserFilmStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "browse/BrowserImagesView.h"

namespace dravik::app {

namespace {
// The toggle's text shows the state: kShown while the panel is open and kHidden while it is
// collapsed.
const QString kShown = QStringLiteral("▼   ▼   ▼");
const QString kHidden = QStringLiteral("▲   ▲   ▲");
} // namespace

BrowserFilmStrip::BrowserFilmStrip(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The toggle starts with kShown because the panel below it starts at kStripHeight.
    FToggle = new QPushButton(kShown, this);
    FToggle->setObjectName(QStringLiteral("PanelHideBottomBrowser"));
    FToggle->setFlat(true);
    FToggle->setFixedHeight(14);
    FToggle->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FToggle);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PanelBottomBrowser"));
    FPanel->setFixedHeight(kStripHeight);
    auto* panelLayout = new QVBoxLayout(FPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    FView = new BrowserImagesView(true, FPanel);
    FView->setModel(&FGrid);
    panelLayout->addWidget(FView);
    layout->addWidget(FPanel);

    // Mouse events arrive at the viewport, but key presses go to the view itself, so the filter is
    // installed on both.
    FView->viewport()->installEventFilter(this);
    FView->installEventFilter(this);
    connect(FToggle, &QPushButton::clicked, this, &BrowserFilmStrip::PanelEditorHideBottomBrowserClick);
}

bool BrowserFilmStrip::IsStripShown() const
{
    // Both must be at least 1: maximumHeight drops to 0 as soon as the strip is hidden, while
    // height() may only follow after the layout runs.
    return FPanel->height() >= 1 && FPanel->maximumHeight() >= 1;
}

void BrowserFilmStrip::PanelEditorHideBottomBrowserClick()
{
    // The fixed maximum height is the state flag: below 1 means collapsed, so the click restores
    // kStripHeight; otherwise the panel collapses to 0.
    if (FPanel->maximumHeight() < 1) {
        FPanel->setFixedHeight(kStripHeight);
        FToggle->setText(kShown);
    } else {
        FPanel->setFixedHeight(0);
        FToggle->setText(kHidden);
    }
}

bool BrowserFilmStrip::SelectCaption(const QString& Caption, bool Centre)
{
    // A negative row means no cell has this caption, and the view's selection is left as it was.
    const int row = FGrid.GetImageIndexByCaption(Caption);
    if (row < 0)
        return false;
    FView->SelectRow(row, false);
    if (Centre)
        FView->CentreOnRow(row);
    return true;
}

bool BrowserFilmStrip::ChooseNeighbour(int Step)
{
    int row = FView->CurrentRow();
    if (row < 0)
        row = FGrid.GetImageIndexByCaption(FEditedCaption);
    // Only the sign of Step is used, so a Step of 5 moves one photograph, the same as 1.
    if (row < 0 || Step == 0)
        return false;
    const int direction = Step > 0 ? 1 : -1;
    // For example, from row 4 with Step -1 the loop tries 3, 2, 1, 0 and stops at the first file
    // cell; if none is found it returns false and the selection does not change.
    for (int r = row + direction; r >= 0 && r < FGrid.Count(); r += direction) {
        if (FGrid.Cell(r).Tag != browse::ctFile)
            continue;
        FView->SelectRow(r, false);
        FView->CentreOnRow(r);
        emit FileChosen(FGrid.Cell(r).Caption);
        return true;
    }
    return false;
}

void BrowserFilmStrip::BrowserImagesBottomClick(const QPoint& Pos)
{
    // A click on empty space or on a non-file cell opens nothing; the selection goes back to the
    // edited photograph, or is cleared when that photograph is not in the strip.
    const QModelIndex i = FView->indexAt(Pos);
    if (!i.isValid() || FGrid.Cell(i.row()).Tag != browse::ctFile) {
        if (!SelectCaption(FEditedCaption, false))
            FView->clearSelection();
        return;
    }
    FView->SelectRow(i.row(), false);
    // Focus moves to the view so that a later Enter press reaches the filter.
    FView->setFocus();
    emit FileChosen(FGrid.Cell(i.row()).Caption);
}

bool BrowserFilmStrip::eventFilter(QObject* watched, QEvent* event)
{
    // Left-button releases are consumed so the view does no click handling of its own; other
    // buttons pass through.
    if (watched == FView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            BrowserImagesBottomClick(me->position().toPoint());
            return true;
        }
    }
    // Double-clicks are swallowed because the release before them has already opened the file.
    if (watched == FView->viewport() && event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (watched == FView && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Enter is consumed even on a non-file row, so the view never acts on it.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            const int row = FView->CurrentRow();
            if (row >= 0 && FGrid.Cell(row).Tag == browse::ctFile)
                emit FileChosen(FGrid.Cell(row).Caption);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dravik::app
