// The main window without a photograph: pages and their rules, title bar, menu, keys, flags and
// lock, the dialogs timer, closing, placement, fonts and the installation check.
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ScriptedWindowPlatform.h"
#include "SettingsSandbox.h"
#include "editor/TEditorPage.h"
#include "editor/TLevelsForm.h"
#include "editor/TMainHelper.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"
#include "widgets/TImageZoomForm.h"
#include "window/FontUtils.h"
#include "window/InstallationCheck.h"
#include "window/LevelsPanelBinding.h"
#include "window/TMainForm.h"
#include "window/TPlaceholderPage.h"
#include "window/ProgramStart.h"
#include "window/TPyPopupMenu.h"

using dravik::app::TMainForm;
using dravik::state::SettingsStore;

namespace {

// A main window whose system facilities are scripted: printers, web browser and message boxes.
struct ScriptedWindow {
    // The platform is set up before SetPlatform so the form never sees the defaults. The
    // PageChanged connection captures this, so a ScriptedWindow must stay where it was built. Its
    // QWidget member already rules out copying.
    ScriptedWindow()
    {
        // An empty printer list makes the print page refuse to open, as
        // printPageWithoutPrinterShowsTheMessageAndStays relies on.
        platform.printers = QStringList();
        // Every question box the form asks through the platform is answered Yes unless a test
        // changes this.
        platform.answer = QMessageBox::Yes;
        platform.everyPathIsFile = true; // no grid and no photograph: the browser may be left
        // Hooked up before any click, so every message, address and printer query goes through the
        // scripted platform.
        form.SetPlatform(&platform);
        // Records each page the form switches to, in order. A refused switch adds nothing, so
        // tests can compare whole sequences.
        QObject::connect(&form, &TMainForm::PageChanged, [this](int page) { shown.append(page); });
    }
    // Members are built in declaration order: platform, then helper, then form. The form is
    // therefore destroyed first and never outlives the platform it was given.
    dravik::test::ScriptedWindowPlatform platform;
    // Declared before form because form is constructed from it.
    dravik::editor::TMainHelper helper {SettingsStore::AppDataDir()};
    TMainForm form {helper};
    QList<int> shown;
};

} // namespace

// Each private slot below is one test case. QtTest calls init before each of them.
class TMainFormTest : public QObject {
    Q_OBJECT
    dravik::test::SettingsSandbox FSandbox; // every window of these tests keeps its settings here
private slots:
    // Closing the window sets the global cancel flag (closingStoresSavesAndCancels checks this),
    // so it is cleared before every case. Otherwise one test's close would leak into the next.
    void init() { dravik::raw::CancelRAWProcessing = false; }
    void startsFramelessOnTheBrowserPage();
    void pageButtonsFollowTheRules();
    void printPageWithoutPrinterShowsTheMessageAndStays();
    void pageWidgetsCanBeSwappedIn();
    void zoomViewMovesWithThePage();
    void menuItemsByTag();
    void quickPreviewReportsToTheEditorOnlyOnItsPage();
    void restoreHiddenDialogsAsksFirst();
    void keysReachTheWindowBeforeItsControls();
    void setLockDisablesPagesAndButtons();
    void restoreButtonTogglesWithItsHint();
    void titleBarMovesAndMaximizes();
    void releaseOverAPanelFocusesItsScrollBox();
    void timerDialogsFiresOnceAfterTheFirstShow();
    void closingStoresSavesAndCancels();
    void placementSavedAndRestored();
    void editorPageWantsAPhotograph();
    void commandLineFolderGoesToTheBrowser();
    void pickerClicksOnlyOnTheLevelsTab();
    void fontFaceNames();
    void privateFontsSkipInstalledFaces();
    void missingDataFolderIsReported();
};

// Checks the state straight after construction. The window is frameless with a minimum size of
// 1000×600, the browser page is active, and four page buttons carry their captions. Each button's
// Tag property holds its page index, and only the first is checked.
void TMainFormTest::startsFramelessOnTheBrowserPage()
{
    ScriptedWindow w;
    QVERIFY(w.form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.form.minimumSize(), QSize(1000, 600));
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgBrowser));
    QCOMPARE(w.form.findChild<QLabel*>(QStringLiteral("LabelTitle"))->text(), QStringLiteral("Dravik 2.0"));
    // names and captions are parallel arrays; index i is also the page number the button must
    // carry in Tag.
    const char* names[] = {"ButtonPageView", "ButtonPageEditor", "ButtonPageSave", "ButtonPagePrint"};
    const char* captions[] = {"ПРОСМОТР", "РЕДАКТОР", "СОХРАНЕНИЕ", "ПЕЧАТЬ"};
    for (int i = 0; i < 4; ++i) {
        auto* b = w.form.findChild<QToolButton*>(QString::fromLatin1(names[i]));
        QVERIFY(b);
        QCOMPARE(b->text(), QString::fromUtf8(captions[i]));
        QCOMPARE(b->property("Tag").toInt(), i);
        QCOMPARE(b->isChecked(), i == 0);
    }
    // QVERIFY2 prints the missing widget's object name on failure.
    for (const char* name : {"ButtonMenu", "ButtonMinimize", "ButtonRestore", "ButtonClose", "PanelTitle", "PanelTop"})
        QVERIFY2(w.form.findChild<QWidget*>(QString::fromLatin1(name)), name);
    QCOMPARE(w.form.findChild<QToolButton*>(QStringLiteral("ButtonMinimize"))->toolTip(), QStringLiteral("Свернуть"));
    QCOMPARE(w.form.findChild<QToolButton*>(QStringLiteral("ButtonClose"))->toolTip(), QStringLiteral("Закрыть"));

    // The page buttons sit in the middle of the top panel, at any width.
    w.form.show();
    // Geometry is only settled once the window is exposed, so the centring check below needs it.
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    for (int width : {1000, 1333}) {
        w.form.resize(width, 700);
        auto* top = w.form.findChild<QWidget*>(QStringLiteral("PanelTop"));
        auto* box = w.form.findChild<QWidget*>(QStringLiteral("PanelPageButtons"));
        // QTRY_COMPARE polls until the layout catches up after resize. The top panel stays two
        // pixels narrower than the window, so 1000 gives 998.
        QTRY_COMPARE(top->width(), width - 2);
        // Centring uses integer division. With the top panel at 998 and a 400-pixel box, x must be
        // (998 − 400) / 2 = 299.
        QTRY_COMPARE(box->x(), (top->width() - box->width()) / 2);
    }
}

