#pragma once

#include <memory>

#include <QStringList>

class QCoreApplication;

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;

// Qt's own texts (standard buttons, file and page-setup dialogs) in Russian, from the
// translations installed with Qt. False when they are not found; the texts stay English then.
bool InstallQtTranslations(QCoreApplication& App);

// The main window as the program makes it: the editor controller, the window with its stored
// placement and browser layout, and its pages.
struct ProgramWindow {
    std::unique_ptr<editor::TMainHelper> Helper;
    std::unique_ptr<TMainForm> Window;
    ProgramWindow();
    ~ProgramWindow();
    ProgramWindow(ProgramWindow&&) noexcept;
};
ProgramWindow CreateProgramWindow();

// The program from its start to its end, once the application object exists: the look, the
// private fonts, the installation check (a message and the end when something is missing), the
// main window with the command line's photograph or folder, the event loop, and the fonts
// unloaded. Arguments: the command line without the program's name. Returns the exit code.
int RunProgram(const QStringList& Arguments);

} // namespace dravik::app
