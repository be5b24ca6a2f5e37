#include "ProgramStart.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMessageBox>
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
    const QString problem = state::EntryProblemText(Path);
    if (problem.isEmpty())
        return QStringLiteral("Файл или папка не найдены:\n%1").arg(QDir::toNativeSeparators(Path));
    return QStringLiteral("Не удалось открыть «%1»: %2.").arg(QDir::toNativeSeparators(Path), problem);
}

} // namespace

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
