// The keys photographers bring from other photo programs, on the whole program as it starts: a
// fresh installation in a settings sandbox, a folder of real photographs, the browser, the editor
// and the save pages. Page Down / Page Up and Ctrl+arrows walk the film strip, Ctrl+S and
// Ctrl+Shift+S save, F11 switches full screen, and the menu lists them with their keys.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QtSampleSkip.h"
#include "ScriptedWindowPlatform.h"
#include "SettingsSandbox.h"
#include "browse/BrowserFilmStrip.h"
#include "browse/BrowserImagesView.h"
#include "browse/TBrowserPage.h"
#include "editor/TMainHelper.h"
#include "save/TSavePage.h"
#include "state/SettingsStore.h"
#include "window/MainFormPlacement.h"
#include "window/ProgramPages.h"
#include "window/TPyPopupMenu.h"
#include "window/TMainForm.h"

using dravik::app::TMainForm;
using dravik::editor::TMainHelper;
using dravik::state::SettingsStore;

namespace {

constexpr int kLoadTimeoutMs = 120000;

// The installation's Data folder (built beside the tests) copied into the sandbox's installation.
bool installData(const QString& To)
{
    const QString from = QCoreApplication::applicationDirPath() + QStringLiteral("/Data");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = To + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
        any = true;
    }
    return any;
}

// Stops the controller's work when a test ends, also when it ends early on a failure.
struct CancelOnExit {
    TMainHelper& helper;
    ~CancelOnExit() { helper.CancelAll(); }
};

} // namespace

class KeyboardHabitsTest : public QObject {
    Q_OBJECT
private slots:
    void walkTheStripSaveAndFullScreen();
    void keysAreTheirOwnAndListedInTheMenu();
};

