#pragma once

namespace dravik::app {

class TMainForm;

// The keys photographers bring from other photo programs, beyond the window's own F1 and Ctrl+Z.
// On the editor and save pages: Page Down / Page Up (and Ctrl+Right / Ctrl+Left) open the next /
// previous photograph of the film strip, Ctrl+S is "СОХРАНИТЬ КАК ИЗОБРАЖЕНИЕ" of the page shown,
// Ctrl+Shift+S the one-click save with the preset of the last one. F11 switches full screen on
// every page; the window comes back to its place (maximized or not) after it. Each is an action of
// the window (named "MenuItemNextPhoto", "MenuItemPreviousPhoto", "MenuItemSaveAsImage",
// "MenuItemSaveOneClick", "MenuItemFullScreen") that its main menu lists, so the menu shows the
// keys. Keys do nothing while the window is locked (a photograph is loading).
void InstallKeyboardHabits(TMainForm& Form);

} // namespace dravik::app