void TMainFormTest::pageButtonsFollowTheRules()
{
    ScriptedWindow w;
    w.platform.printers = {QStringLiteral("Office")};
    // With no path reported as a file, no photograph counts as chosen, so the editor page must be
    // refused.
    w.platform.everyPathIsFile = false;
    QList<int> left; // the pages left, as the browser hears of it
    // PageLeaving is heard even for a refused switch: left gains 0 below although the browser
    // stays shown.
    QObject::connect(&w.form, &TMainForm::PageLeaving, [&left](int from) { left.append(from); });
    QSignalSpy changed(&w.form, &TMainForm::PageChanged);

    // The page shown already: nothing at all.
    w.form.PageButton(0)->click();
    // Clicking the active page's button emits neither PageLeaving nor PageChanged.
    QVERIFY(left.isEmpty());
    QCOMPARE(changed.count(), 0);
    QVERIFY(w.form.PageButton(0)->isChecked());

    // No photograph chosen: the browser is not left, the user is told so.
    w.form.PageButton(1)->click();
    // The leave signal fired before the refusal. The active page and the checked button are rolled
    // back to the browser.
    QCOMPARE(left, QList<int>({0}));
    QCOMPARE(w.form.ActivePage(), 0);
    QVERIFY(w.form.PageButton(0)->isChecked());
    QVERIFY(!w.form.PageButton(1)->isChecked());
    QCOMPARE(w.platform.messages.size(), 1);
    QCOMPARE(w.platform.messages[0].title, QStringLiteral("Файл не выбран"));
    w.platform.messages.clear();

    // From here a photograph counts as chosen, so the same click now succeeds.
    w.platform.everyPathIsFile = true;
    w.form.PageButton(1)->click();
    QCOMPARE(w.form.ActivePage(), 1);
    QCOMPARE(w.shown, QList<int>({1}));
    QCOMPARE(changed.count(), 1);

    // Every other page is left with a word to the browser (it selects the photograph again).
    w.form.PageButton(2)->click();
    w.form.PageButton(3)->click();
    // Traced: 0 from the refused attempt, 0 when the editor opened, 1 when leaving for save, 2
    // when leaving for print. Print opens because one printer is listed.
    QCOMPARE(left, QList<int>({0, 0, 1, 2}));
    w.form.PageButton(0)->click();
    QCOMPARE(left, QList<int>({0, 0, 1, 2, 3}));
    // shown lacks the refused attempt: only successful switches emit PageChanged.
    QCOMPARE(w.shown, QList<int>({1, 2, 3, 0}));
    // After returning to the browser, exactly one page button is checked.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.form.PageButton(i)->isChecked(), i == 0);
    QVERIFY(w.platform.messages.isEmpty());
}

// The default ScriptedWindow lists no printers. ButtonPageViewClick reaches the editor directly,
// then the print button is refused. The editor stays active and its button stays checked.
void TMainFormTest::printPageWithoutPrinterShowsTheMessageAndStays()
{
    ScriptedWindow w;
    w.form.ButtonPageViewClick(TMainForm::pgEditor);
    w.form.PageButton(3)->click();
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgEditor));
    QVERIFY(w.form.PageButton(1)->isChecked());
    QVERIFY(!w.form.PageButton(3)->isChecked());
    QCOMPARE(w.platform.messages.size(), 1);
    QCOMPARE(w.platform.messages[0].title, QStringLiteral("Печать"));
    // Compared exactly, including the \r\n pairs, so any change to the wording or line breaks
    // fails here.
    QCOMPARE(w.platform.messages[0].text,
        QStringLiteral("Принтеры не обнаружены.\r\n\r\nПожалуйста, убедитесь что ваш принтер присутствует в системе, "
                       "и перезапустите программу."));
    // The icon is recorded as an int, so the enum is converted for comparison.
    QCOMPARE(w.platform.messages[0].icon, int(QMessageBox::Information));
    // Only the editor switch was reported; the refused print switch added nothing.
    QCOMPARE(w.shown, QList<int>({1}));
}

