#pragma once

#include <array>

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "WindowPlatform.h"

class QAction;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TEditorPage;
class TImageZoomForm;
class TLevelsForm;
class TPyPopupMenu;

// The main window; a frameless QMainWindow with its own title bar (PanelTop), four pages switched
// by the page buttons (PageControl, a QStackedWidget), the main menu, the update flags and the
// lock. Pages 0 (browser), 2 (save) and 3 (print) start as empty places that their own widgets
// take through SetPageWidget; page 1 is the editor page.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    enum Page { pgBrowser = 0, pgEditor = 1, pgSave = 2, pgPrint = 3 };
    static constexpr int kPageCount = 4;
    static constexpr QSize kMinimumSize {1000, 600};
    static constexpr QSize kDesignedSize {1000, 670};

    // Menu item tags.
    enum MenuTag {
        mtHelp = 0,
        mtSite = 1,
        mtCheckUpdates = 2,
        mtSupport = 3,
        mtFeature = 4,
        mtAbout = 7,
        mtExit = 8,
        mtQuickPreview = 9,
        mtRestoreDialogs = 10
    };

    // MainHelper: the editor controller, created before the window and outliving it; it also
    // keeps the update flags.
    explicit TMainForm(editor::TMainHelper& MainHelper, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Puts a page's own widget in place of its placeholder (the window takes it), with the places
    // in it where the editor's zoom view and the film strip go while the page is shown (none: they
    // stay where they are).
    void SetPageWidget(int Index, QWidget* Page, QWidget* ZoomViewPlace = nullptr, QWidget* StripPlace = nullptr);
    QWidget* PageWidget(int Index) const;
    int ActivePage() const;
    TEditorPage* EditorPage() const { return FEditorPage; }
    TImageZoomForm* EditorZoomView() const { return FImageZoomForm; }

    editor::TMainHelper& MainHelper() const { return FMainHelper; }

    // Makes sure the preset folders hold the shipped presets and loads both preset lists.
    void LoadPresets();
    // The editor's presets: save the current state as a new one, delete the selected one.
    void ButtonEditorPresetSaveClick();
    void ButtonEditorPresetDeleteClick();

    // Handles pending events, then disables (or enables) the page buttons and the pages.
    void SetLock(bool Locked);

    // The page buttons' click: the page-change rules.
    void ButtonPageViewClick(int Page);
    QToolButton* PageButton(int Page) const { return FPageButtons[size_t(Page)]; }

    // The main menu and its handler (by tag).
    TPyPopupMenu* PopupMenu() const { return FPopupMenu; }
    QAction* MenuItem(int Tag) const;
    QAction* MenuItemQuickPreview() const { return MenuItem(mtQuickPreview); }
    void MenuItemClick(int Tag);
    // The web addresses of the menu, F1 and the first run; settings with our defaults.
    static QString WebAddress(int Tag);
    static QString WelcomeAddress();

    // The folder shown last (opened again at the first show; the browser keeps it current).
    QString LastPath() const { return FLastPath; }
    void SetLastPath(const QString& Path) { FLastPath = Path; }
    int ShellPanelWidth() const { return FShellPanelWidth; }
    void SetShellPanelWidth(int Width) { FShellPanelWidth = Width; }
    int ThumbSizePosition() const { return FThumbSizePosition; }
    void SetThumbSizePosition(int Position) { FThumbSizePosition = Position; }
    // Restores placement and the browser values from the settings (at creation).
    void LoadPlacement();
    bool SavePlacement() const;
    void ToggleMaximized();
    QToolButton* ButtonRestore() const { return FButtonRestore; }
    void SetRestoreButtonDown(bool Down);

    // The system side (printers, web browser, message boxes, run counters); the real one unless
    // a test gives its own, which must outlive the window. Null restores the real one.
    void SetPlatform(WindowPlatform* Platform);
    WindowPlatform& Platform() const { return *FPlatform; }

    // The levels panel of the editor page's "Пост-обработка" tab (the page takes it); image
    // clicks go to its pickers while one is armed.
    void SetLevelsPanel(TLevelsForm* Panel);
    TLevelsForm* LevelsPanel() const { return FLevelsPanel; }
    // The film strip, which follows the zoom view into each page's StripPlace.
    void SetFilmStrip(QWidget* Strip) { FFilmStrip = Strip; }
    QWidget* FilmStrip() const { return FFilmStrip; }

    // The command line's argument: a folder is shown in the browser (now, or at the first show),
    // a file is opened in the editor. False for a path that does not exist.
    bool OpenPath(const QString& Path);

    // Closes as the close button does (what the user did is stored, the placement saved), but
    // asks nothing and shows nothing: for the end of a session. Open dialogs are left to the
    // caller, which ends the event loops.
    void CloseWithoutQuestions();

    // A photograph is in the editor or chosen; otherwise says so ("Файл не выбран") and is false.
    bool IsPhotographChosen();
    // A modal message box through the platform; the button pressed.
    int AskMessage(const QString& Title, const QString& Text, int Icon, int Buttons);

    // The controls whose mouse press moves the window.
    bool IsTitleArea(const QWidget* Widget) const;

signals:
    // TimerDialogs fired, one second after the first show: review prompt, news, update check.
    void TimerDialogsFired();
    // The menu asked for the update dialog or the About box.
    void UpdateDialogRequested();
    void AboutRequested();
    // The second run of the program is closing: the social-network invitation (variant 0 or 1).
    void SocialInvitationDue(int Variant);
    // The folder to show in the browser: the last folder at the first show, or the command line's.
    void FolderRequested(const QString& Folder);
    // The window is closing: stop the thumbnail loader and every other worker.
    void Closing();
    // A page is about to be left, before the page rules decide: the browser takes its grid's
    // selection when From is the browser page, and selects the photograph in its grid otherwise.
    void PageLeaving(int From);
    void PageChanged(int Page);
    // The dialogs built elsewhere: the crop dialog (with the container the zoom view
    // returns to), the one-click save menu and the batch wizard.
    void CropRequested(QWidget* ImageZoomFormParent);
    void SaveOneClickRequested();
    void BatchProcessingRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* BuildTitleBar();
    void BuildMenu();
    void CentrePageButtons();
    void ShowPage(int Page);
    // What a page needs when it is shown (load, full size).
    void PageChangeStep(int Page);
    void FirstShow();
    bool HandleKey(QKeyEvent* event);
    void RouteFocus(QWidget* Target);

    void BindEditor();
    // Stores the photograph's state in the per-folder memory (leaving the editor page).
    void StoreEditorState();
    // Closing: the editor and save states; an error in the first skips the second.
    void StoreStatesOnClose();
    // Opens a photograph in the editor page (the command line's file).
    void OpenPhoto(const QString& Path);
    void ShowEditorError(const QString& Message);

    editor::TMainHelper& FMainHelper;
    SystemWindowPlatform FSystemPlatform;
    WindowPlatform* FPlatform = &FSystemPlatform;
    TLevelsForm* FLevelsPanel = nullptr;
    QWidget* FFilmStrip = nullptr;
    // Where the zoom view and the film strip go on each page.
    std::array<QWidget*, kPageCount> FZoomViewPlaces {};
    std::array<QWidget*, kPageCount> FStripPlaces {};
    QWidget* FPanelTop = nullptr;
    QWidget* FPanelTitle = nullptr;
    QLabel* FLabelTitle = nullptr;
    QWidget* FPageButtonsBox = nullptr;
    std::array<QToolButton*, kPageCount> FPageButtons {};
    QToolButton* FButtonMenu = nullptr;
    QToolButton* FButtonMinimize = nullptr;
    QToolButton* FButtonRestore = nullptr;
    QToolButton* FButtonClose = nullptr;
    QStackedWidget* FPageControl = nullptr;
    TEditorPage* FEditorPage = nullptr;
    TImageZoomForm* FImageZoomForm = nullptr;
    TPyPopupMenu* FPopupMenu = nullptr;
    QTimer* FTimerDialogs = nullptr;
    bool FShownOnce = false;
    bool FClosed = false;
    bool FQuietClose = false;
    QPoint FDragOffset;
    bool FDragging = false;
    QString FLastPath;
    int FShellPanelWidth = 185;
    int FThumbSizePosition = 0;
    int FSocialDialogN = 0;
};

} // namespace dravik::app
