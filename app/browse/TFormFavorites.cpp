/*
 * Shows the favourites as a two-column list backed by the dialog's own Names and Folders copies.
 * Every edit, delete, move or clear changes these copies first and then redraws them through
 * FillList, reselecting the affected row. UpdateButtons enables each action only for a selection
 * it can act on. Editing opens TFormEditFavorites with the row's values, and the Delete and Enter
 * keys on the list reach the same handlers. "Сохранить" only accepts, so the caller reads Names
 * and Folders back after an Accepted result.
 */
#include "browse/TFormFavorites.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browse/DialogButtons.h"
#include "browse/TFormEditFavorites.h"

namespace dravik::app {

namespace {

// A side button whose caption and tooltip are both the hint text.
QPushButton* hintButton(const QString& name, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(hint, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

} // namespace

TFormFavorites::TFormFavorites(const QStringList& NamesIn, const QStringList& FoldersIn, QWidget* parent)
    : QDialog(parent)
    , Names(NamesIn)
    , Folders(FoldersIn)
{
    setObjectName(QStringLiteral("FormFavorites"));
    setWindowTitle(QStringLiteral("Избранные папки"));
    // Names is padded with empty strings or trimmed so that both lists have the same length,
    // because every index below pairs Names[i] with Folders[i]. For example, 3 names and 5 folders
    // get two empty names appended.
    while (Names.size() < Folders.size())
        Names.append(QString());
    while (Names.size() > Folders.size())
        Names.removeLast();

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Редактировать избранные папки:"), this);
    auto* groupLayout = new QHBoxLayout(group);
    ListFavorites = new QTreeWidget(group);
    ListFavorites->setObjectName(QStringLiteral("ListFavorites"));
    ListFavorites->setColumnCount(2);
    ListFavorites->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Расположение")});
    ListFavorites->setColumnWidth(0, 150);
    ListFavorites->setColumnWidth(1, 304);
    ListFavorites->setRootIsDecorated(false);
    ListFavorites->setSelectionMode(QAbstractItemView::SingleSelection);
    ListFavorites->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListFavorites->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListFavorites->setMinimumWidth(470);
    groupLayout->addWidget(ListFavorites);

    auto* side = new QVBoxLayout;
    ButtonEdit = hintButton(QStringLiteral("ButtonEdit"), QStringLiteral("Изменить"), group);
    ButtonDelete = hintButton(QStringLiteral("ButtonDelete"), QStringLiteral("Удалить из списка"), group);
    ButtonUp = hintButton(QStringLiteral("ButtonUp"), QStringLiteral("Переместить выше"), group);
    ButtonDown = hintButton(QStringLiteral("ButtonDown"), QStringLiteral("Переместить ниже"), group);
    ButtonClear = hintButton(QStringLiteral("ButtonClear"), QStringLiteral("Очистить список"), group);
    for (QPushButton* b : {ButtonEdit, ButtonDelete, ButtonUp, ButtonDown, ButtonClear})
        side->addWidget(b);
    side->addStretch();
    groupLayout->addLayout(side);
    layout->addWidget(group);

    AddSaveCancelRow(this, layout, ButtonSave, ButtonCancel);

    connect(ButtonEdit, &QPushButton::clicked, this, &TFormFavorites::ButtonEditClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormFavorites::ButtonDeleteClick);
    connect(ButtonUp, &QPushButton::clicked, this, &TFormFavorites::ButtonUpClick);
    connect(ButtonDown, &QPushButton::clicked, this, &TFormFavorites::ButtonDownClick);
    connect(ButtonClear, &QPushButton::clicked, this, &TFormFavorites::ButtonClearClick);
    connect(ButtonSave, &QPushButton::clicked, this, &QDialog::accept);
    // The signal's item and column arguments are dropped; the edit reads the selected row, which
    // the double-click has just selected.
    connect(ListFavorites, &QTreeWidget::itemDoubleClicked, this, [this] { ButtonEditClick(); });
    connect(ListFavorites, &QTreeWidget::itemSelectionChanged, this, &TFormFavorites::UpdateButtons);

    // Lets eventFilter take the Delete and Enter keys before the list handles them.
    ListFavorites->installEventFilter(this);
    // Selects the first row when there is one, otherwise nothing; either way the buttons get their
    // first state.
    FillList(Names.isEmpty() ? -1 : 0);
}

void TFormFavorites::FillList(int Select)
{
    // clear deletes the old items, so the list is rebuilt from Names and Folders on each change
    // rather than patched.
    ListFavorites->clear();
    for (int i = 0; i < Folders.size(); ++i)
        new QTreeWidgetItem(ListFavorites, {Names[i], Folders[i]}); // owned by the list
    SelectRow(Select);
}

int TFormFavorites::SelectedRow() const
{
    const QList<QTreeWidgetItem*> items = ListFavorites->selectedItems();
    // -1 with no selection; with single selection the first selected item is the only one.
    return items.isEmpty() ? -1 : ListFavorites->indexOfTopLevelItem(items.first());
}

void TFormFavorites::SelectRow(int Row)
{
    ListFavorites->clearSelection();
    // topLevelItem gives null for -1 or a row past the end, which leaves nothing selected; the
    // buttons are updated in both cases.
    if (QTreeWidgetItem* item = ListFavorites->topLevelItem(Row)) {
        ListFavorites->setCurrentItem(item);
        item->setSelected(true);
    }
    UpdateButtons();
}

void TFormFavorites::UpdateButtons()
{
    const int row = SelectedRow();
    const int count = int(Folders.size());
    ButtonEdit->setEnabled(row >= 0);
    ButtonDelete->setEnabled(row >= 0);
    // Up needs a row above and Down a row below: with 3 rows and row 2 selected, Up is enabled and
    // Down is not, because 2 < 2 fails.
    ButtonUp->setEnabled(row > 0);
    ButtonDown->setEnabled(row >= 0 && row < count - 1);
    ButtonClear->setEnabled(count > 0);
}

void TFormFavorites::ButtonEditClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // A stack dialog, prefilled with the row's current values and destroyed on return.
    TFormEditFavorites dlg(this);
    dlg.EditName->setText(Names[row]);
    dlg.EditPath->setText(Folders[row]);
    if (dlg.ShowModalEx(true) != QDialog::Accepted)
        return;
    // Only an accepted dialog changes the copies, and its save step has already checked that the
    // path is an existing folder.
    Names[row] = dlg.EditName->text();
    Folders[row] = dlg.EditPath->text();
    FillList(row);
}

void TFormFavorites::ButtonDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    Names.removeAt(row);
    Folders.removeAt(row);
    // Selects the row that moved into the deleted one's place, or the new last row. Deleting row 2
    // of 3 selects row 1; deleting the only row gives -1, which selects nothing.
    FillList(std::min(row, int(Folders.size()) - 1));
}

void TFormFavorites::MoveRow(int From, int To)
{
    // Both lists swap the same pair so names stay with their folders, and the moved row stays
    // selected for repeated moves.
    Names.swapItemsAt(From, To);
    Folders.swapItemsAt(From, To);
    FillList(To);
}

void TFormFavorites::ButtonUpClick()
{
    const int row = SelectedRow();
    if (row > 0)
        MoveRow(row, row - 1);
}

void TFormFavorites::ButtonDownClick()
{
    const int row = SelectedRow();
    // Same bound as the Down button's enabled state, checked again because the slot is public.
    if (row >= 0 && row < Folders.size() - 1)
        MoveRow(row, row + 1);
}

void TFormFavorites::ButtonClearClick()
{
    if (Folders.isEmpty())
        return;
    // No is the default answer, so Enter in the question box keeps the list.
    if (QMessageBox::question(this, windowTitle(), QStringLiteral("Очистить список избранных папок?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    Names.clear();
    Folders.clear();
    FillList(-1);
}

bool TFormFavorites::eventFilter(QObject* watched, QEvent* event)
{
    // Delete and Enter on the list act on the row (Enter must not reach the default button).
    if (watched == ListFavorites && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type was checked as KeyPress.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            ButtonDeleteClick();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ButtonEditClick();
            return true;
        }
    }
    // Every other key and event goes on to the base class.
    return QDialog::eventFilter(watched, event);
}

} // namespace dravik::app
