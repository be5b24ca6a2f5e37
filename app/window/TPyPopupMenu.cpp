#include "TPyPopupMenu.h"

namespace dravik::app {

TPyPopupMenu::TPyPopupMenu(QWidget* parent)
    : QMenu(parent)
{
    // Queued, so the report comes after the menu is gone and after its chosen action has run.
    connect(this, &QMenu::aboutToHide, this, [this] { emit OnClose(); }, Qt::QueuedConnection);
}

void TPyPopupMenu::Popup(int X, int Y)
{
    popup(QPoint(X, Y));
}

} // namespace dravik::app