// Pages 0, 2 and 3 start as placeholders that SetPageWidget can replace. The editor page cannot be
// replaced. Replacing the active browser page makes the stacked widget show the new widget at
// once.
void TMainFormTest::pageWidgetsCanBeSwappedIn()
{
    ScriptedWindow w;
    for (int i : {0, 2, 3})
        QVERIFY(qobject_cast<dravik::app::TPlaceholderPage*>(w.form.PageWidget(i)));
    auto* browser = new QWidget;
    browser->setObjectName(QStringLiteral("RealBrowser"));
    w.form.SetPageWidget(TMainForm::pgBrowser, browser);
    QCOMPARE(w.form.PageWidget(0), browser);
    QCOMPARE(w.form.ActivePage(), 0);
    QCOMPARE(w.form.findChild<QStackedWidget*>(QStringLiteral("PageControl"))->currentWidget(), browser);
    // The editor page is the window's own.
    auto* other = new QWidget;
    // Ignored for the editor page: PageWidget(1) is still EditorPage. The test deletes other
    // itself, while browser is left to the window.
    w.form.SetPageWidget(TMainForm::pgEditor, other);
    QCOMPARE(w.form.PageWidget(1), static_cast<QWidget*>(w.form.EditorPage()));
    delete other;
}

// The four-argument SetPageWidget also names the panels that take the zoom view and the film strip
// while that page is shown. Switching pages reparents both, and switching back to the editor
// returns them to the editor's panels.
void TMainFormTest::zoomViewMovesWithThePage()
{
    ScriptedWindow w;
    // A printer is listed so the print page really opens; otherwise the last check would pass
    // without ever leaving the editor.
    w.platform.printers = {QStringLiteral("Office")};
    // A save page with the panels of its design.
    auto* save = new QWidget;
    auto* orig = new QWidget(save);
    orig->setObjectName(QStringLiteral("PanelImgSaveOrig"));
    auto* saveBottom = new QWidget(save);
    saveBottom->setObjectName(QStringLiteral("PanelSaveBottom"));
    w.form.SetPageWidget(TMainForm::pgSave, save, orig, saveBottom);
    // The browser's bottom strip.
    auto* browser = new QWidget;
    auto* strip = new QWidget(browser);
    strip->setObjectName(QStringLiteral("PanelBottomContainer"));
    w.form.SetPageWidget(TMainForm::pgBrowser, browser);
    // The strip belongs to the browser's widget but is handed to the form, which then moves it
    // between page panels.
    w.form.SetFilmStrip(strip);

    dravik::app::TImageZoomForm* view = w.form.EditorZoomView();
    QCOMPARE(view->parentWidget(), w.form.EditorPage()->PanelImgEditor());
    w.form.ButtonPageViewClick(TMainForm::pgSave);
    QCOMPARE(view->parentWidget(), orig);
    QCOMPARE(strip->parentWidget(), saveBottom);
    w.form.ButtonPageViewClick(TMainForm::pgEditor);
    QCOMPARE(view->parentWidget(), w.form.EditorPage()->PanelImgEditor());
    QCOMPARE(strip->parentWidget(), w.form.EditorPage()->PanelEditorBottom());
    // The print page has no panel for it yet: the view stays where it is.
    w.form.ButtonPageViewClick(TMainForm::pgPrint);
    QCOMPARE(view->parentWidget(), w.form.EditorPage()->PanelImgEditor());
}

