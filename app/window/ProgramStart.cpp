#include "ProgramStart.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QThreadPool>

#include "DarkTheme.h"
#include "ServiceDialogsBinding.h"
#include "service/ServiceDialogs.h"
#include "service/TApplication.h"
#include "FontUtils.h"
#include "InstallationCheck.h"
#include "ProgramPages.h"
#include "TMainForm.h"
#include "TerminationSignals.h"
#include "editor/TMainHelper.h"
#include "output/SafeFileWriter.h"
#include "state/FileSystemRules.h"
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

namespace {

// What writers killed in an earlier run left in the folders the program last worked in, removed
// off the UI thread (a folder may be slow to list).
void RemoveLeftoversInLastFolders()
{
    using state::SettingsStore;
    QStringList folders;
    for (const QString& key : {state::settings::kLastPath, state::settings::kBatchOutputDir}) {
        const QString folder = SettingsStore::RegReadString(key);
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    if (!folders.isEmpty())
        QThreadPool::globalInstance()->start([folders] {
            for (const QString& folder : folders)
                output::removeStaleTemporaryFiles(folder);
        });
}

QString EntryProblemMessage(const QString& Path)
{
    return state::EntryProblemMessage(
        Path, QStringLiteral("Файл или папка не найдены:\n%1").arg(QDir::toNativeSeparators(Path)));
}

} // namespace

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
        RemoveLeftoversInLastFolders();
        ServiceDialogs dialogs;
        AttachServiceDialogs(*window, *mainHelper, dialogs);
        const bool opened = Arguments.isEmpty() || window->OpenPath(Arguments.first());
        if (!opened)
            QMessageBox::information(window.get(), QStringLiteral("Dravik"), EntryProblemMessage(Arguments.first()));
        // The end of a session closes the window as its close button does; every event loop
        // then ends, a modal dialog's included.
        TerminationSignals sessionEnd([w = window.get()] {
            w->CloseWithoutQuestions();
            QCoreApplication::exit(0);
        });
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
