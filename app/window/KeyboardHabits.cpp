#include "KeyboardHabits.h"

#include <array>
#include <initializer_list>

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QPushButton>

#include "TMainForm.h"
#include "TPyPopupMenu.h"
#include "browse/BrowserFilmStrip.h"
#include "editor/TEditorPage.h"
#include "save/TSavePage.h"

namespace dravik::app {

namespace {

bool onPhotographPage(const TMainForm& Form)
{
    return Form.ActivePage() == TMainForm::pgEditor || Form.ActivePage() == TMainForm::pgSave;
}

// A page's button, when it can be pressed now (the window is not locked).
QAbstractButton* enabled(QAbstractButton* Button)
{
    return Button && Button->isEnabled() ? Button : nullptr;
}

TSavePage* savePage(const TMainForm& Form)
{
    return qobject_cast<TSavePage*>(Form.PageWidget(TMainForm::pgSave));
}

void openNeighbour(TMainForm& Form, int Step)
{
    // The strip travels with the pages; it is disabled with them while a photograph loads.
    auto* strip = qobject_cast<BrowserFilmStrip*>(Form.FilmStrip());
    if (strip && strip->isEnabled())
        strip->ChooseNeighbour(Step);
}

void saveAsImage(TMainForm& Form)
{
    QAbstractButton* button = nullptr;
    if (TSavePage* save = savePage(Form); save && Form.ActivePage() == TMainForm::pgSave)
        button = save->ButtonSaveAsImg();
    else if (Form.ActivePage() == TMainForm::pgEditor)
        button = Form.EditorPage()->ButtonEditorSaveAsImg();
    if (QAbstractButton* b = enabled(button))
        b->click();
}

void saveOneClick(TMainForm& Form)
{
    QAbstractButton* button = enabled(Form.EditorPage()->ButtonSaveOneClick());
    TSavePage* save = savePage(Form);
    if (!button || !save)
        return;
    // A menu, when one is needed, opens under the button while it is on screen.
    save->SaveOneClickAgain(button->isVisible() ? button : nullptr);
}

// Full screen over the window's own state: the maximized state and the normal place and size
// stay underneath and come back when full screen ends.
void toggleFullScreen(TMainForm& Form)
{
    Form.setWindowState(Form.windowState() ^ Qt::WindowFullScreen);
    Form.show();
}

} // namespace

void InstallKeyboardHabits(TMainForm& Form)
{
    TMainForm* form = &Form;
    const auto make = [form](const char* name, const QString& caption, std::initializer_list<QKeySequence> keys) {
        auto* action = new QAction(caption, form);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(QList<QKeySequence>(keys));
        action->setShortcutContext(Qt::WindowShortcut);
        form->addAction(action); // the keys work wherever the focus is in the window
        return action;
    };
    QAction* next = make("MenuItemNextPhoto", QStringLiteral("Следующий снимок"),
        {QKeySequence(Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Right)});
    QAction* previous = make("MenuItemPreviousPhoto", QStringLiteral("Предыдущий снимок"),
        {QKeySequence(Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::Key_Left)});
    QAction* saveAs = make("MenuItemSaveAsImage", QStringLiteral("Сохранить как изображение"), {QKeySequence(Qt::CTRL | Qt::Key_S)});
    QAction* oneClick = make("MenuItemSaveOneClick", QStringLiteral("Сохранить в 1 клик"),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    QAction* fullScreen = make("MenuItemFullScreen", QStringLiteral("Во весь экран"), {QKeySequence(Qt::Key_F11)});
    fullScreen->setCheckable(true);

    QObject::connect(next, &QAction::triggered, form, [form] { openNeighbour(*form, 1); });
    QObject::connect(previous, &QAction::triggered, form, [form] { openNeighbour(*form, -1); });
    QObject::connect(saveAs, &QAction::triggered, form, [form] { saveAsImage(*form); });
    QObject::connect(oneClick, &QAction::triggered, form, [form] { saveOneClick(*form); });
    QObject::connect(fullScreen, &QAction::triggered, form, [form] { toggleFullScreen(*form); });

    // Elsewhere (the browser, the print page) these keys keep their ordinary meaning.
    const std::array<QAction*, 4> photographActions {next, previous, saveAs, oneClick};
    const auto follow = [form, photographActions] {
        for (QAction* a : photographActions)
            a->setEnabled(onPhotographPage(*form));
    };
    follow();
    QObject::connect(form, &TMainForm::PageChanged, form, follow);

    // Listed in the main menu above "О программе...", with their keys.
    TPyPopupMenu* menu = Form.PopupMenu();
    QAction* about = Form.MenuItem(TMainForm::mtAbout);
    for (QAction* a : {next, previous, saveAs, oneClick, fullScreen})
        menu->insertAction(about, a);
    menu->insertSeparator(about);
    QObject::connect(menu, &QMenu::aboutToShow, fullScreen, [form, fullScreen] { fullScreen->setChecked(form->isFullScreen()); });
}

} // namespace dravik::app
