#pragma once

#include <QColor>

class QApplication;

namespace dravik::app {

// The one look of the program: Fusion with a dark palette and one application-wide style sheet
// (selectors by object name), set by the main window's start-up. No widget styles itself.
inline constexpr QColor kZoomViewBackground {0x1A, 0x1C, 0x1F};

void ApplyDarkTheme(QApplication& app);

} // namespace dravik::app
