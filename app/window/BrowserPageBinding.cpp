#include "BrowserPageBinding.h"

#include <memory>

#include <QFileInfo>
#include <QMessageBox>
#include <QToolButton>

#include "TMainForm.h"
#include "browse/TBrowserPage.h"
#include "editor/TMainHelper.h"

namespace dravik::app {

void AttachBrowserPage(TMainForm& Form, editor::TMainHelper& MainHelper)
{
    auto page = std::make_unique<TBrowserPage>();
    TBrowserPage* browser = page.get();
    Form.SetPageWidget(TMainForm::pgBrowser, page.release()); // owned by the window
    browser->SetThumbSizePosition(Form.ThumbSizePosition());

    TMainForm::Hooks& hooks = Form.GetHooks();
    hooks.LeaveBrowser = [&Form, &MainHelper, browser] {
        // The grid's selection becomes the selected photograph, without a message.
        const QString selected = browser->SelectedFilePath();
        if (!selected.isEmpty())
            MainHelper.setPathSelectedImg(selected);
        if (QFileInfo(MainHelper.PathCurrentImg()).isFile())
            return true;
        if (!selected.isEmpty() && QFileInfo(selected).isFile())
            return true;
        QMessageBox::information(&Form, QStringLiteral("Файл не выбран"),
            QStringLiteral("Для того чтобы продолжить, пожалуйста, выберите RAW-файл."));
        return false;
    };
    QObject::connect(&Form, &TMainForm::Closing, browser, [&Form, browser] {
        browser->StopLoader();
        Form.SetThumbSizePosition(browser->ThumbSizePosition());
    });
    QObject::connect(&Form, &TMainForm::FolderRequested, browser, [browser](const QString& folder) {
        browser->OpenFolder(folder);
    });
    QObject::connect(browser, &TBrowserPage::FolderChanged, &Form, [&Form](const QString& folder) {
        Form.SetLastPath(folder);
    });
    QObject::connect(browser, &TBrowserPage::OpenInEditorRequested, &Form, [&Form, &MainHelper](const QString& path) {
        MainHelper.setPathSelectedImg(path);
        Form.ButtonPageViewClick(TMainForm::pgEditor);
    });
    // The first folder: the last one (or the command line's), else the tree's own choice.
    browser->ShowStartFolder(Form.LastPath());
}

} // namespace dravik::app
