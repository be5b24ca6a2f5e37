/*
 * Assembles the browser page: the places combo and folder tree on the left, the thumbnail grid on
 * the right, and a bottom bar. The bar holds history, favourites, editor, batch and thumbnail-size
 * controls. A folder change flows from the tree's SelectedPathChanged into ShellTreeViewChange.
 * That handler records the folder in the folder memory and asks TDirectoryNavigation to open it.
 * The navigation calls back into FolderChangeCallback, where the TThreadPreview loader fills the
 * grid model. Slider changes resize cells at once, but thumbnails are rebuilt only after a
 * single-shot timer. Tree changes are ignored until ShowStartFolder sets FStarted.
 */
#include "browse/TBrowserPage.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "browse/BrowserImagesDelegate.h"
#include "browse/BrowserImagesView.h"
#include "browse/FolderListing.h"
#include "browse/ShellPlaces.h"
#include "browse/ShellTreeView.h"
#include "browse/TFormEditFavorites.h"
#include "browse/TFormFavorites.h"
#include "browse/TThreadPreview.h"
#include "browse/ThumbnailMaker.h"
#include "browse/ThumbSizeMath.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"

namespace dravik::app {

using browse::TBrowserCellTag;
using browse::TDirectoryNavigation;

namespace {

// One quiet second after the last size change before thumbnails are remade.
constexpr int kThumbSizeDelayMs = 1000;

QToolButton* toolButton(const QString& name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setMinimumSize(28, 28);
    return b;
}

} // namespace

TBrowserPage::TBrowserPage(QWidget* parent, state::TParamsLastUsed* ParamsBrowser, int Threads)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PageBrowser"));
    // With no memory supplied, the page owns one in the app data folder, and FParamsBrowser points
    // into it for the page's life.
    if (!ParamsBrowser) {
        FOwnParamsBrowser = std::make_unique<state::TParamsLastUsed>(state::SettingsStore::AppDataDir());
        ParamsBrowser = FOwnParamsBrowser.get();
    }
    FParamsBrowser = ParamsBrowser;
    // Loaded once; the delegate and loader receive them below.
    FPictures = LoadCellPictures();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("SplitterForPhotos"));
    FSplitter->setChildrenCollapsible(false);
    auto* left = new QWidget(FSplitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    FComboPlaces = new QComboBox(left);
    FComboPlaces->setObjectName(QStringLiteral("ComboPlaces"));
    // Each place's path is stored as item data for the activated handler.
    for (const TShellPlace& place : ShellPlaces())
        FComboPlaces->addItem(style()->standardIcon(QStyle::SP_DirIcon), place.Name, place.Path);
    FTree = new ShellTreeView(left);
    leftLayout->addWidget(FComboPlaces);
    leftLayout->addWidget(FTree, 1);
    left->setMinimumWidth(150);
    FGridView = new BrowserImagesView(false, FSplitter);
    FGridView->setMinimumWidth(150);
    FGridView->setModel(&FGrid);
    // The filter on the viewport keeps BrowserMousePos up to date.
    FGridView->viewport()->installEventFilter(this);
    FSplitter->addWidget(left);
    FSplitter->addWidget(FGridView);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    // Starting widths; the stretch factors give any extra width only to the grid.
    FSplitter->setSizes({260, 900});
    layout->addWidget(FSplitter, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PanelBrowserBottom"));
    auto* bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(6, 2, 6, 2);
    FButtonFavorites = new QPushButton(QStringLiteral("ИЗБРАННЫЕ ПАПКИ"), bottom);
    FButtonFavorites->setObjectName(QStringLiteral("ButtonFavorites"));
    FButtonBack = toolButton(QStringLiteral("ButtonBack"), QStringLiteral("◀"), QStringLiteral("Назад"), bottom);
    FButtonNext = toolButton(QStringLiteral("ButtonNext"), QStringLiteral("▶"), QStringLiteral("Вперед"), bottom);
    bar->addWidget(FButtonFavorites);
    bar->addWidget(FButtonBack);
    bar->addWidget(FButtonNext);
    bar->addStretch(1);
    // The middle of the bar: the way to the editor and the batch conversion of this folder.
    FPageButtons = new QHBoxLayout;
    FButtonGoEditor = new QPushButton(QStringLiteral("РЕДАКТИРОВАТЬ"), bottom);
    FButtonGoEditor->setObjectName(QStringLiteral("ButtonGoPageEditor"));
    FButtonBatch = new QPushButton(QStringLiteral("ПАКЕТНАЯ ОБРАБОТКА"), bottom);
    FButtonBatch->setObjectName(QStringLiteral("ButtonBatchProc"));
    FPageButtons->addWidget(FButtonGoEditor);
    FPageButtons->addWidget(FButtonBatch);
    bar->addLayout(FPageButtons);
    bar->addStretch(1);
    FButtonMinus = toolButton(QStringLiteral("ButtonThumbSizeMinus"), QStringLiteral("−"), QStringLiteral("Меньше"), bottom);
    FTrackBar = new QSlider(Qt::Horizontal, bottom);
    FTrackBar->setObjectName(QStringLiteral("TrackBarThumbSize"));
    // 0 is the middle position. The cell size and percent for each position come from
    // ThumbCellSizeForTrackBar.
    FTrackBar->setRange(-100, 100);
    FTrackBar->setValue(0);
    FTrackBar->setFixedWidth(140);
    FButtonPlus = toolButton(QStringLiteral("ButtonThumbSizePlus"), QStringLiteral("+"), QStringLiteral("Больше"), bottom);
    FLabelThumbSize = new QLabel(QStringLiteral("100%"), bottom);
    FLabelThumbSize->setObjectName(QStringLiteral("LabelThumbSize"));
    FLabelThumbSize->setMinimumWidth(40);
    bar->addWidget(FButtonMinus);
    bar->addWidget(FTrackBar);
    bar->addWidget(FButtonPlus);
    bar->addWidget(FLabelThumbSize);
    layout->addWidget(bottom);

    FTimerThumbSize = new QTimer(this);
    FTimerThumbSize->setObjectName(QStringLiteral("TimerChangeThumbSize"));
    // Each slider move restarts the timer, so it fires only after the last change.
    FTimerThumbSize->setSingleShot(true);
    FTimerThumbSize->setInterval(kThumbSizeDelayMs);

    FMenuFavorites = new QMenu(this);
    FMenuFavorites->setObjectName(QStringLiteral("PopupMenuFavorites"));
    // The first three actions (add, edit, separator) are fixed; RebuildFavoritesMenu replaces
    // everything after them.
    FItemFavoritesAdd = FMenuFavorites->addAction(QStringLiteral("Добавить в избранное"));
    FItemFavoritesAdd->setObjectName(QStringLiteral("ItemFavoritesAdd"));
    FItemFavoritesEdit = FMenuFavorites->addAction(QStringLiteral("Редактировать избранное"));
    FItemFavoritesEdit->setObjectName(QStringLiteral("ItemFavoritesEdit"));
    FItemSepFavorites = FMenuFavorites->addSeparator();
    FItemSepFavorites->setObjectName(QStringLiteral("ItemSepFavorites"));
    FFavorites = browse::LoadFavorites();
    RebuildFavoritesMenu();

    // The navigation moves the tree to a path, mirrors Back/Next availability on the buttons, and
    // opens folders through FolderChangeCallback. The callback returns the folder actually shown.
    FNavigation = std::make_unique<TDirectoryNavigation>(
        [this](const QString& Path) { FTree->SelectPath(Path); },
        [this](bool Back, bool Next) {
            FButtonBack->setEnabled(Back);
            FButtonNext->setEnabled(Next);
        },
        [this] { return FolderChangeCallback(); });

    // Photographs with stored settings show them; their pictures are kept in the user's cache.
    FLoader = std::make_unique<browse::TThreadPreview>(
        Threads, browse::TThreadPreview::EditedThumbnailReaders(state::SettingsStore::AppDataDir(),
                                                                browse::TThumbnailMaker::DefaultCacheDir()));
    connect(FLoader.get(), &browse::TThreadPreview::OnStarted, this, &TBrowserPage::OnThumbnailsLoadStarted);
    connect(FLoader.get(), &browse::TThreadPreview::OnFinished, this, &TBrowserPage::OnThumbnailsLoadFinished);

    // Marks are read from the same memory that ShellTreeViewChange opens folders in, so re-reading
    // it in RefreshMarks changes the icons drawn.
    FGridView->Delegate()->SetMarkOf(BrowserImagesDelegate::MarksOf(FParamsBrowser));
    FGridView->Delegate()->SetCellPictures(FPictures);
    // FolderTwice is null when Folder.bmp exists without an exactly doubled companion; the loader
    // then gets no large folder picture.
    if (!FPictures.FolderTwice.isNull())
        FLoader->SetFolderPictureTwice(std::make_shared<const imaging::Bitmap32>(BitmapFromImage(FPictures.FolderTwice)));

    connect(FTree, &ShellTreeView::SelectedPathChanged, this, &TBrowserPage::ShellTreeViewChange);
    connect(FComboPlaces, &QComboBox::activated, this,
            [this](int Index) { FTree->SelectPath(FComboPlaces->itemData(Index).toString()); });
    connect(FGridView, &QAbstractItemView::activated, this, &TBrowserPage::BrowserImagesDblClick);
    connect(FGridView, &BrowserImagesView::MouseLeft, this, [this] { BrowserMousePos = {-1, -1}; });
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { FGridView->SpreadGridColumns(); });
    connect(FButtonBack, &QToolButton::clicked, this, &TBrowserPage::ButtonBackClick);
    connect(FButtonNext, &QToolButton::clicked, this, &TBrowserPage::ButtonNextClick);
    connect(FButtonPlus, &QToolButton::clicked, this, &TBrowserPage::ButtonThumbSizePlusClick);
    connect(FButtonMinus, &QToolButton::clicked, this, &TBrowserPage::ButtonThumbSizeMinusClick);
    connect(FTrackBar, &QSlider::valueChanged, this, &TBrowserPage::TrackBarThumbSizeChange);
    connect(FTimerThumbSize, &QTimer::timeout, this, &TBrowserPage::TimerChangeThumbSizeTimer);
    connect(FButtonFavorites, &QPushButton::clicked, this, &TBrowserPage::ShowFavoritesMenu);
    connect(FButtonGoEditor, &QPushButton::clicked, this, &TBrowserPage::GoEditorRequested);
    connect(FButtonBatch, &QPushButton::clicked, this, &TBrowserPage::BatchRequested);
    connect(FItemFavoritesAdd, &QAction::triggered, this, &TBrowserPage::AddFavorite);
    connect(FItemFavoritesEdit, &QAction::triggered, this, &TBrowserPage::OpenFavoritesDialog);
    // A ctNoPhoto cell cannot be selected (its flags say so); keyboard moves skip it as well.

    TrackBarThumbSizeChange(FTrackBar->value());
    // The call above sized the grid but also started the timer. Stopping it keeps a thumbnail
    // rebuild from firing before any folder is shown.
    FTimerThumbSize->stop();
}

