#include "ProgramStart.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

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

bool InstallQtTranslations(QCoreApplication& App)
{
    auto translator = std::make_unique<QTranslator>(&App);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(translator.release());
}

ProgramWindow::ProgramWindow() = default;
ProgramWindow::~ProgramWindow() = default;
ProgramWindow::ProgramWindow(ProgramWindow&&) noexcept = default;

ProgramWindow CreateProgramWindow()
{
    ProgramWindow w;
    // The process-wide editor controller before the window, freed after it.
    w.Helper = std::make_unique<editor::TMainHelper>(state::SettingsStore::AppDataDir());
    w.Window = std::make_unique<TMainForm>(*w.Helper);
    // The stored placement first: the pages take the tree width and thumbnail size from it.
    w.Window->LoadPlacement();
    InstallProgramPages(*w.Window, *w.Helper);
    return w;
}

int RunProgram(const QStringList& Arguments)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return 2;
    ApplyDarkTheme(*app);
    InstallQtTranslations(*app);

    // Private fonts before any window exists.
    QList<int> fonts = LoadPrivateFonts(state::SettingsStore::InstallDataDir() + QStringLiteral("Fonts"),
        QFontDatabase::families());

    int result = 0;
    if (!InstallationComplete()) {
        QMessageBox::information(nullptr, QStringLiteral("Dravik"), MissingComponentsMessage());
        result = 1;
    } else {
        ProgramWindow program = CreateProgramWindow();
        std::unique_ptr<editor::TMainHelper>& mainHelper = program.Helper;
        std::unique_ptr<TMainForm>& window = program.Window;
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
