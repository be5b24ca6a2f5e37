/*
 * Builds the browser page and the film strip and wires them to the window and the editor
 * controller with signal connections. Folder requests reach the page, and the page's folder
 * changes, open requests and batch requests reach the window. Controller signals (loaded image,
 * stored settings, saved file) refresh the page's marks, its thumbnails and the strip. Page
 * switches carry the selected photograph both ways between the grid and the controller, and the
 * returned batch source is a child of the page.
 */
#include "BrowserPageBinding.h"

#include <memory>

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QToolButton>

#include "browse/BrowserFilmStrip.h"
#include "browse/BrowserHelper.h"
#include "browse/BrowserImagesView.h"
#include "browse/TBrowserPage.h"
#include "browse/TBrowserGridModel.h"
#include "editor/TEditorPage.h"
#include "editor/TMainHelper.h"
#include "state/TParamsLastUsed.h"
#include "TMainForm.h"

namespace dravik::app {

namespace {

// Only these two tags stand for a photograph. Cells with any other tag count neither as RAW files
// nor in the photograph index of the batch source.
bool isPhotoCell(const browse::TBrowserCell& cell)
{
    return cell.Tag == browse::ctFile || cell.Tag == browse::ctNoPhoto;
}

// Wraps the cell picture's memory as a 32-bit RGB image and copies it, so the returned image does
// not depend on the cell keeping its picture. A null or empty picture gives a null image.
QImage imageOf(const browse::TCellPicture& picture)
{
    if (!picture || picture->isEmpty())
        return {};
    return QImage(reinterpret_cast<const uchar*>(picture->bits()), picture->width(), picture->height(),
                  int(picture->bytesPerLine()), QImage::Format_RGB32)
        .copy();
}

// The browser page's RAW photographs for the batch wizard, in grid order.
class BrowserBatchSource final : public QObject, public BatchBrowserSource {
public:
    // The page is the QObject parent, so the page deletes this object along with itself.
    explicit BrowserBatchSource(TBrowserPage& Page) : QObject(&Page), FPage(Page) { }

