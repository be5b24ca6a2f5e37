#include "ProgramStart.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMessageBox>

#include "DarkTheme.h"
#include "ServiceDialogsBinding.h"
#include "service/ServiceDialogs.h"
#include "service/TApplication.h"
#include "FontUtils.h"
#include "InstallationCheck.h"
#include "ProgramPages.h"
#include "TMainForm.h"
#include "editor/TMainHelper.h"
#include "state/SettingsStore.h"

namespace dravik::app {

int RunProgram(const QStringList& Arguments)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return 2;
    ApplyDarkTheme(*app);

    // Private fonts before any window exists.
    QList<int> fonts = LoadPrivateFonts(state::SettingsStore::InstallDataDir() + QStringLiteral("Fonts"),
        QFontDatabase::families());

    int result = 0;
    if (!InstallationComplete()) {
        QMessageBox::information(nullptr, QStringLiteral("Dravik"), MissingComponentsMessage());
        result = 1;
    } else {
        // The process-wide editor controller before the window, freed after it.
        auto mainHelper = std::make_unique<editor::TMainHelper>(state::SettingsStore::AppDataDir());
        auto window = std::make_unique<TMainForm>(*mainHelper);
        InstallProgramPages(*window, *mainHelper);
        window->LoadPlacement();
        ServiceDialogs dialogs;
        AttachServiceDialogs(*window, *mainHelper, dialogs);
        const bool opened = Arguments.isEmpty() || window->OpenPath(Arguments.first());
        if (!opened)
            QMessageBox::information(window.get(), QStringLiteral("Dravik"),
                QStringLiteral("Файл или папка не найдены:\n%1").arg(QDir::toNativeSeparators(Arguments.first())));
        window->show();
        result = QApplication::exec();
        TApplication::SetContextProvider({});
        window.reset();
        mainHelper->CancelAll();
    }
    UnloadPrivateFonts(fonts);
    return result;
}

} // namespace dravik::app