TBrowserPage::~TBrowserPage()
{
    // Stops the loader while the grid model and view it was handed are still alive.
    StopLoader();
}

void TBrowserPage::StopLoader()
{
    if (FLoader)
        FLoader->StopLoad();
}

void TBrowserPage::ShowStartFolder(const QString& LastFolder)
{
    // Set first so ShellTreeViewChange, whether reached from the tree or called below, is not
    // ignored.
    FStarted = true;
    FNavigation->Clear();
    // A remembered folder that no longer exists falls through to the else branch.
    if (!LastFolder.isEmpty() && QFileInfo(LastFolder).isDir()) {
        FNavigation->OpenPath(browse::WithTrailingSlash(LastFolder), TDirectoryNavigation::TSender::Self);
        // ...and recorded by running the tree's change handler once more
        ShellTreeViewChange(FTree->SelectedPath());
    } else {
        // With nothing selected, selecting home triggers the change handler. With a folder already
        // selected, the selection would not change, so that folder is opened directly.
        if (FTree->SelectedPath().isEmpty())
            FTree->SelectPath(QDir::homePath()); // its change handler shows and records it
        else
            FNavigation->OpenPath(FTree->SelectedPath(), TDirectoryNavigation::TSender::Tree);
    }
}

bool TBrowserPage::OpenFolder(const QString& Path)
{
    // The folder itself is shown by the tree's change handler; this only reports whether the tree
    // could select it.
    return FTree->SelectPath(Path);
}

