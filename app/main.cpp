#include <memory>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStringList>

#include "state/SettingsStore.h"
#include "window/DarkTheme.h"
#include "window/FontUtils.h"
#include "window/InstallationCheck.h"
#include "window/TMainForm.h"

using namespace dravik;

// dravik [PHOTO | FOLDER]: the converter; a photograph opens in the editor, a folder in the browser.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zelmar Software"));
    QApplication::setApplicationName(QStringLiteral("Dravik"));
    app::ApplyDarkTheme(app);

    // Private fonts before any window exists.
    QList<int> fonts = app::LoadPrivateFonts(state::SettingsStore::InstallDataDir() + QStringLiteral("Fonts"),
        QFontDatabase::families());

    int result = 0;
    if (!app::InstallationComplete()) {
        QMessageBox::information(nullptr, QStringLiteral("Dravik"), app::MissingComponentsMessage());
        result = 1;
    } else {
        auto window = std::make_unique<app::TMainForm>();
        window->LoadPlacement();
        const QStringList args = QApplication::arguments();
        if (args.size() > 1 && !window->OpenPath(args.at(1)))
            QMessageBox::information(window.get(), QStringLiteral("Dravik"),
                QStringLiteral("Файл или папка не найдены:\n%1").arg(QDir::toNativeSeparators(args.at(1))));
        window->show();
        result = app.exec();
    }
    app::UnloadPrivateFonts(fonts);
    return result;
}
