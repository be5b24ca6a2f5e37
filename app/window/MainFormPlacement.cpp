#include "MainFormPlacement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include "TMainForm.h"

namespace dravik::app {

namespace {

QRect availableArea(const QWidget& w)
{
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

} // namespace

state::WindowShowState MainFormPlacement::windowState() const
{
    if (FForm.isMaximized())
        return state::WindowShowState::Maximized;
    if (FForm.isMinimized())
        return state::WindowShowState::Minimized;
    return state::WindowShowState::Normal;
}

QRect MainFormPlacement::geometry() const
{
    // While maximized or full screen Qt keeps the normal place and size for the restore.
    return FForm.isMaximized() || FForm.isMinimized() || FForm.isFullScreen() ? FForm.normalGeometry() : FForm.geometry();
}

int MainFormPlacement::shellPanelWidth() const
{
    return FForm.ShellPanelWidth();
}

int MainFormPlacement::thumbSizePosition() const
{
    return FForm.ThumbSizePosition();
}

QString MainFormPlacement::lastPath() const
{
    return FForm.LastPath();
}

QSize MainFormPlacement::designedSize() const
{
    return TMainForm::kDesignedSize;
}

void MainFormPlacement::setGeometry(const QRect& geometry)
{
    FForm.setGeometry(geometry.topLeft().x(), geometry.topLeft().y(),
        std::max(geometry.width(), TMainForm::kMinimumSize.width()),
        std::max(geometry.height(), TMainForm::kMinimumSize.height()));
}

void MainFormPlacement::centreOnScreen()
{
    const QRect area = availableArea(FForm);
    QRect g = FForm.geometry();
    // On a screen smaller than the window, the window shrinks to it (never below its minimum) and
    // keeps its top-left corner, and so its title bar, on the screen.
    g.setSize(g.size().boundedTo(area.size()).expandedTo(FForm.minimumSize()));
    g.moveCenter(area.center());
    g.moveTopLeft(QPoint(std::max(g.left(), area.left()), std::max(g.top(), area.top())));
    FForm.setGeometry(g);
}

void MainFormPlacement::setWindowState(state::WindowShowState state)
{
    switch (state) {
    case state::WindowShowState::Maximized:
        FForm.setWindowState(Qt::WindowMaximized);
        break;
    case state::WindowShowState::Minimized:
        FForm.setWindowState(Qt::WindowMinimized);
        break;
    case state::WindowShowState::Normal:
        FForm.setWindowState(Qt::WindowNoState);
        break;
    }
}

void MainFormPlacement::centreOnDesktopForRestore()
{
    // Moving a maximized window would drop it out of the maximized state on some platforms.
    const Qt::WindowStates states = FForm.windowState();
    FForm.setWindowState(Qt::WindowNoState);
    centreOnScreen();
    FForm.setWindowState(states);
}

void MainFormPlacement::setRestoreButtonDown(bool down)
{
    FForm.SetRestoreButtonDown(down);
}

void MainFormPlacement::setShellPanelWidth(int width)
{
    FForm.SetShellPanelWidth(width);
}

void MainFormPlacement::setThumbSizePosition(int position)
{
    FForm.SetThumbSizePosition(position);
}

void MainFormPlacement::setLastPath(const QString& path)
{
    FForm.SetLastPath(path);
}

} // namespace dravik::app
