/*
 * Asks for a new preset's name in a fixed-size modal dialog with a prompt, a line edit holding a
 * default name, and Save and Cancel buttons. Ask builds the dialog on the stack, preloads the
 * caller's name if there is one, centres it on the parent's top-level window and runs it. Save is
 * enabled only while the edit holds text, and its click accepts the dialog.
 */
#include "TFormNewPreset.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dravik::app {

namespace {
// Caps both what can be typed and a name handed in to Ask, which is cut to this many characters
// with left().
constexpr int kMaxNameLength = 24;
}

TFormNewPreset::TFormNewPreset(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormNewPreset"));
    setWindowTitle(QStringLiteral("Новый пресет"));
    auto v = std::make_unique<QVBoxLayout>();
    // Each widget has the dialog as its Qt parent, so release() hands its lifetime to the parent
    // rather than leaking it.
    v->addWidget(std::make_unique<QLabel>(QStringLiteral("Укажите название нового пресета:"), this).release());
    auto edit = std::make_unique<QLineEdit>(QStringLiteral("Новый пресет"), this);
    FEditName = edit.get();
    FEditName->setObjectName(QStringLiteral("EditName"));
    FEditName->setMaxLength(kMaxNameLength);
    // The default text starts selected, so the first keystroke replaces it.
    FEditName->selectAll();
    v->addWidget(edit.release());
    auto row = std::make_unique<QHBoxLayout>();
    row->addStretch(1);
    auto save = std::make_unique<QPushButton>(QStringLiteral("Сохранить"), this);
    FButtonSave = save.get();
    FButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    // As the default button, Save is what Enter presses.
    FButtonSave->setDefault(true);
    auto cancel = std::make_unique<QPushButton>(QStringLiteral("Отмена"), this);
    FButtonCancel = cancel.get();
    FButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    row->addWidget(save.release());
    row->addWidget(cancel.release());
    v->addLayout(row.release());
    setLayout(v.release());
    layout()->setSizeConstraint(QLayout::SetFixedSize); // a fixed-size dialog

    connect(FEditName, &QLineEdit::textChanged, this, [this] { EditNameChange(); });
    connect(FButtonSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(FButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the button's first state, since textChanged does not fire for the initial text.
    EditNameChange();
}

QString TFormNewPreset::Name() const
{
    return FEditName->text();
}

void TFormNewPreset::EditNameChange()
{
    FButtonSave->setEnabled(!FEditName->text().isEmpty());
}

bool TFormNewPreset::Ask(QWidget* parent, QString& Name)
{
    TFormNewPreset dialog(parent);
    // An empty Name keeps the default text in the field.
    if (!Name.isEmpty())
        dialog.FEditName->setText(Name.left(kMaxNameLength));
    dialog.FEditName->selectAll();
    if (parent) {
        // Centred on the main window.
        QWidget* top = parent->window();
        dialog.adjustSize();
        dialog.move(top->geometry().center() - dialog.rect().center());
    }
    // Cancel, closing the window, or an empty name all give false and leave Name as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.Name().isEmpty())
        return false;
    Name = dialog.Name();
    return true;
}

} // namespace dravik::app
