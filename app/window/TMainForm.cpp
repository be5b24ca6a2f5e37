#include "TMainForm.h"

#include <memory>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "FontUtils.h"
#include "MainFormPlacement.h"
#include "TPlaceholderPage.h"
#include "TPyPopupMenu.h"
#include "editor/TEditorPage.h"
#include "editor/TLevelsForm.h"
#include "editor/TMainHelper.h"
#include "state/TPresets.h"
#include "state/TParamsLastUsed.h"
#include "state/TProjectFile.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "widgets/TImageZoomForm.h"

namespace dravik::app {

namespace {

constexpr int kTimerDialogsMs = 1000;
constexpr int kResizeBorder = 5;

// The levels panel's pickers as the editor's zoom view sees them: a picker button down shows the
// eyedropper; clicks pick only on the editor page's levels tab.
class LevelsPicker final : public QObject, public ImagePicker {
public:
    explicit LevelsPicker(TMainForm& Form) : QObject(&Form), FForm(Form) { }
    bool pickerButtonDown() const override
    {
        return FForm.LevelsPanel() && FForm.LevelsPanel()->IsPickerActive();
    }
    bool pickerArmed() const override
    {
        return FForm.ActivePage() == TMainForm::pgEditor
            && FForm.EditorPage()->PageControlEditor()->currentIndex() == 2 && pickerButtonDown();
    }

private:
    const TMainForm& FForm;
};

const char* const kPageCaptions[] = {"ПРОСМОТР", "РЕДАКТОР", "СОХРАНЕНИЕ", "ПЕЧАТЬ"};
const char* const kPageButtonNames[] = {"ButtonPageView", "ButtonPageEditor", "ButtonPageSave", "ButtonPagePrint"};
const char* const kPageNames[] = {"PageBrowser", "PageEditor", "PageSave", "PagePrint"};

// Web addresses: the settings value and our default.
struct WebAddressEntry {
    int tag;
    const char* setting;
    const char* address;
};
constexpr WebAddressEntry kWebAddresses[] = {
    {TMainForm::mtHelp, "UrlHelp", "https://dravik.app/help/"},
    {TMainForm::mtSite, "UrlSite", "https://dravik.app/"},
    {TMainForm::mtSupport, "UrlSupport", "https://dravik.app/support/"},
    {TMainForm::mtFeature, "UrlFeatureRequest", "https://dravik.app/feature-request/"},
};
constexpr WebAddressEntry kWelcomeAddress {-1, "UrlWelcome", "https://dravik.app/welcome/"};

QString addressFromSettings(const WebAddressEntry& e)
{
    const QString stored = state::SettingsStore::RegReadString(QString::fromLatin1(e.setting));
    return stored.isEmpty() ? QString::fromLatin1(e.address) : stored;
}

QToolButton* makeTitleButton(QWidget& parent, const char* name, const QString& text, const QString& hint)
{
    auto b = std::make_unique<QToolButton>(&parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b.release();
}

} // namespace

TMainForm::TMainForm(editor::TMainHelper& MainHelper, QWidget* parent)
    : QMainWindow(parent)
    , FMainHelper(MainHelper)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Dravik"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMinimumSize(kMinimumSize);
    resize(kDesignedSize);
    setFont(MainWindowFont());

    auto central = std::make_unique<QWidget>(this);
    central->setObjectName(QStringLiteral("PanelMain"));
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(BuildTitleBar());

    // Pages: the tabs are hidden, the page buttons switch them.
    auto pages = std::make_unique<QStackedWidget>(central.get());
    FPageControl = pages.get();
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    for (int i = 0; i < kPageCount; ++i) {
        if (i == pgEditor) {
            auto editor = std::make_unique<TEditorPage>();
            FEditorPage = editor.get();
            FPageControl->addWidget(editor.release());
        } else {
            FPageControl->addWidget(std::make_unique<TPlaceholderPage>(QString::fromLatin1(kPageNames[i])).release());
        }
    }
    layout->addWidget(pages.release(), 1);
    central->setLayout(layout.release());
    setCentralWidget(central.release());

    BuildMenu();
    FEditorPage->SetQuickPreviewAction(MenuItemQuickPreview());