QString TBrowserPage::FolderChangeCallback()
{
    // The loader fills FGrid for the tree's current folder with the three cell pictures and
    // returns the path it shows.
    const QString shown = FLoader->ShowFolder(FTree->SelectedPath(), &FGrid, FGridView, false, FPictures.NoPhoto,
                                              FPictures.FolderUp, FPictures.Folder, FolderList);
    if (shown == FLastShown)
        return shown; // the same folder again: the grid is as it was
    // Selecting the first cell only for a new folder keeps the user's selection when the same
    // folder is opened again.
    FLastShown = shown;
    if (FGrid.Count() > 0)
        FGridView->SelectRow(0, true);
    emit FolderChanged(shown);
    return shown;
}

void TBrowserPage::ShellTreeViewChange(const QString& Path)
{
    if (!FStarted)
        return;
    // Recorded before the history check, so the memory follows the tree even on Back and Next.
    FParamsBrowser->OpenDirectory(Path);
    // The flag is reset here, so only the one tree change after a history move is kept out of a
    // new OpenPath.
    if (FNavigation->HistoryJump) {
        FNavigation->HistoryJump = false;
        return;
    }
    // The wait cursor covers the synchronous folder opening and is restored right after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FNavigation->OpenPath(Path, TDirectoryNavigation::TSender::Tree);
    QApplication::restoreOverrideCursor();
}

