#include "ProgramPages.h"

#include "TMainForm.h"
#include "batch/BatchWizardLauncher.h"
#include "browse/BrowserPageBinding.h"
#include "crop/CropDialogLauncher.h"
#include "editor/TMainHelper.h"
#include "print/PrintPageBinding.h"
#include "save/SavePageBinding.h"
#include "service/ServiceDialogs.h"
#include "service/TApplication.h"
#include "service/ServiceSchedule.h"

namespace dravik::app {


void InstallProgramPages(TMainForm& Form, editor::TMainHelper& Helper)
{
    InstallSavePage(Form, Helper);
    InstallPrintPage(Form, Helper);
    InstallCropDialog(Form, Helper);
    InstallBatchWizard(Form, Helper, InstallBrowserPage(Form, Helper));
    InstallServiceDialogs(Form, Helper);
}

void InstallServiceDialogs(TMainForm& Form, editor::TMainHelper& Helper)
{
    auto* service = new ServiceDialogs(&Form);
    TMainForm* form = &Form;
    QObject::connect(&Form, &TMainForm::TimerDialogsFired, service, [service, form] { service->onStartTimer(form); });
    QObject::connect(&Form, &TMainForm::UpdateDialogRequested, service, [service, form] { service->checkUpdatesNow(form); });
    QObject::connect(&Form, &TMainForm::AboutRequested, service, [service, form] { service->showAbout(form); });
    QObject::connect(&Form, &TMainForm::SocialInvitationDue, service,
                     [service, form](int variant) { service->onSecondRunClosing(form, variant); });
    Form.GetHooks().RestoreHiddenDialogs = [] { return service::RestoreHiddenDialogs(); };

    // What the error report says of the window.
    editor::TMainHelper* h = &Helper;
    TApplication::SetContextProvider([form, h] {
        static const char* const pages[] = {"PageView", "PageEditor", "PageSave", "PagePrint"};
        service::ErrorReportContext context;
        const int page = form->ActivePage();
        if (page >= 0 && page < 4)
            context.ActivePage = QString::fromLatin1(pages[page]);
        context.ImageFile = h->PathCurrentImg();
        const editor::BitmapPtr view = h->ViewImage();
        context.ImageSize = view ? QSize(view->width(), view->height()) : QSize(0, 0);
        return context;
    });
}

} // namespace dravik::app