    QString Folder() const override { return FPage.CurrentFolder(); }
    QStringList RawFiles() const override
    {
        QStringList files;
        for (int i = 0; i < FPage.Grid().Count(); ++i)
            if (isPhotoCell(FPage.Grid().Cell(i)))
                files << FPage.Grid().Cell(i).Caption;
        return files;
    }
    QImage Thumbnail(int Photo) const override
    {
        // n counts photograph cells only. With cells [non-photograph, photo A, photo B], Photo 1
        // is photo B at grid index 2. An index past the last photograph gives a null image.
        for (int i = 0, n = 0; i < FPage.Grid().Count(); ++i) {
            const browse::TBrowserCell& cell = FPage.Grid().Cell(i);
            if (!isPhotoCell(cell))
                continue;
            if (n++ == Photo)
                return imageOf(cell.Picture);
        }
        return QImage();
    }

private:
    TBrowserPage& FPage;
};

} // namespace

const BatchBrowserSource* InstallBrowserPage(TMainForm& Form, editor::TMainHelper& Helper)
{
    auto* page = new TBrowserPage(nullptr, nullptr, 2);
    Form.SetPageWidget(TMainForm::pgBrowser, page);
    page->SetThumbSizePosition(Form.ThumbSizePosition());

    // The film strip under the editor's view; the window moves it along with the view.
    auto* strip = new BrowserFilmStrip;
    strip->setObjectName(QStringLiteral("PanelBottomContainer"));
    if (QWidget* bottom = Form.EditorPage()->PanelEditorBottom()) {
        if (!bottom->layout())
            bottom->setLayout(new QVBoxLayout);
        bottom->layout()->addWidget(strip);
    }
    Form.SetFilmStrip(strip);
    // Shared, so the lambdas that capture it keep it alive as long as their connections last.
    auto helper = std::make_shared<TBrowserHelper>(page, strip, &Helper.ParamsLastUsed());

    TMainForm* form = &Form;
    editor::TMainHelper* h = &Helper;
    // The first folder request shows the start folder, and every later one opens the folder.
    auto started = std::make_shared<bool>(false);
    QObject::connect(&Form, &TMainForm::FolderRequested, page, [page, started](const QString& folder) {
        if (!*started) {
            *started = true;
            page->ShowStartFolder(folder);
        } else {
            page->OpenFolder(folder);
        }
    });
    QObject::connect(page, &TBrowserPage::FolderChanged, &Form, [form](const QString& path) { form->SetLastPath(path); });
    QObject::connect(page, &TBrowserPage::OpenInEditorRequested, &Form, [form, h](const QString& path) {
        h->setPathSelectedImg(path);
        form->ButtonPageViewClick(TMainForm::pgEditor);
    });
    QObject::connect(page, &TBrowserPage::ThumbnailsLoadFinished, page, [helper] { helper->BottomBrowserUpdate(false, false); });

    QObject::connect(&Form, &TMainForm::PageLeaving, page, [h, page](int from) {
        if (from == TMainForm::pgBrowser) {
            // The grid's selection becomes the selected photograph, without a message; the
            // window then checks that there is one.
            const QString selected = page->SelectedFilePath();
            if (!selected.isEmpty())
                h->setPathSelectedImg(selected);
            return;
        }
        // Any other page: the photograph is selected in the grid again, ready for the browser.
        const QString name = QFileInfo(h->PathSelectedImg()).fileName();
        if (name.isEmpty())
            return;
        const QString current = QFileInfo(page->SelectedFilePath()).fileName();
        // The photograph is already selected (names compared ignoring case), so the current index
        // is left as it is.
        if (current.compare(name, Qt::CaseInsensitive) == 0)
            return;
        const int row = page->Grid().GetImageIndexByCaption(name);
        // A negative row means the name is not in the grid, and the selection is then left alone.
        if (row >= 0)
            page->GridView()->setCurrentIndex(page->Grid().index(row));
    });
    QObject::connect(&Form, &TMainForm::PageChanged, page, [page](int shown) {
        if (shown == TMainForm::pgBrowser)
            page->RefreshMarks(); // the marks of photographs edited or saved meanwhile
    });

    QObject::connect(&Helper, &editor::TMainHelper::imageLoaded, page, [helper, h](const QString& path) {
        helper->SetEditorFiles(h->PathSelectedImg(), path, QFileInfo(path).absolutePath() + QLatin1Char('/'));
        helper->BottomBrowserUpdate(true, true);
    });
    QObject::connect(strip, &BrowserFilmStrip::FileChosen, &Form, [h, form](const QString& caption) {
        // The chosen caption is a file name in the folder of the photograph now in the editor.
        const QString path = QFileInfo(h->PathCurrentImg()).absoluteDir().filePath(caption);
        h->setPathSelectedImg(path);
        const int shown = form->ActivePage();
        h->LoadImageToEditor(path, shown == TMainForm::pgSave || shown == TMainForm::pgPrint, false);
    });
    const auto repaintMarks = [page, strip] {
        page->RefreshMarks();
        strip->View()->viewport()->update();
    };
    QObject::connect(&Helper, &editor::TMainHelper::paramsStored, page, repaintMarks);
    // The cell shows the stored settings: a change makes its picture again.
    QObject::connect(&Helper, &editor::TMainHelper::paramsStored, page,
                     [page](const QString& path) { page->RefreshThumbnail(path); });
    QObject::connect(&Helper, &editor::TMainHelper::fileMarkedSaved, page, repaintMarks);
    QObject::connect(page, &TBrowserPage::GoEditorRequested, &Form,
                     [form] { form->PageButton(TMainForm::pgEditor)->click(); });
    QObject::connect(page, &TBrowserPage::BatchRequested, &Form, &TMainForm::BatchProcessingRequested);
    page->SetShellPanelWidth(Form.ShellPanelWidth());
    QObject::connect(&Form, &TMainForm::Closing, page, [form, page] {
        form->SetThumbSizePosition(page->ThumbSizePosition());
        // A width of zero or less is not stored, so the window keeps its previous value.
        if (const int width = page->ShellPanelWidth(); width > 0)
            form->SetShellPanelWidth(width);
        page->StopLoader();
    });

    // Ownership passes to the page as QObject parent, and the caller gets a raw pointer it must
    // not delete.
    return std::make_unique<BrowserBatchSource>(*page).release(); // the page owns it
}

} // namespace dravik::app
