#pragma once

#include <QStringList>

namespace dravik::app {

// The program from its start to its end, once the application object exists: the look, the
// private fonts, the installation check (a message and the end when something is missing), the
// main window with the command line's photograph or folder, the event loop, and the fonts
// unloaded. Arguments: the command line without the program's name. Returns the exit code.
int RunProgram(const QStringList& Arguments);

} // namespace dravik::app
