#pragma once

#include <QMenu>

namespace dravik::app {

// A popup menu that reports, once it has closed, that it closed (a QMenu with an OnClose signal).
class TPyPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPyPopupMenu(QWidget* parent = nullptr);

    // Shows the menu at a screen position; OnClose follows its closing.
    void Popup(int X, int Y);

signals:
    void OnClose();
};

} // namespace dravik::app