void TBrowserPage::OnThumbnailsLoadStarted()
{
    // After a size rebuild, the row saved by the timer is reselected once loading starts; -1 means
    // nothing is pending.
    if (BrowserImagesIdx != -1) {
        FGridView->SelectRow(BrowserImagesIdx, true);
        BrowserImagesIdx = -1;
    }
    emit ThumbnailsLoadStarted();
}

void TBrowserPage::OnThumbnailsLoadFinished()
{
    emit ThumbnailsLoadFinished();
}

void TBrowserPage::RefreshMarks()
{
    // The memory keeps what it read when the folder was opened: read it again.
    const QString folder = FParamsBrowser->Directory();
    // With no open folder there is nothing to re-read, and the repaint alone redraws the marks.
    if (!folder.isEmpty()) {
        FParamsBrowser->CloseDirectory();
        FParamsBrowser->OpenDirectory(folder);
    }
    FGridView->viewport()->update();
}

int TBrowserPage::ShellPanelWidth() const
{
    // value(0) gives 0 if the splitter reports no sizes.
    return FSplitter->sizes().value(0);
}

void TBrowserPage::SetShellPanelWidth(int Width)
{
    if (Width <= 0)
        return;
    QList<int> sizes = FSplitter->sizes();
    // The total is at least Width plus the grid's minimum. For sizes 260 + 900 and Width 400, the
    // result is 400 and 760. For a 500 total and Width 450, the total becomes 600, giving 450 and
    // 150.
    const int total = std::max(sizes.value(0) + sizes.value(1), Width + FGridView->minimumWidth());
    FSplitter->setSizes({Width, std::max(FGridView->minimumWidth(), total - Width)});
}

int TBrowserPage::ThumbSizePosition() const
{
    return FTrackBar->value();
}

void TBrowserPage::SetThumbSizePosition(int Position)
{
    // QSlider emits valueChanged only for a different value, so setting the current position does
    // nothing.
    FTrackBar->setValue(Position);
}

