// The favourites: the edit dialog, the list dialog and the page's menu, with the settings key in
// a sandbox so that a second page stands for a restart.
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "ModalDriver.h"
#include "SettingsSandbox.h"
#include "browse/ShellTreeView.h"
#include "browse/TBrowserPage.h"
#include "browse/TFormEditFavorites.h"
#include "browse/TFormFavorites.h"
#include "state/SettingsStore.h"

using dravik::app::TBrowserPage;
using dravik::app::TFormEditFavorites;
using dravik::app::TFormFavorites;
using dravik::test::onNextModal;

// Each slot runs between init and cleanup, so it gets a new settings sandbox and a new temporary
// folder with the same three subfolders.
class FavoritesFormsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editDialogNeedsBothFieldsAndAnExistingFolder();
    void listDialogEditsAWorkingCopy();
    void addedFavouritesSurviveARestart();
    void menuListsTheFavouritesAndOpensThem();

private:
    // Gives a path under the temporary root. Names that init does not create, such as "нет такой"
    // or "Пропал", give paths that name no folder, and the tests use these for the missing-folder
    // cases.
    QString dir(const char* name) const { return root->filePath(QString::fromUtf8(name)); }
    std::unique_ptr<dravik::test::SettingsSandbox> sandbox;
    std::unique_ptr<QTemporaryDir> root;
};

// Creates the sandbox before any dialog or page reads settings. The QVERIFY on each mkdir stops
// the slot early if one of the three folders cannot be made.
void FavoritesFormsTest::init()
{
    sandbox = std::make_unique<dravik::test::SettingsSandbox>();
    root = std::make_unique<QTemporaryDir>();
    for (const char* n : {"Отпуск", "Работа", "Дом"})
        QVERIFY(QDir(root->path()).mkdir(QString::fromUtf8(n)));
}

// Tears down in the reverse order of init: the temporary folder tree first, then the settings
// sandbox.
void FavoritesFormsTest::cleanup()
{
    root.reset();
    sandbox.reset();
}

