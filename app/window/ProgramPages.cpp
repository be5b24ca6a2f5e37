#include "ProgramPages.h"

#include "KeyboardHabits.h"
#include "TMainForm.h"
#include "batch/BatchWizardLauncher.h"
#include "browse/BrowserPageBinding.h"
#include "crop/CropDialogLauncher.h"
#include "editor/LevelsPanelBinding.h"
#include "editor/TMainHelper.h"
#include "print/PrintPageBinding.h"
#include "save/SavePageBinding.h"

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