void TBrowserPage::TrackBarThumbSizeChange(int Position)
{
    // The label and cell size change at once; thumbnails wait for the timer.
    const browse::TThumbCellSize s = browse::ThumbCellSizeForTrackBar(Position);
    FLabelThumbSize->setText(QString::number(s.Percent) + u'%');
    FGridView->SetCellSize(s.Width, s.Height);
    FGridView->SpreadGridColumns();
    FTimerThumbSize->start();
}

void TBrowserPage::ButtonThumbSizePlusClick()
{
    // QSlider clamps setValue to its -100..100 range, whatever the step returns.
    FTrackBar->setValue(browse::ThumbTrackBarStep(FTrackBar->value(), 10));
}

void TBrowserPage::ButtonThumbSizeMinusClick()
{
    FTrackBar->setValue(browse::ThumbTrackBarStep(FTrackBar->value(), -10));
}

void TBrowserPage::TimerChangeThumbSizeTimer()
{
    FTimerThumbSize->stop();
    // A held left button means the slider is still being dragged, so the wait starts over.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        FTimerThumbSize->start(); // still dragging
        return;
    }
    if (!FStarted)
        return;
    // Saved for OnThumbnailsLoadStarted to reselect.
    BrowserImagesIdx = FGridView->CurrentRow();
    FLoader->PauseLoad();
    // The loader is paused and its folder cleared before the folder is shown again with the true
    // flag. FLastShown is set directly, so a size change emits no FolderChanged.
    FLoader->SetFolder(QString());
    FLastShown = FLoader->ShowFolder(FTree->SelectedPath(), &FGrid, FGridView, true, FPictures.NoPhoto,
                                     FPictures.FolderUp, FPictures.Folder, FolderList);
}

QString TBrowserPage::TargetOfCell(int Row) const
{
    const QString folder = browse::WithTrailingSlash(FTree->SelectedPath());
    const browse::TBrowserCell& cell = FGrid.Cell(Row);
    // The parent cell maps to the parent of the current folder. Other cells join the caption to
    // the folder, e.g. "/home/u/" + "a.jpg".
    if (cell.Caption == QLatin1String("<..>"))
        return browse::ParentFolder(folder);
    // With no folder selected there is no target.
    if (folder.isEmpty())
        return {};
    return folder + cell.Caption;
}

void TBrowserPage::BrowserImagesDblClick(const QModelIndex& Index)
{
    if (!Index.isValid() || !FGrid.IsValidIndex(Index.row()))
        return;
    // No-photo cells do nothing on activation.
    if (FGrid.Cell(Index.row()).Tag == browse::ctNoPhoto)
        return;
    const QString target = TargetOfCell(Index.row());
    if (target.isEmpty())
        return; // e.g. "<..>" of a root
    const QFileInfo info(target);
    // Folders open through the tree, so they take the usual change and history path; files go to
    // the editor.
    if (info.isDir()) {
        FTree->SelectPath(target);
    } else if (info.isFile()) {
        emit OpenInEditorRequested(target);
    }
}

void TBrowserPage::RefreshThumbnail(const QString& FilePath)
{
    const QFileInfo file(FilePath);
    // Files outside the shown folder are ignored. The folder, with a trailing slash, is compared
    // case-insensitively.
    if (browse::WithTrailingSlash(file.absolutePath()).compare(CurrentFolder(), Qt::CaseInsensitive) != 0)
        return;
    const int row = FGrid.GetImageIndexByCaption(file.fileName());
    if (!FGrid.IsValidIndex(row))
        return;
    browse::TBrowserCell& cell = FGrid.MutableCell(row);
    // Only file and no-photo cells are reloaded; folder and parent cells keep their pictures.
    if (cell.Tag != browse::ctFile && cell.Tag != browse::ctNoPhoto)
        return;
    // The old picture stays until the new one is ready.
    cell.NeedsReload = true;
    // Resuming lets the loader pick up the flagged cell.
    FLoader->ResumeLoad();
}