    // The editor's zoom view lives in the editor page until a page change moves it.
    auto view = std::make_unique<TImageZoomForm>();
    FImageZoomForm = view.release();
    FImageZoomForm->setObjectName(QStringLiteral("ImageZoomFormEditor"));
    FImageZoomForm->ChangeParentTo(FEditorPage->PanelImgEditor());
    FZoomViewPlaces[pgEditor] = FEditorPage->PanelImgEditor();
    FStripPlaces[pgEditor] = FEditorPage->PanelEditorBottom();
    // Image clicks go to the levels pickers only on the editor page's levels tab.
    FImageZoomForm->SetPicker(std::make_unique<LevelsPicker>(*this).release()); // the window owns it

    auto timer = std::make_unique<QTimer>(this);
    FTimerDialogs = timer.release();
    FTimerDialogs->setObjectName(QStringLiteral("TimerDialogs"));
    FTimerDialogs->setSingleShot(true);
    FTimerDialogs->setInterval(kTimerDialogsMs);
    connect(FTimerDialogs, &QTimer::timeout, this, [this] {
        FTimerDialogs->stop();
        emit TimerDialogsFired();
    });

    FMainHelper.setOrigNeedsUpdate(false);
    BindEditor();
    LoadPresets();
    ShowPage(pgBrowser);
    qApp->installEventFilter(this);
}

void TMainForm::BindEditor()
{
    editor::TMainHelper& h = FMainHelper;
    h.setForm(FEditorPage);
    FEditorPage->Bind(h.Document());
    h.SetQuickPreview(MenuItemQuickPreview()->isChecked(), false);
    TEditorPage* page = FEditorPage;
    page->SetEditorPresets(&h.PresetsEditor());
    connect(page, &TEditorPage::presetChanged, &h, &editor::TMainHelper::EditorPresetChanged);
    connect(page, &TEditorPage::presetSaveRequested, this, &TMainForm::ButtonEditorPresetSaveClick);
    connect(page, &TEditorPage::presetDeleteRequested, this, &TMainForm::ButtonEditorPresetDeleteClick);
    connect(page, &TEditorPage::undoRedoRequested, &h, [&h](bool undo) {
        if (undo)
            h.Undo();
        else
            h.Redo();
    });
    connect(page, &TEditorPage::rotateRequested, &h, &editor::TMainHelper::Rotate);
    connect(page, &TEditorPage::resetParamsRequested, &h, &editor::TMainHelper::ResetAll);
    connect(page, &TEditorPage::originalShowRequested, &h, &editor::TMainHelper::ShowOriginalImage);
    connect(page, &TEditorPage::originalHideRequested, &h, &editor::TMainHelper::HideOriginalImage);
    connect(page, &TEditorPage::cropRequested, this, [this] { emit CropRequested(FEditorPage->PanelImgEditor()); });
    connect(page, &TEditorPage::saveAsImageRequested, this, [this] {
        PageButton(pgSave)->click();
        FImageZoomForm->setFocus();
    });
    connect(page, &TEditorPage::saveOneClickRequested, this, &TMainForm::SaveOneClickRequested);
    connect(page, &TEditorPage::batchProcessingRequested, this, &TMainForm::BatchProcessingRequested);

    connect(&h, &editor::TMainHelper::viewImageChanged, this, [this, &h](const editor::BitmapPtr& image) {
        FImageZoomForm->SetBitmap(image);
        // The embedded preview has the developed picture's size: fitted now, the view keeps its
        // zoom when the picture replaces it.
        if (h.IsEmbeddedPreviewShown())
            FImageZoomForm->ScaleFitImg();
    });
    connect(&h, &editor::TMainHelper::imageLoaded, this, [this] { FImageZoomForm->ScaleFitImg(); });
    connect(&h, &editor::TMainHelper::lockChanged, this, [this](bool locked) { SetLock(locked); });
    connect(&h, &editor::TMainHelper::progressChanged, FImageZoomForm, &TImageZoomForm::SetProgress);
    connect(&h, &editor::TMainHelper::historyChanged, FEditorPage, &TEditorPage::UpdateHistoryButtons);
    connect(&h, &editor::TMainHelper::presetSelected, this, [this](state::TParamsType type, int) {
        if (type == state::ptEditor)
            FEditorPage->UpdatePresetDeleteButton();
    });
    connect(&h, &editor::TMainHelper::errorOccurred, this, &TMainForm::ShowEditorError);
    connect(&h, &editor::TMainHelper::pictureDamaged, this, &TMainForm::ShowEditorError);
}

void TMainForm::ShowEditorError(const QString& Message)
{
    // Window-modal and not blocking: the event loop and the developments go on.
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Dravik"), Message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("EditorErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box.release()->open(); // owned by the window, deleted when closed
}

void TMainForm::LoadPresets()
{
    using state::SettingsStore;
    using state::DataKind;
    // The shipped editor presets are copied while their marker is missing, the save presets at
    // every start.
    SettingsStore::DataFilePath(QStringLiteral("_Default.dkpf"), DataKind::Presets, true);
    FMainHelper.InitPresets(state::ptEditor, SettingsStore::DataFilePath(QString(), DataKind::Presets, false));
    SettingsStore::DataFilePath(QString(), DataKind::SavePresets, true);
    FMainHelper.InitPresets(state::ptSave, SettingsStore::DataFilePath(QString(), DataKind::SavePresets, false));
    try {
        FMainHelper.ReadLastSaveParams();
    } catch (const std::exception&) {
        // Damaged last save settings: the standard ones stand.
    }
    FEditorPage->UpdatePresetDeleteButton();
}

void TMainForm::ButtonEditorPresetSaveClick()
{
    try {
        FMainHelper.CreatePreset(state::ptEditor);
    } catch (const state::ProjectFileError& e) {
        AskMessage(QStringLiteral("Dravik"),
            QStringLiteral("Не удалось сохранить пресет.\n%1").arg(QString::fromUtf8(e.what())), QMessageBox::Warning,
            QMessageBox::Ok);
    }
    FEditorPage->UpdatePresetDeleteButton();
}

void TMainForm::ButtonEditorPresetDeleteClick()
{
    if (FMainHelper.DeletePreset(state::ptEditor, FEditorPage->CB_EditorPreset()->currentText()))
        FEditorPage->ButtonEditorPresetDelete()->setEnabled(false);
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
}

QWidget* TMainForm::BuildTitleBar()
{
    auto top = std::make_unique<QWidget>();
    FPanelTop = top.get();
    FPanelTop->setObjectName(QStringLiteral("PanelTop"));
    FPanelTop->setAttribute(Qt::WA_StyledBackground, true);
    FPanelTop->setFixedHeight(36);
    auto row = std::make_unique<QHBoxLayout>();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto title = std::make_unique<QWidget>(FPanelTop);
    FPanelTitle = title.get();
    FPanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    auto titleRow = std::make_unique<QHBoxLayout>();
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto label = std::make_unique<QLabel>(QStringLiteral("Dravik 2.0"), FPanelTitle);
    FLabelTitle = label.get();
    FLabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    titleRow->addWidget(label.release());
    FButtonMenu = makeTitleButton(*FPanelTitle, "ButtonMenu", QStringLiteral("МЕНЮ"), QString());
    titleRow->addWidget(FButtonMenu);
    FPanelTitle->setLayout(titleRow.release());
    row->addWidget(title.release());
    row->addStretch(1);

    FButtonMinimize = makeTitleButton(*FPanelTop, "ButtonMinimize", QStringLiteral("—"), QStringLiteral("Свернуть"));
    FButtonRestore = makeTitleButton(*FPanelTop, "ButtonRestore", QStringLiteral("☐"), QStringLiteral("Развернуть"));
    FButtonRestore->setCheckable(true);
    FButtonClose = makeTitleButton(*FPanelTop, "ButtonClose", QStringLiteral("✕"), QStringLiteral("Закрыть"));
    row->addWidget(FButtonMinimize);
    row->addWidget(FButtonRestore);
    row->addWidget(FButtonClose);
    FPanelTop->setLayout(row.release());

    // The page buttons float in the middle of the top panel, centred on every resize.
    auto box = std::make_unique<QWidget>(FPanelTop);
    FPageButtonsBox = box.get();
    FPageButtonsBox->setObjectName(QStringLiteral("PanelPageButtons"));
    auto boxRow = std::make_unique<QHBoxLayout>();
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->setSpacing(2);
    for (int i = 0; i < kPageCount; ++i) {
        QToolButton* b = makeTitleButton(*FPageButtonsBox, kPageButtonNames[i], QString::fromUtf8(kPageCaptions[i]), {});
        b->setCheckable(true);
        b->setProperty("Tag", i);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setMinimumHeight(34);
        FPageButtons[size_t(i)] = b;
        boxRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { ButtonPageViewClick(i); });
    }
    FPageButtonsBox->setLayout(boxRow.release());
    box.release();

