/*
 * Saves and restores the main window's placement in SettingsStore, reaching the window only
 * through WindowPlacementTarget. Saving folds each write's result into one flag. Loading sets
 * place and size first, then show state, panel width, thumbnail position and last path.
 */
#include "state/WindowSettings.h"

#include "state/SettingsStore.h"

namespace dravik::state {

using namespace settings;

bool SaveWindowSettings(const WindowPlacementTarget& window)
{
    bool ok = SettingsStore::RegWriteInteger(kMF_State, int(window.windowState()));
    if (window.windowState() != WindowShowState::Maximized) {
        const QRect g = window.geometry();
        // The call comes before `&& ok`, so each write still runs after an earlier one failed.
        ok = SettingsStore::RegWriteInteger(kMF_SizeW, g.width()) && ok;
        ok = SettingsStore::RegWriteInteger(kMF_SizeH, g.height()) && ok;
        ok = SettingsStore::RegWriteInteger(kMF_PosX, g.left()) && ok;
        ok = SettingsStore::RegWriteInteger(kMF_PosY, g.top()) && ok;
    }
    ok = SettingsStore::RegWriteInteger(kMF_ShellPanelW, window.shellPanelWidth()) && ok;
    ok = SettingsStore::RegWriteInteger(kMF_ThumbSize, window.thumbSizePosition()) && ok;
    ok = SettingsStore::RegWriteString(kLastPath, window.lastPath()) && ok;
    return ok;
}

bool LoadWindowSettings(WindowPlacementTarget& window)
{
    if (!SettingsStore::KeyReadable())
        return false;
    const QSize designed = window.designedSize();
    // Missing position keys give 0, which the centring check below catches; a missing size falls
    // back to the designed size.
    const QRect wanted(SettingsStore::RegReadInteger(kMF_PosX, 0), SettingsStore::RegReadInteger(kMF_PosY, 0),
        SettingsStore::RegReadInteger(kMF_SizeW, designed.width()),
        SettingsStore::RegReadInteger(kMF_SizeH, designed.height()));
    window.setGeometry(wanted);
    // The geometry is read back, so the check sees what the window reports after applying it.
    const QRect placed = window.geometry();
    if (placed.left() == 0 || placed.top() == 0)
        window.centreOnScreen();

    int state = SettingsStore::RegReadInteger(kMF_State, 0);
    // An out-of-range stored state, say 5, becomes Normal before the cast to the enum.
    if (state < 0 || state > 2)
        state = 0;
    const auto show = WindowShowState(state);
    window.setWindowState(show);
    if (show == WindowShowState::Maximized)
        window.centreOnDesktopForRestore();
    window.setRestoreButtonDown(show == WindowShowState::Maximized);

    window.setShellPanelWidth(SettingsStore::RegReadInteger(kMF_ShellPanelW, kDefaultShellPanelWidth));
    window.setThumbSizePosition(SettingsStore::RegReadInteger(kMF_ThumbSize, 0));
    window.setLastPath(SettingsStore::RegReadString(kLastPath));
    return true;
}

} // namespace dravik::state
