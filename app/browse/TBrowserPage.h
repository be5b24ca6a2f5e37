#pragma once

#include <memory>

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include "browse/CellPictures.h"
#include "browse/Favorites.h"
#include "browse/TBrowserGridModel.h"
#include "browse/TDirectoryNavigation.h"

class QLabel;
class QMenu;
class QAction;
class QComboBox;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;
class QHBoxLayout;

namespace dravik::state {
class TParamsLastUsed;
}
namespace dravik::browse {
class TThreadPreview;
}

namespace dravik::app {

class BrowserImagesView;
class ShellTreeView;

// The browser page: the folder tree, the thumbnail grid with its background loader, the
// favourites, back and next buttons and the thumbnail size control. The main window places it
// as its first page, puts its page buttons into PageButtonsLayout() and connects the signals.
class TBrowserPage : public QWidget {
    Q_OBJECT
public:
    // ParamsBrowser: the browsed folder's memory (ParamsLastUsedBrowser), or null to let the page
    // own one. Threads: decoder threads of the thumbnail loader.
    explicit TBrowserPage(QWidget* parent = nullptr, state::TParamsLastUsed* ParamsBrowser = nullptr, int Threads = 2);
    ~TBrowserPage() override;

    // Opens the first folder: LastFolder when it exists, otherwise the tree's current folder (or
    // the home folder); either way it becomes the first history entry.
    void ShowStartFolder(const QString& LastFolder);
    // The folder shown, with a trailing "/".
    QString CurrentFolder() const { return FNavigation->CurrentFolder; }
    // Tells the tree to select Path (which shows it and records it in the history).
    bool OpenFolder(const QString& Path);
    // Full path of the selected file cell, or empty.
    QString SelectedFilePath() const;
    // Makes the picture of a photograph of the shown folder again (its stored settings changed).
    void RefreshThumbnail(const QString& FilePath);

    browse::TBrowserGridModel& Grid() { return FGrid; }
    BrowserImagesView* GridView() const { return FGridView; }
    ShellTreeView* Tree() const { return FTree; }
    browse::TThreadPreview& Loader() { return *FLoader; }
    browse::TDirectoryNavigation& Navigation() { return *FNavigation; }
    state::TParamsLastUsed& ParamsLastUsedBrowser() { return *FParamsBrowser; }
    const TCellPictures& Pictures() const { return FPictures; }
    QHBoxLayout* PageButtonsLayout() const { return FPageButtons; }

    // Re-reads the browsed folder's memory and repaints the grid, so that the marks of files
    // edited or saved meanwhile show.
    void RefreshMarks();
    // Width of the folder tree's side (MF_ShellPanelW); 0 before the page has been laid out.
    int ShellPanelWidth() const;
    void SetShellPanelWidth(int Width);

    int ThumbSizePosition() const;
    // Sets the track bar (the size applies at once, the thumbnails reload after the delay).
    void SetThumbSizePosition(int Position);

    browse::TFavorites& Favorites() { return FFavorites; }
    QMenu* FavoritesMenu() const { return FMenuFavorites; }
    // Stops the thumbnail loader for good (the main window calls it when it closes).
    void StopLoader();

    // BrowserImagesIdx: cell to select again after the grid is rebuilt; -1 for none.
    int BrowserImagesIdx = -1;
    // Last mouse position over the grid, (-1, -1) while the mouse is outside.
    QPoint BrowserMousePos{-1, -1};
    QStringList FolderList;

public slots:
    void ButtonBackClick();
    void ButtonNextClick();
    void ButtonThumbSizePlusClick();
    void ButtonThumbSizeMinusClick();
    void ShowFavoritesMenu();
    void AddFavorite();
    void OpenFavoritesDialog();
    void OpenFavorite(int Index);

signals:
    // A file cell was double-clicked or entered: open this photograph in the editor.
    void OpenInEditorRequested(const QString& Path);
    // A folder was shown in the grid.
    void FolderChanged(const QString& Path);
    void ThumbnailsLoadStarted();
    // The bottom bar's "РЕДАКТИРОВАТЬ" and "ПАКЕТНАЯ ОБРАБОТКА".
    void GoEditorRequested();
    void BatchRequested();
    void ThumbnailsLoadFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FolderChangeCallback();
    void ShellTreeViewChange(const QString& Path);
    void OnThumbnailsLoadStarted();
    void OnThumbnailsLoadFinished();
    void TrackBarThumbSizeChange(int Position);
    void TimerChangeThumbSizeTimer();
    void BrowserImagesDblClick(const QModelIndex& Index);
    void RebuildFavoritesMenu();
    QString TargetOfCell(int Row) const;

    std::unique_ptr<state::TParamsLastUsed> FOwnParamsBrowser;
    state::TParamsLastUsed* FParamsBrowser = nullptr;
    TCellPictures FPictures;
    browse::TBrowserGridModel FGrid;
    browse::TFavorites FFavorites;
    bool FStarted = false;
    QString FLastShown;

    QSplitter* FSplitter = nullptr;
    QComboBox* FComboPlaces = nullptr; // places above the tree: home, user folders, volumes, root
    ShellTreeView* FTree = nullptr;
    BrowserImagesView* FGridView = nullptr;
    QPushButton* FButtonFavorites = nullptr;
    QMenu* FMenuFavorites = nullptr;
    QAction* FItemFavoritesAdd = nullptr;
    QAction* FItemFavoritesEdit = nullptr;
    QAction* FItemSepFavorites = nullptr;
    QPushButton* FButtonGoEditor = nullptr;
    QPushButton* FButtonBatch = nullptr;
    QToolButton* FButtonBack = nullptr;
    QToolButton* FButtonNext = nullptr;
    QHBoxLayout* FPageButtons = nullptr;
    QToolButton* FButtonMinus = nullptr;
    QToolButton* FButtonPlus = nullptr;
    QSlider* FTrackBar = nullptr;
    QLabel* FLabelThumbSize = nullptr;
    QTimer* FTimerThumbSize = nullptr;

    std::unique_ptr<browse::TDirectoryNavigation> FNavigation;
    std::unique_ptr<browse::TThreadPreview> FLoader; // last: stopped before the grid goes
};

} // namespace dravik::app
