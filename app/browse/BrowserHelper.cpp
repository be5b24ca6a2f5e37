/*
 * Keeps the editor page's film strip in step with the browser page's grid. The constructor wires
 * two paths. The browser grid's dataChanged forwards each changed row's picture to the strip, and
 * the delegate's missing-picture callback queues a single deferred full copy. These paths, and
 * BottomBrowserUpdate when a photograph is loaded, act only while the folder set by SetEditorFiles
 * matches the browser's directory. The two are compared ignoring case, with a trailing slash
 * added.
 */
#include "browse/BrowserHelper.h"

#include <QFileInfo>
#include <QTimer>

#include "browse/BrowserFilmStrip.h"
#include "browse/BrowserImagesDelegate.h"
#include "browse/BrowserImagesView.h"
#include "browse/FolderListing.h"
#include "browse/TBrowserPage.h"
#include "state/TParamsLastUsed.h"

namespace dravik::app {

TBrowserHelper::TBrowserHelper(TBrowserPage* Page, BrowserFilmStrip* Strip, state::TParamsLastUsed* ParamsEditor)
    : FPage(Page)
    , FStrip(Strip)
{
    // State marks are drawn only when folder memory is given; without it the strip shows no state
    // icons.
    if (ParamsEditor)
        FStrip->View()->Delegate()->SetMarkOf(BrowserImagesDelegate::MarksOf(ParamsEditor));
    // A picture made again in the browser (a photograph's settings changed) goes to the strip.
    QObject::connect(&FPage->Grid(), &QAbstractItemModel::dataChanged, FStrip,
                     [this](const QModelIndex& From, const QModelIndex& To) {
                         for (int row = From.row(); row <= To.row(); ++row)
                             PictureChanged(row);
                     });
    // A strip cell drawn without its picture asks for the pictures the browser has by now; the
    // copy runs after the paint, never inside it.
    FStrip->View()->Delegate()->SetOnMissingPicture([this] {
        // One paint can report many empty cells; the flag folds them into a single copy and is
        // cleared before the copy runs, so misses after it can queue again.
        if (FUpdateQueued)
            return;
        FUpdateQueued = true;
        // A zero-delay timer runs the copy after the paint returns; using FStrip as the context
        // drops the copy if the strip is destroyed.
        QTimer::singleShot(0, FStrip, [this] {
            FUpdateQueued = false;
            BottomBrowserUpdate(false, false);
        });
    });
}

void TBrowserHelper::SetEditorFiles(const QString& PathSelectedImg, const QString& PathCurrentImg,
                                    const QString& EditorFolder)
{
    FPathSelectedImg = PathSelectedImg;
    FPathCurrentImg = PathCurrentImg;
    FEditorFolder = EditorFolder;
    // The chosen path wins when it names an existing file; otherwise the loaded file is used. Only
    // the bare file name is kept, because strip captions are file names.
    const QString current = QFileInfo(PathSelectedImg).isFile() ? PathSelectedImg : PathCurrentImg;
    FStrip->SetEditedCaption(current.isEmpty() ? QString() : QFileInfo(current).fileName());
}

void TBrowserHelper::CopyImgThumbnails(const browse::TBrowserGridModel* Src, browse::TBrowserGridModel* Dst, bool Reload)
{
    browse::CopyImgThumbnails(Src ? *Src : FPage->Grid(), Dst ? *Dst : FStrip->Grid(), Reload);
}

void TBrowserHelper::BottomBrowserUpdate(bool Reload, bool SetSelection)
{
    // With nothing in the editor, the strip follows whatever folder is browsed. With a photograph
    // loaded, it follows only the same folder: "C:/Photos" and "c:/photos/" both become
    // "c:/photos/" and match.
    const bool loaded = !FPathCurrentImg.isEmpty() || !FPathSelectedImg.isEmpty();
    const QString browsed = browse::WithTrailingSlash(FPage->ParamsLastUsedBrowser().Directory());
    if (loaded && browse::WithTrailingSlash(FEditorFolder).toLower() != browsed.toLower())
        return;
    CopyImgThumbnails(nullptr, nullptr, Reload);
    if (SetSelection) {
        const QString path = QFileInfo(FPathSelectedImg).isFile() ? FPathSelectedImg : FPathCurrentImg;
        FStrip->SelectCaption(QFileInfo(path).fileName(), true);
    }
}

void TBrowserHelper::PictureChanged(int Row)
{
    const browse::TBrowserGridModel& grid = FPage->Grid();
    // Only file cells that have a picture are forwarded.
    if (!grid.IsValidIndex(Row) || grid.Cell(Row).Tag != browse::ctFile || !grid.Cell(Row).Picture)
        return;
    const QString browsed = browse::WithTrailingSlash(FPage->ParamsLastUsedBrowser().Directory());
    if (browse::WithTrailingSlash(FEditorFolder).toLower() != browsed.toLower())
        return;
    browse::TBrowserGridModel& strip = FStrip->Grid();
    const int to = strip.GetImageIndexByCaption(grid.Cell(Row).Caption);
    // A strip cell is replaced only when it already has a different picture, and it keeps its own
    // tag; a cell without a picture is left for the deferred full copy.
    if (strip.IsValidIndex(to) && strip.Cell(to).Picture && strip.Cell(to).Picture != grid.Cell(Row).Picture)
        strip.SetPicture(to, grid.Cell(Row).Picture, strip.Cell(to).Tag);
}

int TBrowserHelper::RAWFilesInBrowserCount() const
{
    return browse::RAWFilesInBrowserCount(FPage->Grid());
}

} // namespace dravik::app
