#pragma once

#include <QRect>
#include <QSize>
#include <QString>

namespace dravik::state {

// The main window's show state as stored in "MF_State".
enum class WindowShowState { Normal = 0, Minimized = 1, Maximized = 2 };

// What the window placement needs of the main window; the window implements it and hands itself
// to SaveWindowSettings / LoadWindowSettings.
class WindowPlacementTarget {
public:
    virtual ~WindowPlacementTarget() = default;

    virtual WindowShowState windowState() const = 0;
    // Left, top, width and height of the window as it is now.
    virtual QRect geometry() const = 0;
    virtual int shellPanelWidth() const = 0;
    virtual int thumbSizePosition() const = 0;
    virtual QString lastPath() const = 0;

    // The size the window was designed with, used when no size is stored.
    virtual QSize designedSize() const = 0;
    virtual void setGeometry(const QRect& geometry) = 0;
    virtual void centreOnScreen() = 0;
    virtual void setWindowState(WindowShowState state) = 0;
    // Places the restored (normal) geometry in the middle of the desktop, for a maximized window.
    virtual void centreOnDesktopForRestore() = 0;
    // The title bar's restore button `ButtonRestore`, shown pressed while maximized.
    virtual void setRestoreButtonDown(bool down) = 0;
    virtual void setShellPanelWidth(int width) = 0;
    virtual void setThumbSizePosition(int position) = 0;
    virtual void setLastPath(const QString& path) = 0;
};

inline constexpr int kDefaultShellPanelWidth = 185;

// Writes "MF_State"; size and place ("MF_SizeW", "MF_SizeH", "MF_PosX", "MF_PosY") only when the
// window is not maximized, so a maximized window keeps its last normal size and place; then
// "MF_ShellPanelW", "MF_ThumbSize" and "LastPath". False when the settings could not be written.
bool SaveWindowSettings(const WindowPlacementTarget& window);

// Applies the stored values: place and size (centred when the resulting left or top is 0), show
// state (a maximized window is centred for its restore and its restore button pressed), folder
// panel width (185 when missing), thumbnail-size position and last path. False, with nothing
// applied, when the settings cannot be read.
bool LoadWindowSettings(WindowPlacementTarget& window);

} // namespace dravik::state
