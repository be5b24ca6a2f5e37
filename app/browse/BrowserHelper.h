#pragma once

#include <QString>

namespace dravik::browse {
class TBrowserGridModel;
}
namespace dravik::state {
class TParamsLastUsed;
}

namespace dravik::app {

class BrowserFilmStrip;
class TBrowserPage;

// The editor controller's operations that keep the film strip in step with the browser grid.
// The editor tells it which photograph it holds; the main window owns one beside the page.
class TBrowserHelper {
public:
    // ParamsEditor: the memory of the edited file's folder (ParamsLastUsed), which gives the strip
    // its state icons; null for none.
    TBrowserHelper(TBrowserPage* Page, BrowserFilmStrip* Strip, state::TParamsLastUsed* ParamsEditor = nullptr);

    // What the editor holds: the file chosen to load, the file loaded, and the folder whose
    // memory (ParamsLastUsed) is open; all empty while nothing is loaded.
    void SetEditorFiles(const QString& PathSelectedImg, const QString& PathCurrentImg, const QString& EditorFolder);

    // Copies cells between two grids; a null Src is the browser grid, a null Dst the film strip.
    void CopyImgThumbnails(const browse::TBrowserGridModel* Src, browse::TBrowserGridModel* Dst, bool Reload);
    // Brings the film strip in step with the browser grid (nothing when the editor holds a
    // photograph of another folder); with SetSelection the edited file is selected and centred.
    void BottomBrowserUpdate(bool Reload, bool SetSelection);
    // Gives the strip's cell the browser cell's new picture (row of the browser grid).
    void PictureChanged(int Row);
    // The number of RAW file cells of the browser grid.
    int RAWFilesInBrowserCount() const;

private:
    TBrowserPage* FPage;
    BrowserFilmStrip* FStrip;
    QString FPathSelectedImg;
    QString FPathCurrentImg;
    QString FEditorFolder;
    bool FUpdateQueued = false;
};

} // namespace dravik::app
