#include "ProgramPages.h"

#include <QDir>

#include "TMainForm.h"
#include "batch/BatchWizardLauncher.h"
#include "crop/CropDialogLauncher.h"
#include "editor/TMainHelper.h"
#include "print/PrintPageBinding.h"
#include "save/SavePageBinding.h"
#include "state/NaturalCompare.h"

namespace dravik::app {

namespace {

// The RAW photographs of a folder in natural order.
QStringList rawFilesOf(const QString& folder)
{
    static const QStringList patterns{"*.cr2", "*.cr3", "*.crw", "*.nef", "*.nrw", "*.arw", "*.sr2", "*.srf",
                                      "*.dng", "*.orf", "*.rw2", "*.raf", "*.pef", "*.kdc", "*.dcr", "*.mrw",
                                      "*.3fr", "*.erf", "*.mef", "*.mos", "*.iiq", "*.rwl", "*.srw", "*.raw", "*.x3f"};
    QStringList files = QDir(folder).entryList(patterns, QDir::Files | QDir::Readable, QDir::NoSort);
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return state::NaturalCompare(a, b) < 0; });
    return files;
}

} // namespace

void InstallProgramPages(TMainForm& Form, editor::TMainHelper& Helper)
{
    InstallSavePage(Form, Helper);
    InstallPrintPage(Form, Helper);
    InstallCropDialog(Form, Helper);
    TMainForm* form = &Form;
    InstallBatchWizard(Form, Helper, {[form] { return form->LastPath(); },
                                      [form] { return rawFilesOf(form->LastPath()); }, {}});
}

} // namespace dravik::app