    connect(FButtonMenu, &QToolButton::clicked, this, [this] {
        FPopupMenu->Popup(FButtonMenu->mapToGlobal(QPoint(0, FButtonMenu->height())).x(),
            FButtonMenu->mapToGlobal(QPoint(0, FButtonMenu->height())).y());
    });
    connect(FButtonMinimize, &QToolButton::clicked, this, [this] { showMinimized(); });
    connect(FButtonRestore, &QToolButton::clicked, this, [this] { ToggleMaximized(); });
    connect(FButtonClose, &QToolButton::clicked, this, [this] { close(); });
    for (QWidget* w : {FPanelTop, FPanelTitle, static_cast<QWidget*>(FLabelTitle)})
        w->installEventFilter(this);
    return top.release();
}

void TMainForm::BuildMenu()
{
    auto menu = std::make_unique<TPyPopupMenu>(this);
    FPopupMenu = menu.release();
    FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    connect(FPopupMenu, &TPyPopupMenu::OnClose, this, [this] { activateWindow(); });
    auto add = [this](QMenu& to, int tag, const char* name, const QString& caption) {
        QAction* a = to.addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { MenuItemClick(tag); });
        return a;
    };
    QAction* help = add(*FPopupMenu, mtHelp, "MenuItemHelp", QStringLiteral("Онлайн справка"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WidgetShortcut); // shown only; the window handles F1 itself
    add(*FPopupMenu, mtSite, "MenuItemSite", QStringLiteral("Сайт программы"));
    add(*FPopupMenu, mtCheckUpdates, "MenuItemCheckUpdates", QStringLiteral("Проверить обновление..."));
    add(*FPopupMenu, mtSupport, "MenuItemSupport", QStringLiteral("Техническая поддержка"));
    add(*FPopupMenu, mtFeature, "MenuItemFeature", QStringLiteral("Предложить новую функцию"));
    FPopupMenu->addSeparator();
    QMenu* settings = FPopupMenu->addMenu(QStringLiteral("Настройки"));
    settings->setObjectName(QStringLiteral("MenuItemSettings"));
    QAction* quick = add(*settings, mtQuickPreview, "MenuItemQuickPreview", QStringLiteral("Ускорение загрузки файлов"));
    quick->setCheckable(true);
    quick->setChecked(true);
    // The check toggles by itself; the handler reports the change.
    disconnect(quick, &QAction::triggered, this, nullptr);
    connect(quick, &QAction::triggered, this, [this] { MenuItemClick(mtQuickPreview); });
    add(*settings, mtRestoreDialogs, "MenuItemRestoreDialogs", QStringLiteral("Восстановить скрытые диалоговые окна"));
    FPopupMenu->addSeparator();
    add(*FPopupMenu, mtAbout, "MenuItemAbout", QStringLiteral("О программе..."));
    add(*FPopupMenu, mtExit, "MenuItemExit", QStringLiteral("Выход"));
}