void TMainFormTest::menuItemsByTag()
{
    // A sandbox of its own for this test, since it writes the UrlSupport setting below.
    dravik::test::SettingsSandbox sandbox;
    ScriptedWindow w;
    struct Item {
        int tag;
        const char* caption;
    };
    // Tags 5 and 6 are not in this table. The quick preview item is reached through its own
    // accessor below.
    const Item items[] = {{0, "Онлайн справка"}, {1, "Сайт программы"}, {2, "Проверить обновление..."},
        {3, "Техническая поддержка"}, {4, "Предложить новую функцию"}, {7, "О программе..."}, {8, "Выход"},
        {9, "Ускорение загрузки файлов"}, {10, "Восстановить скрытые диалоговые окна"}};
    for (const Item& it : items) {
        QAction* a = w.form.MenuItem(it.tag);
        QVERIFY2(a, it.caption);
        QCOMPARE(a->text(), QString::fromUtf8(it.caption));
    }
    QCOMPARE(w.form.MenuItem(0)->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(w.form.MenuItemQuickPreview()->isCheckable());
    QVERIFY(w.form.MenuItemQuickPreview()->isChecked());
    QCOMPARE(w.form.MenuItemQuickPreview()->objectName(), QStringLiteral("MenuItemQuickPreview"));

    // Web pages: https defaults, a stored address wins.
    for (int tag : {0, 1, 3, 4})
        w.form.MenuItem(tag)->trigger();
    QCOMPARE(w.platform.urls.size(), 4);
    for (const QUrl& u : w.platform.urls)
        QCOMPARE(u.scheme(), QStringLiteral("https"));
    // Putting the addresses into a set and finding four proves that the four tags open four
    // different addresses.
    QCOMPARE(QSet<QUrl>(w.platform.urls.begin(), w.platform.urls.end()).size(), 4);
    // A stored UrlSupport value replaces the built-in address for tag 3 on the next trigger.
    QVERIFY(SettingsStore::RegWriteString(QStringLiteral("UrlSupport"), QStringLiteral("https://example.org/help-desk")));
    w.form.MenuItem(3)->trigger();
    QCOMPARE(w.platform.urls.last(), QUrl(QStringLiteral("https://example.org/help-desk")));

    // Tags 2 and 7 open no page; they only emit signals for other code to handle.
    QSignalSpy update(&w.form, &TMainForm::UpdateDialogRequested);
    QSignalSpy about(&w.form, &TMainForm::AboutRequested);
    w.form.MenuItem(2)->trigger();
    w.form.MenuItem(7)->trigger();
    QCOMPARE(update.count(), 1);
    QCOMPARE(about.count(), 1);

    // The menu pops up under its button and reports its closing.
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // OnClose comes from the popup menu, so the spy watches it rather than the form.
    QSignalSpy closed(w.form.PopupMenu(), &dravik::app::TPyPopupMenu::OnClose);
    w.form.findChild<QToolButton*>(QStringLiteral("ButtonMenu"))->click();
    QTRY_VERIFY(w.form.PopupMenu()->isVisible());
    w.form.PopupMenu()->close();
    // QTRY waits because the close report arrives through the event loop, not inside close().
    QTRY_COMPARE(closed.count(), 1);

    // "Выход" closes the window.
    w.form.MenuItem(8)->trigger();
    // QTRY_VERIFY is used because the window does not have to close inside trigger() itself.
    QTRY_VERIFY(!w.form.isVisible());
}

// The quick preview item mirrors the document's HalfSize flag in both directions. Only on the
// editor page does toggling it also mark the original for another development.
void TMainFormTest::quickPreviewReportsToTheEditorOnlyOnItsPage()
{
    ScriptedWindow w;
    dravik::editor::TMainHelper& h = w.form.MainHelper();
    QAction* quick = w.form.MenuItemQuickPreview();
    QVERIFY(!h.OrigNeedsUpdate());
    // The item starts checked, so this trigger unchecks it and clears HalfSize.
    quick->trigger(); // browser page: only the check and the document's size change
    QVERIFY(!quick->isChecked());
    QVERIFY(!h.Document().state().HalfSize);
    QVERIFY(!h.OrigNeedsUpdate()); // nothing is developed again
    w.form.ButtonPageViewClick(TMainForm::pgEditor);
    quick->trigger();
    QVERIFY(quick->isChecked());
    QVERIFY(h.Document().state().HalfSize);
    QVERIFY(h.OrigNeedsUpdate()); // developed again at once, the compare image too
    // A stored state's size shows in the menu.
    auto s = h.Document().state();
    s.HalfSize = false;
    h.Document().setState(s);
    QVERIFY(!quick->isChecked());
}

// Restoring hidden dialogs asks first. No leaves the stored flags alone. Yes deletes them and
// shows a confirmation.
void TMainFormTest::restoreHiddenDialogsAsksFirst()
{
    dravik::test::SettingsSandbox sandbox;
    ScriptedWindow w;
    QVERIFY(SettingsStore::RegWriteBool(QStringLiteral("ReviewNoShow"), true));
    QVERIFY(SettingsStore::RegWriteBool(QStringLiteral("ZelmarNewsCheck"), true));
    // Answering No must leave ReviewNoShow in the settings.
    w.platform.answer = QMessageBox::No;
    w.form.MenuItem(TMainForm::mtRestoreDialogs)->trigger();
    QCOMPARE(w.platform.messages.size(), 1);
    QVERIFY(w.platform.messages[0].text.startsWith(QStringLiteral("Будет восстановлен показ диалоговых окон")));
    QVERIFY(w.platform.messages[0].text.endsWith(QStringLiteral("\r\n\r\nПродолжить?")));
    // Buttons are recorded as an int mask, so Yes|No is converted to match.
    QCOMPARE(w.platform.messages[0].buttons, int(QMessageBox::Yes | QMessageBox::No));
    QVERIFY(SettingsStore::RegValueExists(QStringLiteral("ReviewNoShow")));

    w.platform.answer = QMessageBox::Yes;
    w.form.MenuItem(TMainForm::mtRestoreDialogs)->trigger();
    // Three boxes in all: index 0 was the refused question, 1 the accepted question, and 2 the
    // confirmation.
    QCOMPARE(w.platform.messages.size(), 3);
    QCOMPARE(w.platform.messages[2].text, QStringLiteral("Отображение всех диалоговых окон восстановлено."));
    QVERIFY(!SettingsStore::RegValueExists(QStringLiteral("ReviewNoShow")));
    QVERIFY(!SettingsStore::RegValueExists(QStringLiteral("ZelmarNewsCheck")));
}

// Shortcuts are handled by the window before the focused control sees them. Ctrl+Z undoes and
// Ctrl+Shift+Z redoes while the matching history button is enabled. F1 acts on key release, not on
// press.
void TMainFormTest::keysReachTheWindowBeforeItsControls()
{
    ScriptedWindow w;
    int undo = 0, redo = 0;
    QObject::connect(w.form.EditorPage(), &dravik::app::TEditorPage::undoRedoRequested,
        [&](bool isUndo) { ++(isUndo ? undo : redo); });
    // Both history buttons are enabled first, since a disabled button is not clicked by its key.
    w.form.EditorPage()->UpdateHistoryButtons(true, true);
    w.form.ButtonPageViewClick(TMainForm::pgEditor);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // A number field has the focus; its own undo must not take Ctrl+Z.
    QWidget* field = w.form.findChild<QWidget*>(QStringLiteral("SpinEditHue"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(undo, 1);
    // One Ctrl+Z and two Ctrl+Shift+Z presses give undo 1 and redo 2.
    QCOMPARE(redo, 2);
    // A disabled button is not clicked by its key.
    w.form.EditorPage()->UpdateHistoryButtons(false, false);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undo, 1);
    // F1 opens the help page when released.
    QTest::keyPress(field, Qt::Key_F1);
    // Pressing F1 alone opens nothing; the address is opened on release.
    QVERIFY(w.platform.urls.isEmpty());
    QTest::keyRelease(field, Qt::Key_F1);
    QCOMPARE(w.platform.urls.size(), 1);
    QCOMPARE(w.platform.urls[0], QUrl(TMainForm::WebAddress(TMainForm::mtHelp)));
}

// SetLock(true) disables the top panel and the page stack, and SetLock(false) enables them again.
void TMainFormTest::setLockDisablesPagesAndButtons()
{
    ScriptedWindow w;
    auto* top = w.form.findChild<QWidget*>(QStringLiteral("PanelTop"));
    auto* pages = w.form.findChild<QWidget*>(QStringLiteral("PageControl"));
    // A click queued before the lock is still handled.
    bool queuedRan = false;
    // A zero-delay timer is queued before the lock. Finding queuedRan true right after SetLock
    // shows that SetLock runs pending events before disabling anything.
    QTimer::singleShot(0, &w.form, [&] { queuedRan = true; });
    w.form.SetLock(true);
    QVERIFY(queuedRan);
    QVERIFY(!top->isEnabled());
    QVERIFY(!pages->isEnabled());
    w.form.SetLock(false);
    QVERIFY(top->isEnabled());
    QVERIFY(pages->isEnabled());
}

// The restore button's checked state and tooltip change together through SetRestoreButtonDown.
void TMainFormTest::restoreButtonTogglesWithItsHint()
{
    ScriptedWindow w;
    QToolButton* b = w.form.ButtonRestore();
    QCOMPARE(b->toolTip(), QStringLiteral("Развернуть"));
    w.form.SetRestoreButtonDown(true);
    QVERIFY(b->isChecked());
    QCOMPARE(b->toolTip(), QStringLiteral("Свернуть в окно"));
    w.form.SetRestoreButtonDown(false);
    QCOMPARE(b->toolTip(), QStringLiteral("Развернуть"));
    QVERIFY(!b->isChecked());
}

// Dragging the title panel moves the window by the mouse's travel, and dragging elsewhere does
// not. A double click on the title maximizes the window and presses the restore button; clicking
// that button restores it.
void TMainFormTest::titleBarMovesAndMaximizes()
{
    ScriptedWindow w;
    // The geometry is set before show so the starting position is known.
    w.form.setGeometry(100, 80, 1000, 650);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    auto* title = w.form.findChild<QWidget*>(QStringLiteral("PanelTitle"));
    const QPoint start = w.form.pos();
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(title, QPoint(65, 45));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(65, 45));
    // The press was at (5,5) and the release at (65,45), so the window must move by (60,40).
    QTRY_COMPARE(w.form.pos(), start + QPoint(60, 40));
    // A click elsewhere does not move it.
    QWidget* pages = w.form.findChild<QWidget*>(QStringLiteral("PageControl"));
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(pages, QPoint(350, 350));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(350, 350));
    // Compared with the already-moved position: the page-control drag must change nothing.
    QCOMPARE(w.form.pos(), start + QPoint(60, 40));
    // A double click on the title toggles maximized.
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(w.form.windowState() & Qt::WindowMaximized);
    QVERIFY(w.form.ButtonRestore()->isChecked());
    QCOMPARE(w.form.ButtonRestore()->toolTip(), QStringLiteral("Свернуть в окно"));
    w.form.ButtonRestore()->click();
    QTRY_VERIFY(!(w.form.windowState() & Qt::WindowMaximized));
    QCOMPARE(w.form.ButtonRestore()->toolTip(), QStringLiteral("Развернуть"));
}