void FavoritesFormsTest::editDialogNeedsBothFieldsAndAnExistingFolder()
{
    TFormEditFavorites dlg;
    dlg.SetEditMode(true);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Изменить"));
    dlg.SetEditMode(false);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Добавить"));
    QCOMPARE(dlg.ButtonSave->text(), QStringLiteral("Сохранить"));
    QCOMPARE(dlg.ButtonCancel->text(), QStringLiteral("Отмена"));

    struct Case {
        const char* name;
        const char* path;
        bool enabled;
    };
    // Save is enabled only when both fields hold text. The folder is not checked here, so "/tmp"
    // passes; whether the folder exists is tested only when Save is clicked.
    const Case cases[] = {{"", "", false}, {"a", "", false}, {"", "/tmp", false}, {"a", "/tmp", true}};
    for (const Case& c : cases) {
        dlg.EditName->setText(QString::fromUtf8(c.name));
        dlg.EditPath->setText(QString::fromUtf8(c.path));
        QCOMPARE(dlg.ButtonSave->isEnabled(), c.enabled);
    }

    // A path that names no folder: a message titled with the dialog's caption, and it stays open.
    dlg.show();
    dlg.EditPath->setText(dir("нет такой"));
    QString title;
    QString text;
    bool missed = false;
    // The handler must be armed before the click, because the click blocks inside the message
    // box's modal loop until the handler accepts it. The missed flag is checked afterwards, so the
    // test fails if no modal window appeared.
    onNextModal(
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            box->accept();
        },
        &missed);
    dlg.ButtonSave->click();
    QVERIFY(!missed);
    QCOMPARE(title, QStringLiteral("Добавить"));
    QCOMPARE(text, QStringLiteral("Не удается найти указанную папку."));
    // A result of 0 means the dialog was neither accepted nor rejected. The failed save leaves it
    // open for another try.
    QCOMPARE(dlg.result(), 0);
    QVERIFY(dlg.isVisible());

    // The same Save with a path to an existing folder now closes the dialog as accepted.
    dlg.EditPath->setText(dir("Дом"));
    dlg.ButtonSave->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void FavoritesFormsTest::listDialogEditsAWorkingCopy()
{
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const QStringList folders{dir("Отпуск"), dir("Работа"), dir("Дом")};
    TFormFavorites dlg(names, folders);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Избранные папки"));
    QCOMPARE(dlg.ListFavorites->headerItem()->text(0), QStringLiteral("Имя"));
    QCOMPARE(dlg.ListFavorites->headerItem()->text(1), QStringLiteral("Расположение"));
    QCOMPARE(dlg.ListFavorites->columnWidth(0), 150);
    QCOMPARE(dlg.ListFavorites->columnWidth(1), 304);
    // The first row is selected on opening, so Up is disabled and Down is enabled.
    QCOMPARE(dlg.SelectedRow(), 0);
    QVERIFY(!dlg.ButtonUp->isEnabled());
    QVERIFY(dlg.ButtonDown->isEnabled());

    // Down swaps rows 0 and 1, and the selection follows the moved entry. [A,B,C] becomes [B,A,C]
    // with row 1 selected.
    dlg.ButtonDownClick();
    QCOMPARE(dlg.Names, (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    QCOMPARE(dlg.SelectedRow(), 1);
    dlg.SelectRow(2);
    QVERIFY(!dlg.ButtonDown->isEnabled());
    QVERIFY(dlg.ButtonUp->isEnabled());
    // Deleting row 2 of [B,A,C] leaves two rows, so the selection falls back to row 1. Folders is
    // kept in step with Names.
    dlg.ButtonDeleteClick(); // the last row goes: the new last row is selected
    QCOMPARE(dlg.Names, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    QCOMPARE(dlg.SelectedRow(), 1);
    QCOMPARE(dlg.Folders, (QStringList{dir("Работа"), dir("Отпуск")}));

    // Delete on the list removes the row too.
    dlg.show();
    // The list is shown and focused so the key press reaches it the way a user's would.
    dlg.ListFavorites->setFocus();
    dlg.SelectRow(0);
    QTest::keyClick(dlg.ListFavorites, Qt::Key_Delete);
    QCOMPARE(dlg.Names, QStringList{QStringLiteral("A")});

    // "Изменить" opens the edit dialog in edit mode with the row.
    QString caption;
    QString path;
    // The handler records the caption and path before renaming. The rename only lands in Names
    // after Save accepts the edit dialog.
    onNextModal([&](QWidget* w) {
        auto* edit = qobject_cast<TFormEditFavorites*>(w);
        QVERIFY(edit);
        caption = edit->windowTitle();
        path = edit->EditPath->text();
        edit->EditName->setText(QStringLiteral("Отпуск 2013"));
        edit->ButtonSave->click();
    });
    dlg.ButtonEditClick();
    QCOMPARE(caption, QStringLiteral("Изменить"));
    QCOMPARE(path, dir("Отпуск"));
    QCOMPARE(dlg.Names, QStringList{QStringLiteral("Отпуск 2013")});

    // "Очистить список" asks first; "No" keeps the list.
    onNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Очистить список избранных папок?"));
        box->button(QMessageBox::No)->click();
    });
    dlg.ButtonClearClick();
    QCOMPARE(dlg.Names.size(), 1);
    // With the list emptied there is no row, so Clear, Edit and Delete are all disabled.
    onNextModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    dlg.ButtonClearClick();
    QVERIFY(dlg.Names.isEmpty());
    QVERIFY(!dlg.ButtonClear->isEnabled());
    QVERIFY(!dlg.ButtonEdit->isEnabled());
    QVERIFY(!dlg.ButtonDelete->isEnabled());
}

void FavoritesFormsTest::addedFavouritesSurviveARestart()
{
    {
        // The inner block ends this page's life before restarted is built. The second page can
        // then see only what the first left in the sandboxed settings.
        TBrowserPage page;
        page.show();
        page.ShowStartFolder(dir("Отпуск"));
        QString proposedName;
        QString proposedPath;
        onNextModal([&](QWidget* w) {
            auto* edit = qobject_cast<TFormEditFavorites*>(w);
            QVERIFY(edit);
            QCOMPARE(edit->windowTitle(), QStringLiteral("Добавить"));
            proposedName = edit->EditName->text();
            proposedPath = edit->EditPath->text();
            edit->ButtonSave->click();
        });
        page.AddFavorite();
        QCOMPARE(proposedName, QStringLiteral("Отпуск"));
        // The proposal takes the folder's own name as the name and adds a trailing slash to the
        // path.
        QCOMPARE(proposedPath, dir("Отпуск") + u'/');
        QCOMPARE(page.Favorites().Count(), 1);

        // The same folder again: a message names the favourite, and nothing is added.
        QString title;
        QString text;
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        // Adding the folder that is already stored shows a message box instead of the edit dialog.
        // The count stays at 1.
        page.AddFavorite();
        QCOMPARE(title, QStringLiteral("Элемент уже добавлен"));
        QCOMPARE(text, QStringLiteral("Эта папка уже содержится в избранном,\r\nс названием \"Отпуск\""));
        QCOMPARE(page.Favorites().Count(), 1);

        // A second one, then the list dialog renames the first and is saved.
        QVERIFY(page.OpenFolder(dir("Работа")));
        // Работа is saved with the name and path the edit dialog proposes.
        onNextModal([](QWidget* w) { qobject_cast<TFormEditFavorites*>(w)->ButtonSave->click(); });
        page.AddFavorite();
        onNextModal([](QWidget* w) {
            auto* list = qobject_cast<TFormFavorites*>(w);
            QVERIFY(list);
            // The handler changes the dialog's working copy directly. The page takes the new names
            // only because Save accepts the dialog.
            list->Names[0] = QStringLiteral("Лето");
            list->ButtonSave->click();
        });
        page.OpenFavoritesDialog();
        QCOMPARE(page.Favorites().Names, (QStringList{QStringLiteral("Лето"), QStringLiteral("Работа")}));

        // A dialog cancelled changes nothing.
        onNextModal([](QWidget* w) {
            auto* list = qobject_cast<TFormFavorites*>(w);
            list->ButtonClearClick();
        });
        onNextModal([](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                box->button(QMessageBox::Yes)->click();
                onNextModal([](QWidget* w2) { qobject_cast<TFormFavorites*>(w2)->ButtonCancel->click(); });
            }
        });
        page.OpenFavoritesDialog();
        QCOMPARE(page.Favorites().Count(), 2);
    }
    TBrowserPage restarted;
    QCOMPARE(restarted.Favorites().Names, (QStringList{QStringLiteral("Лето"), QStringLiteral("Работа")}));
    QCOMPARE(restarted.Favorites().Paths, (QStringList{dir("Отпуск") + u'/', dir("Работа") + u'/'}));
    // The default of -1 would show up if the count key had never been written.
    QCOMPARE(dravik::state::SettingsStore::RegReadInteger(QStringLiteral("FavoritesCount"), -1), 2);
}

