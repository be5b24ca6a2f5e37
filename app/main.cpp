#include <QStringList>

#include "service/TApplication.h"
#include "window/ProgramStart.h"

// dravik [PHOTO | FOLDER]: the converter; a photograph opens in the editor, a folder in the browser.
int main(int argc, char** argv)
{
    // An exception that escapes an event handler is shown in the error report; the program goes on.
    dravik::app::TApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zelmar Software"));
    QApplication::setApplicationName(QStringLiteral("Dravik"));
    QApplication::setApplicationVersion(QStringLiteral(DRAVIK_VERSION));
    return dravik::app::RunProgram(QApplication::arguments().mid(1));
}