// A mouse release over a passive part of a page gives focus to the enclosing scroll area. A
// release over an editable control leaves focus with that control.
void TMainFormTest::releaseOverAPanelFocusesItsScrollBox()
{
    ScriptedWindow w;
    auto* page = new QWidget;
    auto* area = new QScrollArea(page);
    area->setGeometry(0, 0, 300, 200);
    auto* inner = new QWidget;
    // The inner widget is larger than the 300×200 area so the area has something to scroll.
    inner->resize(600, 600);
    auto* label = new QLabel(QStringLiteral("Папка"), inner);
    label->setGeometry(10, 10, 100, 30);
    area->setWidget(inner);
    auto* button = new QToolButton(page);
    button->setGeometry(0, 220, 60, 30);
    w.form.SetPageWidget(TMainForm::pgBrowser, page);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // Focus is put on the button before each click so that a move of focus to the area can be
    // seen.
    button->setFocus();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(area->hasFocus());
    button->setFocus();
    QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(200, 200));
    QTRY_VERIFY(area->hasFocus());
    // A release over a control is the control's business.
    auto* edit = new QLineEdit(inner);
    edit->setGeometry(10, 60, 100, 24);
    // A child added to an already shown widget stays hidden until shown, so show() is needed here.
    edit->show();
    button->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTRY_VERIFY(edit->hasFocus());
}