void KeyboardHabitsTest::walkTheStripSaveAndFullScreen()
{
    DRAVIK_QREQUIRE_SAMPLE(dng, "canon_eos_6d.dng");
    DRAVIK_QREQUIRE_SAMPLE(cr2, "IMG_5952.CR2");
    DRAVIK_QREQUIRE_SAMPLE(crw, "RAW_CANON_D30_SRGB.CRW");
    dravik::test::SettingsSandbox sandbox;
    QVERIFY(installData(sandbox.installDataDir()));
    // A folder of three photographs; the names give the strip's order.
    QTemporaryDir photos;
    const QStringList names = {QStringLiteral("1_eos.dng"), QStringLiteral("2_img.cr2"), QStringLiteral("3_d30.crw")};
    const QStringList sources = {dng, cr2, crw};
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(QFile::copy(sources[i], photos.filePath(names[i])));

    QStringList messages;
    dravik::test::ScriptedWindowPlatform platform;
    platform.transcript = &messages;
    TMainHelper helper(SettingsStore::AppDataDir());
    TMainForm form(helper);
    const CancelOnExit cancel{helper};
    dravik::app::InstallProgramPages(form, helper);
    form.SetPlatform(&platform);
    auto* savePage = qobject_cast<dravik::app::TSavePage*>(form.PageWidget(TMainForm::pgSave));
    QVERIFY(savePage);
    QStringList dialogFilters; // one entry per save dialog, its formats joined; every one cancelled
    savePage->saveFileDialog().Answer = [&dialogFilters](const QString&, const QStringList& filters, const QString&,
                                            const QString&) {
        dialogFilters << filters.join(u';');
        return QString();
    };
    QVERIFY(form.OpenPath(photos.path()));
    form.resize(1200, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* browser = qobject_cast<dravik::app::TBrowserPage*>(form.PageWidget(TMainForm::pgBrowser));
    QTRY_COMPARE(QDir(browser->CurrentFolder()).absolutePath(), QDir(photos.path()).absolutePath());

    const auto press = [&form](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(target, Qt::Key(key), mods);
    };
    // Opens what the key asks for and waits until the editor shows it; the photograph shown.
    const auto loadedBy = [&](int key, Qt::KeyboardModifiers mods) {
        QSignalSpy loaded(&helper, &TMainHelper::imageLoaded);
        press(key, mods);
        if (!loaded.wait(kLoadTimeoutMs))
            return QString();
        if (!QTest::qWaitFor([&helper] { return !helper.IsLoading(); }, kLoadTimeoutMs))
            return QString();
        return QFileInfo(helper.PathCurrentImg()).fileName();
    };

    // On the browser the keys keep their ordinary meaning: nothing opens.
    QVERIFY(form.findChild<QAction*>(QStringLiteral("MenuItemNextPhoto")));
    press(Qt::Key_PageDown);
    QVERIFY(!helper.IsLoading());
    QVERIFY(helper.PathCurrentImg().isEmpty());

    // The first photograph from the browser, then the strip walked by keys.
    QSignalSpy loaded(&helper, &TMainHelper::imageLoaded);
    emit browser->OpenInEditorRequested(photos.filePath(names[0]));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(form.ActivePage(), int(TMainForm::pgEditor));
    auto* strip = form.findChild<dravik::app::BrowserFilmStrip*>();
    QVERIFY(strip);
    QTRY_COMPARE(strip->Grid().Count(), 3);
    QTRY_VERIFY(!helper.IsLoading());

    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* shown; // null: nothing further that way
    } walk[] = {
        {Qt::Key_PageDown, Qt::NoModifier, "2_img.cr2"},
        {Qt::Key_PageDown, Qt::NoModifier, "3_d30.crw"},
        {Qt::Key_PageDown, Qt::NoModifier, nullptr},
        {Qt::Key_PageUp, Qt::NoModifier, "2_img.cr2"},
        {Qt::Key_Left, Qt::ControlModifier, "1_eos.dng"},
        {Qt::Key_PageUp, Qt::NoModifier, nullptr},
        {Qt::Key_Right, Qt::ControlModifier, "2_img.cr2"},
    };
    for (const auto& step : walk) {
        if (!step.shown) {
            const QString before = helper.PathCurrentImg();
            press(step.key, step.mods);
            QVERIFY(!helper.IsLoading());
            QCOMPARE(helper.PathCurrentImg(), before);
            continue;
        }
        QCOMPARE(loadedBy(step.key, step.mods), QString::fromLatin1(step.shown));
        QCOMPARE(form.ActivePage(), int(TMainForm::pgEditor));
        QCOMPARE(strip->Grid().Cell(strip->View()->CurrentRow()).Caption, QString::fromLatin1(step.shown));
    }

    // Ctrl+S on the editor is its "СОХРАНИТЬ КАК ИЗОБРАЖЕНИЕ": the save page, which makes its preview.
    QSignalSpy previewed(savePage, &dravik::app::TSavePage::previewReady);
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form.ActivePage(), int(TMainForm::pgSave));
    QVERIFY(previewed.wait(kLoadTimeoutMs));
    // Settled, as the user sees it: the full-size photograph's preview shown, none scheduled.
    QTRY_VERIFY_WITH_TIMEOUT(!helper.IsLoading() && !helper.IsBusy() && !savePage->PreviewPending(), kLoadTimeoutMs);
    // On the save page Ctrl+S writes: the save dialog opens with the page's format.
    press(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(dialogFilters.size(), 1, kLoadTimeoutMs);

    // Ctrl+Shift+S: the first time the one-click menu asks for a preset; then that preset again.
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("PopupMenuSaveOneClick"));
    QAction* web = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QStringLiteral("JPEG для интернета")))
            web = a;
    QVERIFY2(web, "the shipped web preset is in the one-click menu");
    menu->close();
    web->trigger();
    // The popup took the keyboard on this platform; a desktop gives it back to the window.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE_WITH_TIMEOUT(dialogFilters.size(), 2, kLoadTimeoutMs);
    QVERIFY(dialogFilters[1].startsWith(QStringLiteral("JPEG")));
    QVERIFY(!dialogFilters[1].contains(u';')); // the preset's one format, not the "Авто" list
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE_WITH_TIMEOUT(dialogFilters.size(), 3, kLoadTimeoutMs);
    QCOMPARE(dialogFilters[2], dialogFilters[1]);
    QCOMPARE(messages, QStringList());

    // The strip walks on the save page too, which stays.
    QTRY_VERIFY_WITH_TIMEOUT(!helper.IsLoading() && !helper.IsBusy(), kLoadTimeoutMs);
    QCOMPARE(loadedBy(Qt::Key_PageDown, Qt::NoModifier), QStringLiteral("3_d30.crw"));
    QCOMPARE(form.ActivePage(), int(TMainForm::pgSave));

    // F11: full screen over the whole screen, and back to the same place; the placement the
    // settings keep meanwhile is the window's own.
    const QRect placed = form.geometry();
    press(Qt::Key_F11);
    QTRY_VERIFY(form.isFullScreen());
    QTRY_COMPARE(form.geometry(), form.screen()->geometry());
    QCOMPARE(dravik::app::MainFormPlacement(form).geometry(), placed);
    press(Qt::Key_F11);
    QTRY_VERIFY(!form.isFullScreen());
    QTRY_COMPARE(form.geometry(), placed);
    // From maximized, full screen ends maximized again.
    form.showMaximized();
    QTRY_VERIFY(form.isMaximized());
    press(Qt::Key_F11);
    QTRY_VERIFY(form.isFullScreen());
    press(Qt::Key_F11);
    QTRY_VERIFY(!form.isFullScreen());
    QVERIFY(form.isMaximized());

    // Back on the browser Page Up is the grid's own again, though the strip has a photograph before.
    form.ButtonPageViewClick(TMainForm::pgBrowser);
    QCOMPARE(form.ActivePage(), int(TMainForm::pgBrowser));
    const QString shown = helper.PathCurrentImg();
    press(Qt::Key_PageUp);
    QVERIFY(!helper.IsLoading());
    QCOMPARE(helper.PathCurrentImg(), shown);
}

