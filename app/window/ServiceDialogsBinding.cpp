#include "ServiceDialogsBinding.h"

#include <QPointer>

#include "TMainForm.h"
#include "editor/TMainHelper.h"
#include "service/ServiceDialogs.h"
#include "service/TApplication.h"
#include "widgets/TImageZoomForm.h"

namespace dravik::app {

void AttachServiceDialogs(TMainForm& Form, editor::TMainHelper& MainHelper, ServiceDialogs& Dialogs)
{
    QObject::connect(&Form, &TMainForm::TimerDialogsFired, &Dialogs, [&Form, &Dialogs] { Dialogs.onStartTimer(&Form); });
    QObject::connect(&Form, &TMainForm::UpdateDialogRequested, &Dialogs, [&Form, &Dialogs] { Dialogs.checkUpdatesNow(&Form); });
    QObject::connect(&Form, &TMainForm::AboutRequested, &Dialogs, [&Form, &Dialogs] { Dialogs.showAbout(&Form); });
    QObject::connect(&Form, &TMainForm::SocialInvitationDue, &Dialogs,
        [&Form, &Dialogs](int Variant) { Dialogs.onSecondRunClosing(&Form, Variant); });

    QPointer<TMainForm> form(&Form);
    editor::TMainHelper* helper = &MainHelper;
    TApplication::SetContextProvider([form, helper] {
        service::ErrorReportContext c;
        if (!form)
            return c;
        static const char* const pages[] = {"PageView", "PageEditor", "PageSave", "PagePrint"};
        const int page = form->ActivePage();
        if (page >= 0 && page < TMainForm::kPageCount)
            c.ActivePage = QString::fromLatin1(pages[page]);
        c.ImageFile = helper->PathCurrentImg();
        const imaging::Bitmap32& shown = form->EditorZoomView()->Bitmap();
        c.ImageSize = QSize(shown.width(), shown.height());
        return c;
    });
}

} // namespace dravik::app