// TimerDialogsFired is emitted once, some time after the first show and never before it. Hiding
// and showing the window again does not emit it again.
void TMainFormTest::timerDialogsFiresOnceAfterTheFirstShow()
{
    ScriptedWindow w;
    QSignalSpy fired(&w.form, &TMainForm::TimerDialogsFired);
    QTest::qWait(1200);
    // 1.2 seconds without a show must produce no signal.
    QCOMPARE(fired.count(), 0); // not before the window is shown
    w.form.show();
    QVERIFY(fired.wait(3000));
    w.form.hide();
    w.form.show();
    // After the second show, 1.3 seconds pass without a second emission.
    QTest::qWait(1300);
    QCOMPARE(fired.count(), 1);
}

// Each case sets the stored run count, the platform's socialN and whether the save-settings path
// is blocked. Closing must always succeed and emit Closing once. It must set the cancel flag and
// store the last path. It emits SocialInvitationDue only when the case expects an invitation,
// carrying that value.
void TMainFormTest::closingStoresSavesAndCancels()
{
    dravik::test::SettingsSandbox sandbox;
    struct Case {
        int runsBefore;   // stored "Runs"; the close counts this run
        int socialN;
        int invitation;   // -1: none
        bool folderInTheWay; // the last save settings cannot be written
    };
    // Traced: runs 1 with socialN 0 gives invitation 0, runs 1 with socialN 1 gives 1, and runs 2
    // or a stored −5 give none. The second and fourth cases also block the save file.
    const Case cases[] = {{1, 0, 0, false}, {1, 1, 1, true}, {2, -1, -1, false}, {-5, 0, -1, true}};
    for (const Case& c : cases) {
        // The previous case's close set the flag, so it is cleared before each window is built.
        dravik::raw::CancelRAWProcessing = false;
        QVERIFY(SettingsStore::RegWriteInteger(QStringLiteral("Runs"), c.runsBefore));
        ScriptedWindow w;
        w.platform.socialN = c.socialN;
        const QString saveParams = w.helper.ParamsLastUsed().SaveParamsFileName();
        // Either a file or a folder may be left at the path by an earlier case, so both are
        // removed.
        QFile::remove(saveParams);
        QDir(saveParams).removeRecursively();
        if (c.folderInTheWay)
            QVERIFY(QDir().mkpath(saveParams + QStringLiteral("/inside")));
        w.form.SetLastPath(QStringLiteral("/photos/2026"));
        QSignalSpy closing(&w.form, &TMainForm::Closing);
        QSignalSpy invitation(&w.form, &TMainForm::SocialInvitationDue);
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        // close() must return true even in the blocked cases.
        QVERIFY(w.form.close()); // an error while storing never keeps the window open
        // The save file exists exactly when nothing was in its way.
        QCOMPARE(QFileInfo(saveParams).isFile(), !c.folderInTheWay);
        QCOMPARE(closing.count(), 1);
        QVERIFY(dravik::raw::CancelRAWProcessing);
        QCOMPARE(SettingsStore::RegReadString(QStringLiteral("LastPath")), QStringLiteral("/photos/2026"));
        QCOMPARE(invitation.count(), c.invitation < 0 ? 0 : 1);
        if (c.invitation >= 0)
            QCOMPARE(invitation.at(0).at(0).toInt(), c.invitation);
    }
    dravik::raw::CancelRAWProcessing = false;
}