QAction* TMainForm::MenuItem(int Tag) const
{
    for (QAction* a : FPopupMenu->findChildren<QAction*>()) {
        if (!a->isSeparator() && !a->menu() && a->data().toInt() == Tag && a->data().isValid())
            return a;
    }
    return nullptr;
}

QString TMainForm::WebAddress(int Tag)
{
    for (const WebAddressEntry& e : kWebAddresses) {
        if (e.tag == Tag)
            return addressFromSettings(e);
    }
    return {};
}

QString TMainForm::WelcomeAddress()
{
    return addressFromSettings(kWelcomeAddress);
}

int TMainForm::AskMessage(const QString& Title, const QString& Text, int Icon, int Buttons)
{
    return FPlatform->MessageBox(this, Title, Text, Icon, Buttons);
}

void TMainForm::SetPlatform(WindowPlatform* Platform)
{
    FPlatform = Platform ? Platform : &FSystemPlatform;
}

void TMainForm::SetLevelsPanel(TLevelsForm* Panel)
{
    FLevelsPanel = Panel;
    FEditorPage->SetLevelsPanel(Panel);
}

void TMainForm::MenuItemClick(int Tag)
{
    switch (Tag) {
    case mtHelp:
    case mtSite:
    case mtSupport:
    case mtFeature:
        FPlatform->OpenUrl(QUrl(WebAddress(Tag)));
        break;
    case mtCheckUpdates:
        emit UpdateDialogRequested();
        break;
    case mtAbout:
        emit AboutRequested();
        break;
    case mtExit:
        close();
        break;
    case mtQuickPreview:
        FMainHelper.SetQuickPreview(MenuItemQuickPreview()->isChecked(), ActivePage() == pgEditor);
        break;
    case mtRestoreDialogs: {
        const QString question = QStringLiteral(
            "Будет восстановлен показ диалоговых окон с установленной отметкой \"не показывать в дальнейшем\".\r\n"
            "Таким образом, если ранее Вы скрывали окна програмы - они вновь смогут отображаться.\r\n\r\nПродолжить?");
        if (AskMessage(QStringLiteral("Dravik"), question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            break;
        state::SettingsStore::RegDeleteValue(QStringLiteral("ReviewNoShow"));
        state::SettingsStore::RegDeleteValue(QStringLiteral("ZelmarNewsCheck"));
        const bool restored = state::SettingsStore::KeyReadable();
        if (restored)
            AskMessage(QStringLiteral("Dravik"), QStringLiteral("Отображение всех диалоговых окон восстановлено."),
                QMessageBox::Information, QMessageBox::Ok);
        break;
    }
    default:
        break;
    }
}

void TMainForm::SetPageWidget(int Index, QWidget* Page, QWidget* ZoomViewPlace, QWidget* StripPlace)
{
    if (Index < 0 || Index >= kPageCount || Index == pgEditor || !Page)
        return;
    FZoomViewPlaces[size_t(Index)] = ZoomViewPlace;
    FStripPlaces[size_t(Index)] = StripPlace;
    QWidget* old = FPageControl->widget(Index);
    const bool current = FPageControl->currentIndex() == Index;
    FPageControl->insertWidget(Index, Page);
    FPageControl->removeWidget(old);
    delete old;
    if (current)
        FPageControl->setCurrentIndex(Index);
}

QWidget* TMainForm::PageWidget(int Index) const
{
    return FPageControl->widget(Index);
}

int TMainForm::ActivePage() const
{
    return FPageControl->currentIndex();
}

void TMainForm::SetLock(bool Locked)
{
    QCoreApplication::processEvents();
    FPanelTop->setEnabled(!Locked);
    FPageControl->setEnabled(!Locked);
}

void TMainForm::ButtonPageViewClick(int Page)
{
    const int from = ActivePage();
    auto keepButtons = [this, from] {
        for (int i = 0; i < kPageCount; ++i)
            FPageButtons[size_t(i)]->setChecked(i == from);
    };
    if (Page < 0 || Page >= kPageCount || Page == from) {
        keepButtons();
        return;
    }
    if (from == pgEditor)
        StoreEditorState();
    emit PageLeaving(from);
    if (from == pgBrowser && !IsPhotographChosen()) {
        keepButtons();
        return;
    }
    if (Page == pgPrint && FPlatform->PrinterNames().isEmpty()) {
        keepButtons();
        AskMessage(QStringLiteral("Печать"),
            QStringLiteral("Принтеры не обнаружены.\r\n\r\nПожалуйста, убедитесь что ваш принтер присутствует в системе, "
                           "и перезапустите программу."),
            QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    ShowPage(Page);
}

void TMainForm::ShowPage(int Page)
{
    FPageControl->setCurrentIndex(Page);
    for (int i = 0; i < kPageCount; ++i)
        FPageButtons[size_t(i)]->setChecked(i == Page);
    // The shared controls follow the page: the editor's zoom view and the bottom thumbnail strip.
    if (QWidget* place = FZoomViewPlaces[size_t(Page)])
        FImageZoomForm->ChangeParentTo(place);
    QWidget* bottom = FStripPlaces[size_t(Page)];
    if (FFilmStrip && bottom && FFilmStrip->parentWidget() != bottom) {
        FFilmStrip->setParent(bottom);
        if (bottom->layout())
            bottom->layout()->addWidget(FFilmStrip);
        FFilmStrip->show();
    }
    update();
    PageChangeStep(Page);
    emit PageChanged(Page);
}

void TMainForm::PageChangeStep(int Page)
{
    editor::TMainHelper& h = FMainHelper;
    const QString selected = h.PathSelectedImg();
    switch (Page) {
    case pgEditor:
        if (!selected.isEmpty())
            h.LoadImageToEditor(selected, false, false);
        FImageZoomForm->ScaleFitImg();
        break;
    case pgSave:
    case pgPrint:
        // The save page marks its preview stale itself (a photograph loaded, a new picture, entered).
        if (!selected.isEmpty() && h.PathCurrentImg() != selected)
            h.LoadImageToEditor(selected, true, false);
        else
            h.GetFullSizeImage();
        break;
    default:
        break;
    }
}

void TMainForm::LoadPlacement()
{
    MainFormPlacement placement(*this);
    state::LoadWindowSettings(placement);
}

bool TMainForm::SavePlacement() const
{
    MainFormPlacement placement(const_cast<TMainForm&>(*this));
    return state::SaveWindowSettings(placement);
}

void TMainForm::ToggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    SetRestoreButtonDown(isMaximized() || (windowState() & Qt::WindowMaximized));
}

void TMainForm::SetRestoreButtonDown(bool Down)
{
    FButtonRestore->setChecked(Down);
    FButtonRestore->setToolTip(Down ? QStringLiteral("Свернуть в окно") : QStringLiteral("Развернуть"));
}

bool TMainForm::IsTitleArea(const QWidget* Widget) const
{
    return Widget == FPanelTop || Widget == FPanelTitle || Widget == FLabelTitle;
}

void TMainForm::CentrePageButtons()
{
    FPageButtonsBox->adjustSize();
    const QSize s = FPageButtonsBox->sizeHint();
    FPageButtonsBox->setGeometry((FPanelTop->width() - s.width()) / 2, (FPanelTop->height() - s.height()) / 2,
        s.width(), s.height());
    FPageButtonsBox->raise();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        SetRestoreButtonDown(windowState() & Qt::WindowMaximized);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    CentrePageButtons();
    if (!FShownOnce) {
        FShownOnce = true;
        FirstShow();
    }
}

void TMainForm::FirstShow()
{
    FTimerDialogs->start();
    if (!FLastPath.isEmpty() && QFileInfo(FLastPath).isDir())
        emit FolderRequested(FLastPath);
    FSocialDialogN = FPlatform->SocialN();
    if (FPlatform->IsFirstRun())
        FPlatform->OpenUrl(QUrl(WelcomeAddress()));
}

bool TMainForm::IsPhotographChosen()
{
    if (FPlatform->IsFile(FMainHelper.PathCurrentImg()) || FPlatform->IsFile(FMainHelper.PathSelectedImg()))
        return true;
    AskMessage(QStringLiteral("Файл не выбран"), QStringLiteral("Для того чтобы продолжить, пожалуйста, выберите RAW-файл."),
        QMessageBox::Information, QMessageBox::Ok);
    return false;
}

bool TMainForm::OpenPath(const QString& Path)
{
    const QFileInfo info(Path);
    if (info.isDir()) {
        FLastPath = info.absoluteFilePath();
        if (FShownOnce)
            emit FolderRequested(FLastPath);
        return true;
    }
    if (!info.isFile())
        return false;
    FLastPath = info.absolutePath();
    OpenPhoto(info.absoluteFilePath());
    return true;
}

void TMainForm::OpenPhoto(const QString& Path)
{
    FMainHelper.setPathSelectedImg(Path);
    if (ActivePage() == pgEditor)
        PageChangeStep(pgEditor);
    else
        ShowPage(pgEditor); // the command line's photograph: no grid selection to check
}

void TMainForm::StoreEditorState()
{
    if (FMainHelper.PathCurrentImg().isEmpty())
        return;
    try {
        FMainHelper.StoreParams();
    } catch (const std::exception&) {
        // A folder that cannot be written keeps nothing; the page still changes.
    }
}

void TMainForm::StoreStatesOnClose()
{
    // An error in the first skips the second.
    if (!FMainHelper.PathCurrentImg().isEmpty())
        FMainHelper.StoreParamsNow();
    FMainHelper.StoreLastSaveParams();
}

void TMainForm::CloseWithoutQuestions()
{
    FQuietClose = true;
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FClosed) {
        event->accept();
        return;
    }
    // Close query: the second run of the program says goodbye with an invitation.
    if (!FQuietClose && FPlatform->RunsCount() == 2)
        emit SocialInvitationDue(FSocialDialogN != 0 ? 1 : 0);
    FClosed = true;
    // Close: what the user did is stored; errors here never keep the window open.
    try {
        StoreStatesOnClose();
    } catch (...) {
    }
    emit Closing();
    raw::CancelRAWProcessing = true;
    SavePlacement();
    event->accept();
}

bool TMainForm::HandleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (event->type() == QEvent::KeyRelease && event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        FPlatform->OpenUrl(QUrl(WebAddress(mtHelp)));
        return true;
    }
    if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Z)
        return false;
    if (mods == Qt::ControlModifier) {
        FEditorPage->ButtonUndo()->click();
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        FEditorPage->ButtonRedo()->click();
        return true;
    }
    return false;
}