QString TBrowserPage::SelectedFilePath() const
{
    const int row = FGridView->CurrentRow();
    // Empty for folder, parent and no-photo cells, and when no row is selected.
    if (!FGrid.IsValidIndex(row) || FGrid.Cell(row).Tag != browse::ctFile)
        return {};
    return TargetOfCell(row);
}

bool TBrowserPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGridView->viewport() && event->type() == QEvent::MouseMove)
        BrowserMousePos = static_cast<QMouseEvent*>(event)->position().toPoint();
    return QWidget::eventFilter(watched, event);
}

void TBrowserPage::ButtonBackClick()
{
    FNavigation->Back();
}

void TBrowserPage::ButtonNextClick()
{
    FNavigation->Next();
}

void TBrowserPage::RebuildFavoritesMenu()
{
    FItemSepFavorites->setVisible(FFavorites.Count() > 0);
    const QList<QAction*> actions = FMenuFavorites->actions();
    // Removes everything after the three fixed actions. deleteLater frees them once control
    // returns to the event loop.
    for (int i = 3; i < actions.size(); ++i) {
        FMenuFavorites->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (int i = 0; i < FFavorites.Count(); ++i) {
        QAction* a = FMenuFavorites->addAction(icon, FFavorites.Names.value(i));
        a->setData(i);
        // Each entry captures its index; OpenFavorite's range check guards it if the list has
        // since shrunk.
        connect(a, &QAction::triggered, this, [this, i] { OpenFavorite(i); });
    }
}

void TBrowserPage::ShowFavoritesMenu()
{
    // Rebuilt first, so the entries match FFavorites even after a change elsewhere.
    RebuildFavoritesMenu();
    const QSize size = FMenuFavorites->sizeHint();
    QPoint pos = FButtonFavorites->mapToGlobal(QPoint(0, FButtonFavorites->height() + 1));
    const QScreen* screen = FButtonFavorites->screen();
    // If the menu would pass the screen's available bottom, it opens above the button. A 300-high
    // menu placed at y = 900 on a screen ending at 1000 goes up.
    if (screen && pos.y() + size.height() > screen->availableGeometry().bottom())
        pos = FButtonFavorites->mapToGlobal(QPoint(0, -1 - size.height()));
    FMenuFavorites->popup(pos);
}

void TBrowserPage::OpenFavorite(int Index)
{
    if (Index < 0 || Index >= FFavorites.Count())
        return;
    const QString path = FFavorites.Paths[Index];
    // A favourite whose folder is gone does nothing.
    if (QFileInfo(path).isDir())
        FTree->SelectPath(path);
}

void TBrowserPage::AddFavorite()
{
    const QString current = CurrentFolder();
    const int existing = FFavorites.IndexOfPath(current);
    // A folder already in the list is refused, with a message naming the existing entry.
    if (existing >= 0) {
        QMessageBox::information(this, QStringLiteral("Элемент уже добавлен"),
                                 QStringLiteral("Эта папка уже содержится в избранном,\r\nс названием \"%1\"")
                                     .arg(FFavorites.Names.value(existing)));
        return;
    }
    TFormEditFavorites dlg(this);
    dlg.EditName->setText(browse::ProposedFavoriteName(current));
    dlg.EditPath->setText(current);
    if (dlg.ShowModalEx(false) != QDialog::Accepted)
        return;
    // Name and path are appended together so both lists keep matching indexes; they are then saved
    // and the menu rebuilt.
    FFavorites.Names.append(dlg.EditName->text());
    FFavorites.Paths.append(dlg.EditPath->text());
    browse::SaveFavorites(FFavorites);
    RebuildFavoritesMenu();
}

void TBrowserPage::OpenFavoritesDialog()
{
    TFormFavorites dlg(FFavorites.Names, FFavorites.Paths, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Both lists are replaced from the dialog, then saved and the menu rebuilt.
    FFavorites.Names = dlg.Names;
    FFavorites.Paths = dlg.Folders;
    browse::SaveFavorites(FFavorites);
    RebuildFavoritesMenu();
}

} // namespace dravik::app