// A window saves its placement, and a new window reads the same geometry, panel width and
// thumbnail position back. A stored X of 0 makes the window come up centred and fitted to the
// screen. A missing panel width reads as 185, and a stored state of 2 comes up maximized.
void TMainFormTest::placementSavedAndRestored()
{
    dravik::test::SettingsSandbox sandbox;
    // The available screen area is read from the test machine, so the fitted size below is
    // computed rather than fixed.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        ScriptedWindow w;
        w.form.setGeometry(40, 30, 1100, 700);
        w.form.SetShellPanelWidth(250);
        w.form.SetThumbSizePosition(3);
        // The first block ends here, so that window is destroyed before the next one loads.
        QVERIFY(w.form.SavePlacement());
    }
    {
        ScriptedWindow w;
        w.form.LoadPlacement();
        QCOMPARE(w.form.geometry(), QRect(40, 30, 1100, 700));
        QCOMPARE(w.form.ShellPanelWidth(), 250);
        QCOMPARE(w.form.ThumbSizePosition(), 3);
    }
    // A window at the left edge comes up centred, fitted to a screen smaller than it (never below
    // its minimum size, its top-left corner on the screen); a missing panel width is 185.
    QVERIFY(SettingsStore::RegWriteInteger(QStringLiteral("MF_PosX"), 0));
    QVERIFY(SettingsStore::RegDeleteValue(QStringLiteral("MF_ShellPanelW")));
    {
        ScriptedWindow w;
        w.form.LoadPlacement();
        // Example: on a 1920×1040 screen the size stays 1100×700. On an 800×600 screen it is cut
        // to 800×600, then raised to the 1000×600 minimum, which is wider than the screen.
        const QSize fitted = QSize(1100, 700).boundedTo(screen.size()).expandedTo(w.form.minimumSize());
        QCOMPARE(w.form.geometry().size(), fitted);
        // A window that fits is centred to within a pixel of rounding. One wider than the screen
        // is pinned to the screen's left edge instead.
        if (fitted.width() <= screen.width())
            QVERIFY(std::abs(w.form.geometry().center().x() - screen.center().x()) <= 1);
        else
            QCOMPARE(w.form.geometry().left(), screen.left());
        QVERIFY(w.form.geometry().top() >= screen.top());
        QCOMPARE(w.form.ShellPanelWidth(), 185);
    }
    // Maximized: the restore button is down.
    QVERIFY(SettingsStore::RegWriteInteger(QStringLiteral("MF_State"), 2));
    {
        ScriptedWindow w;
        w.form.LoadPlacement();
        QVERIFY(w.form.windowState() & Qt::WindowMaximized);
        QVERIFY(w.form.ButtonRestore()->isChecked());
    }
}

// A bare TMainForm with an unscripted platform still refuses the editor page. It stays on the
// browser and shows one message.
void TMainFormTest::editorPageWantsAPhotograph()
{
    // Without a browser grid the window itself checks that a photograph is chosen.
    dravik::editor::TMainHelper helper(SettingsStore::AppDataDir());
    TMainForm bare(helper);
    dravik::test::ScriptedWindowPlatform platform;
    bare.SetPlatform(&platform);
    const auto& messages = platform.messages;
    bare.PageButton(TMainForm::pgEditor)->click();
    QCOMPARE(bare.ActivePage(), int(TMainForm::pgBrowser));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Файл не выбран"));
    QCOMPARE(messages[0].text, QStringLiteral("Для того чтобы продолжить, пожалуйста, выберите RAW-файл."));
}

// A folder passed to OpenPath before the first show is held and handed to the browser as an
// absolute path once the window is shown. After that, OpenPath emits at once, and it returns false
// without emitting for a path that does not exist.
void TMainFormTest::commandLineFolderGoesToTheBrowser()
{
    // Declared before w so the folder still exists for the whole life of the window.
    QTemporaryDir folder;
    ScriptedWindow w;
    QSignalSpy requested(&w.form, &TMainForm::FolderRequested);
    QVERIFY(w.form.OpenPath(folder.path()));
    // Nothing is emitted yet because the window has not been shown.
    QCOMPARE(requested.count(), 0); // the browser gets it at the first show
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).toString(), QDir(folder.path()).absolutePath());
    QCOMPARE(w.form.ActivePage(), int(TMainForm::pgBrowser));
    // Once shown, a folder is handed over at once; a missing path is refused.
    QVERIFY(w.form.OpenPath(folder.path()));
    QCOMPARE(requested.count(), 2);
    // The missing path returns false and leaves the count at 2.
    QVERIFY(!w.form.OpenPath(folder.filePath(QStringLiteral("missing"))));
    QCOMPARE(requested.count(), 2);
}

// The black picker in the levels panel arms the zoom view only while the editor page shows tab
// index 2. Any page change puts the picker button back up, and a second click disarms it.
void TMainFormTest::pickerClicksOnlyOnTheLevelsTab()
{
    ScriptedWindow w;
    // The levels panel and its picker buttons exist only after this call.
    dravik::app::InstallLevelsPanel(w.form, w.helper);
    auto* black = w.form.findChild<QToolButton*>(QStringLiteral("ButtonBlackPicker"));
    QVERIFY(black);
    auto* view = w.form.EditorZoomView();
    black->click();
    // The panel records the picker as active even on the browser page, but the view stays unarmed
    // there.
    QVERIFY(w.form.LevelsPanel()->IsPickerActive());
    QVERIFY(!view->IsPickerArmed()); // browser page
    w.form.ButtonPageViewClick(TMainForm::pgEditor);
    QVERIFY(!black->isChecked()); // a page change puts the picker down
    black->click();
    QVERIFY(!view->IsPickerArmed()); // first tab
    w.form.EditorPage()->PageControlEditor()->setCurrentIndex(2);
    // Switching the editor's tabs arms the view for the picker already pressed and presses the
    // view's picker button too.
    QVERIFY(view->IsPickerArmed());
    QVERIFY(view->IsPickerButtonDown());
    black->click(); // pressed again: put down
    QVERIFY(!view->IsPickerArmed());
}