void KeyboardHabitsTest::keysAreTheirOwnAndListedInTheMenu()
{
    dravik::test::SettingsSandbox sandbox;
    TMainHelper helper(SettingsStore::AppDataDir());
    TMainForm form(helper);
    dravik::app::InstallProgramPages(form, helper);

    const struct {
        const char* item;
        QKeySequence key;
    } habits[] = {
        {"MenuItemNextPhoto", QKeySequence(Qt::Key_PageDown)},
        {"MenuItemPreviousPhoto", QKeySequence(Qt::Key_PageUp)},
        {"MenuItemSaveAsImage", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"MenuItemSaveOneClick", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"MenuItemFullScreen", QKeySequence(Qt::Key_F11)},
    };
    // Keys the window already has: F1, Ctrl+Z and Ctrl+Shift+Z, and every other action's or
    // shortcut's keys anywhere in the program.
    QList<QKeySequence> taken = {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Z),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    QList<QAction*> ours;
    for (const auto& h : habits) {
        auto* a = form.findChild<QAction*>(QString::fromLatin1(h.item));
        QVERIFY2(a, h.item);
        ours << a;
        // The menu shows the item with its key; the key works anywhere in the window.
        QVERIFY2(form.PopupMenu()->actions().contains(a), h.item);
        QCOMPARE(a->shortcut(), h.key);
        QVERIFY(form.actions().contains(a));
    }
    for (QAction* a : form.findChildren<QAction*>())
        if (!ours.contains(a) && a->objectName() != QLatin1String("MenuItemHelp"))
            taken << a->shortcuts();
    for (QShortcut* s : form.findChildren<QShortcut*>())
        taken << s->keys();
    QList<QKeySequence> seen;
    for (QAction* a : ours) {
        for (const QKeySequence& k : a->shortcuts()) {
            QVERIFY2(!taken.contains(k) && !seen.contains(k), qPrintable(k.toString()));
            seen << k;
        }
    }
    QCOMPARE(seen.size(), 7); // Ctrl+Right and Ctrl+Left beside Page Down and Page Up
    // The photograph keys wait for a photograph page; full screen is always there.
    QCOMPARE(form.ActivePage(), int(TMainForm::pgBrowser));
    for (QAction* a : ours)
        QCOMPARE(a->isEnabled(), a->objectName() == QLatin1String("MenuItemFullScreen"));
    helper.CancelAll();
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(KeyboardHabitsTest)
#include "KeyboardHabitsTest.moc"
