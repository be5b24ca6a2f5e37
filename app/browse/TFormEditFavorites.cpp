/*
 * Builds a modal dialog with a name field, a folder-path field and a save/cancel row. The save
 * button stays disabled until both fields hold text. Clicking it closes the dialog with OK only
 * when the path is an existing folder. Callers fill the fields, call ShowModalEx with the mode,
 * which sets the caption, and read the fields back after an accepted result.
 */
#include "browse/TFormEditFavorites.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "browse/DialogButtons.h"

namespace dravik::app {

TFormEditFavorites::TFormEditFavorites(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEditFavorites"));
    // The caption is set first, so a dialog shown without ShowModalEx reads "Добавить".
    SetEditMode(false);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Избранное:"), this);
    auto* form = new QFormLayout(group);
    EditName = new QLineEdit(group);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditPath = new QLineEdit(group);
    EditPath->setObjectName(QStringLiteral("EditPath"));
    EditPath->setMinimumWidth(380);
    form->addRow(new QLabel(QStringLiteral("Название:"), group), EditName);
    form->addRow(new QLabel(QStringLiteral("Путь к папке:"), group), EditPath);
    layout->addWidget(group);

    AddSaveCancelRow(this, layout, ButtonSave, ButtonCancel);

    connect(ButtonSave, &QPushButton::clicked, this, &TFormEditFavorites::ButtonSaveClick);
    connect(EditName, &QLineEdit::textChanged, this, &TFormEditFavorites::UpdateSaveEnabled);
    connect(EditPath, &QLineEdit::textChanged, this, &TFormEditFavorites::UpdateSaveEnabled);
    // Run once here so the button starts disabled while both fields are empty.
    UpdateSaveEnabled();
}

void TFormEditFavorites::SetEditMode(bool EditMode)
{
    setWindowTitle(EditMode ? QStringLiteral("Изменить") : QStringLiteral("Добавить"));
}

int TFormEditFavorites::ShowModalEx(bool EditMode)
{
    SetEditMode(EditMode);
    return exec();
}

void TFormEditFavorites::showEvent(QShowEvent* event)
{
    // Rechecked on every show, whatever text the caller put into the fields beforehand.
    UpdateSaveEnabled();
    QDialog::showEvent(event);
}

void TFormEditFavorites::UpdateSaveEnabled()
{
    ButtonSave->setEnabled(!EditName->text().isEmpty() && !EditPath->text().isEmpty());
}

void TFormEditFavorites::ButtonSaveClick()
{
    // The slot is public, so a direct call while a field is empty returns here without closing.
    if (!ButtonSave->isEnabled())
        return;
    // An empty path, a missing one or one naming a file fails isDir; the dialog then stays open so
    // the path can be corrected.
    if (!QFileInfo(EditPath->text()).isDir()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Не удается найти указанную папку."));
        return;
    }
    accept();
}

} // namespace dravik::app