void FavoritesFormsTest::menuListsTheFavouritesAndOpensThem()
{
    TBrowserPage page;
    page.show();
    page.ShowStartFolder(dir("Дом"));
    QMenu* menu = page.FavoritesMenu();
    page.ShowFavoritesMenu();
    // QTRY_VERIFY polls until the popup becomes visible.
    QTRY_VERIFY(menu->isVisible());
    QList<QAction*> actions = menu->actions();
    // With no favourites the menu holds the two commands and a hidden separator.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0]->text(), QStringLiteral("Добавить в избранное"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Редактировать избранное"));
    QVERIFY2(!actions[2]->isVisible(), "no separator without favourites");
    menu->hide();

    // The favourites are set on the page directly, without going through the dialog. "Пропал" was
    // never created.
    page.Favorites().Names = {QStringLiteral("Отпуск"), QStringLiteral("Пропал")};
    page.Favorites().Paths = {dir("Отпуск"), dir("Пропал")};
    page.ShowFavoritesMenu();
    actions = menu->actions();
    // Five actions: the separator, now visible, then one action per favourite. Each favourite's
    // action carries its index in data, so the second is 1.
    QCOMPARE(actions.size(), 5);
    QVERIFY(actions[2]->isVisible());
    QCOMPARE(actions[3]->text(), QStringLiteral("Отпуск"));
    QCOMPARE(actions[4]->data().toInt(), 1);
    menu->hide();

    // Index 1 points at the missing folder, so triggering it leaves the page in Дом.
    actions[4]->trigger(); // a vanished folder does nothing
    QCOMPARE(page.CurrentFolder(), dir("Дом") + u'/');
    actions[3]->trigger();
    QCOMPARE(page.CurrentFolder(), dir("Отпуск") + u'/');
    // The navigation list holds Дом and then Отпуск. The trigger that failed added no entry.
    QCOMPARE(page.Navigation().NavigationList.size(), 2);
}

QTEST_MAIN(FavoritesFormsTest)
#include "FavoritesFormsTest.moc"