// A release over a scroll box, or a panel or label inside one, gives that scroll box the focus.
void TMainForm::RouteFocus(QWidget* Target)
{
    QWidget* w = Target;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w ? w->parentWidget() : nullptr); area && area->viewport() == w) {
        area->setFocus(Qt::MouseFocusReason);
        return;
    }
    const QByteArray cls = w ? QByteArray(w->metaObject()->className()) : QByteArray();
    const bool plain = cls == "QWidget" || cls == "QFrame" || cls == "QLabel" || qobject_cast<QScrollArea*>(w);
    if (!plain)
        return;
    for (; w && w != this; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool ours = widget && widget->window() == this;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The window sees these keys before its controls: the first receiver's delivery is consumed.
        if (ours && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::Resize:
        if (watched == FPanelTop)
            CentrePageButtons();
        break;
    case QEvent::MouseButtonDblClick:
        if (IsTitleArea(widget) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ToggleMaximized();
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!ours || me->button() != Qt::LeftButton)
            break;
        // A press on the thin border resizes, a press on the title bar moves.
        const QPoint p = mapFromGlobal(me->globalPosition().toPoint());
        Qt::Edges edges;
        if (!isMaximized()) {
            if (p.x() < kResizeBorder)
                edges |= Qt::LeftEdge;
            if (p.x() >= width() - kResizeBorder)
                edges |= Qt::RightEdge;
            if (p.y() < kResizeBorder)
                edges |= Qt::TopEdge;
            if (p.y() >= height() - kResizeBorder)
                edges |= Qt::BottomEdge;
        }
        if (edges && windowHandle() && windowHandle()->startSystemResize(edges))
            return true;
        if (IsTitleArea(widget)) {
            if (!(windowHandle() && windowHandle()->startSystemMove())) {
                FDragging = true;
                FDragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
            }
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (FDragging && IsTitleArea(widget)) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (isMaximized())
                showNormal();
            move(me->globalPosition().toPoint() - FDragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!ours || me->button() != Qt::LeftButton)
            break;
        FDragging = false;
        for (int i = 0; i < kPageCount; ++i) {
            if (widget == FPageButtons[size_t(i)]) {
                // After the click has been handled, the focus goes to the active page's button.
                QTimer::singleShot(0, this, [this] { FPageButtons[size_t(ActivePage())]->setFocus(); });
                return false;
            }
        }
        RouteFocus(widget);
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace dravik::app
