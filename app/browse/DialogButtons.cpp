/*
 * Builds a right-aligned save and cancel button row below a dialog's other controls and hands both
 * buttons back through the reference parameters.
 */
#include "browse/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace dravik::app {

void AddSaveCancelRow(QDialog* Dialog, QBoxLayout* Layout, QPushButton*& Save, QPushButton*& Cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Save = new QPushButton(QStringLiteral("Сохранить"), Dialog);
    Save->setObjectName(QStringLiteral("ButtonSave"));
    // Being the default, Save is triggered by Enter.
    Save->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Отмена"), Dialog);
    Cancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(Save);
    buttons->addWidget(Cancel);
    // The row is appended after whatever Layout already holds, so callers add it last.
    Layout->addLayout(buttons);
    QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
}

} // namespace dravik::app
