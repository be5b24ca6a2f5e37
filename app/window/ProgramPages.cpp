#include "ProgramPages.h"

#include "BatchWizardLauncher.h"
#include "BrowserPageBinding.h"
#include "CropDialogLauncher.h"
#include "KeyboardHabits.h"
#include "LevelsPanelBinding.h"
#include "PrintPageBinding.h"
#include "SavePageBinding.h"
#include "TMainForm.h"
#include "editor/TMainHelper.h"

namespace dravik::app {

void InstallProgramPages(TMainForm& Form, editor::TMainHelper& Helper)
{
    InstallLevelsPanel(Form, Helper);
    InstallSavePage(Form, Helper);
    InstallPrintPage(Form, Helper);
    InstallCropDialog(Form, Helper);
    InstallBatchWizard(Form, Helper, InstallBrowserPage(Form, Helper));
    InstallKeyboardHabits(Form);
}

} // namespace dravik::app