// FontFaceNameForFile maps known font file names to face names and anything else to "none". The
// match is case-sensitive: the lower-case file name gives "none". Regular and Italic files of one
// family give the same face.
void TMainFormTest::fontFaceNames()
{
    struct Case {
        const char* file;
        const char* face;
    };
    const Case cases[] = {{"Oswald-Medium.ttf", "Oswald Medium"}, {"Oswald-Regular.ttf", "Oswald"},
        {"Roboto-Regular.ttf", "Roboto"}, {"Roboto-Italic.ttf", "Roboto"}, {"PF DinDisplay Pro.ttf", "PF DinDisplay Pro"},
        {"roboto-regular.ttf", "none"}, {"Roboto-Bold.ttf", "none"}, {"", "none"}};
    for (const Case& c : cases)
        QCOMPARE(dravik::app::FontFaceNameForFile(QString::fromLatin1(c.file)), QString::fromLatin1(c.face));
    // The main window font is 13 pixels, with the display face first among its families.
    QCOMPARE(dravik::app::MainWindowFont().pixelSize(), 13);
    QCOMPARE(dravik::app::MainWindowFont().families().value(0), QStringLiteral("PF DinDisplay Pro"));
}

// LoadPrivateFonts loads each font file in a folder whose face is not already installed and
// returns the new font ids. UnloadPrivateFonts removes them and empties the list.
void TMainFormTest::privateFontsSkipInstalledFaces()
{
    // The build copies Roboto into Data/Fonts; use it as the font file under the known name.
    const QString roboto = QCoreApplication::applicationDirPath() + QStringLiteral("/Data/Fonts/Roboto-Regular.ttf");
    QVERIFY2(QFile::exists(roboto), qPrintable(roboto + QStringLiteral(" missing: the build copies it")));
    QTemporaryDir dir;
    // The same font data is copied under a known file name, which maps to an installed face, and
    // an unknown one, which maps to "none".
    QVERIFY(QFile::copy(roboto, dir.filePath(QStringLiteral("Roboto-Italic.ttf"))));
    QVERIFY(QFile::copy(roboto, dir.filePath(QStringLiteral("Extra.ttf"))));
    // An empty text file checks that files which are not fonts are never loaded.
    QFile notFont(dir.filePath(QStringLiteral("readme.txt")));
    QVERIFY(notFont.open(QIODevice::WriteOnly));
    notFont.close();

    // Roboto installed (any letter case): only the unknown file ("none") is loaded.
    QList<int> ids = dravik::app::LoadPrivateFonts(dir.path(), {QStringLiteral("DejaVu Sans"), QStringLiteral("ROBOTO")});
    QCOMPARE(ids.size(), 1);
    dravik::app::UnloadPrivateFonts(ids);
    // UnloadPrivateFonts empties the list it is given.
    QVERIFY(ids.isEmpty());
    // Nothing installed: both font files, never the text file.
    ids = dravik::app::LoadPrivateFonts(dir.path(), {});
    QCOMPARE(ids.size(), 2);
    // ids[0] is checked for the family read from the copied data.
    QVERIFY(QFontDatabase::applicationFontFamilies(ids[0]).contains(QStringLiteral("Roboto")));
    dravik::app::UnloadPrivateFonts(ids);
    // An unreadable folder loads nothing and does not fail.
    QCOMPARE(dravik::app::LoadPrivateFonts(dir.filePath(QStringLiteral("readme.txt/Fonts")), {}).size(), 0);
}

// The installation counts as complete only when the sandbox's install data folder exists.
// RunProgram without it shows the missing-components message in a box and returns 1.
void TMainFormTest::missingDataFolderIsReported()
{
    QCOMPARE(dravik::app::MissingComponentsMessage(),
        QStringLiteral("Отсутствуют необходимые компоненты или файлы данных.\r\nПожалуйста, переустановите программу."));
    dravik::test::SettingsSandbox sandbox;
    QVERIFY(!QDir(sandbox.installDataDir()).exists());
    QVERIFY(!dravik::app::InstallationComplete());
    // The program's start shows the message and ends.
    QString shown;
    // The box runs its own event loop inside RunProgram, so the timer is queued first and fires
    // inside that loop. It records the visible box's title and text, then accepts it so RunProgram
    // can return.
    QTimer::singleShot(200, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                // Title and text joined with a bar, matching the expected string below.
                shown = box->windowTitle() + u'|' + box->text();
                box->accept();
            }
        }
    });
    QCOMPARE(dravik::app::RunProgram({}), 1);
    QCOMPARE(shown, QStringLiteral("Dravik|") + dravik::app::MissingComponentsMessage());
    // Creating the folder is enough to make the check pass.
    QVERIFY(QDir().mkpath(sandbox.installDataDir()));
    QVERIFY(dravik::app::InstallationComplete());
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TMainFormTest)
#include "TMainFormTest.moc"
