/*
 * Shows an error report in a modal dialog as read-only text that can be selected and copied, with
 * a button that opens the support page and a cancel button that rejects. The caller fills the text
 * with LoadFromException, which joins the lines with '\n', and reportLines splits that text back
 * on the same character. Loading {"a", "b"} gives "a\nb" and reads back as {"a", "b"}.
 */
#include "service/TFormException.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "service/DialogParts.h"
#include "service/ModalDialogs.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceText.h"

namespace dravik::app {

TFormException::TFormException(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormException"));
    setWindowTitle(service::ProductName);
    setModal(true);

    QLabel* mail = IconLabel(this, QStyle::SP_MessageBoxWarning);
    FLabelTitle1 = new QLabel(
        QStringLiteral("В процессе работы программы обнаружена ошибка. Просьба сообщить о ней в службу поддержки."), this);
    FLabelTitle1->setObjectName(QStringLiteral("LabelTitle1"));
    FLabelTitle1->setWordWrap(true);
    FLabelTitle2 = new QLabel(QStringLiteral("Пожалуйста, скопируйте и отправьте сообщение:"), this);
    FLabelTitle2->setObjectName(QStringLiteral("LabelTitle2"));
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setReadOnly(true);
    // NoWrap keeps each report line on one row of the memo, so long lines are reached by scrolling
    // sideways instead of being broken.
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Together with setReadOnly, these flags let mouse and keyboard select and copy the report but
    // not edit it.
    FMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FButtonSupport = new QPushButton(QStringLiteral("Служба поддержки"), this);
    FButtonSupport->setObjectName(QStringLiteral("ButtonSupport"));
    // As the default button, support is triggered by Enter.
    FButtonSupport->setDefault(true);
    FButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    FButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto* top = new QHBoxLayout;
    top->addWidget(mail);
    top->addWidget(FLabelTitle1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FButtonSupport);
    buttons->addWidget(FButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FLabelTitle2);
    layout->addWidget(FMemo, 1);
    layout->addLayout(buttons);
    resize(520, 380);

    connect(FButtonSupport, &QPushButton::clicked, this, &TFormException::ButtonSupportClick);
    // Only cancel closes the dialog; the support button leaves it open.
    connect(FButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormException::LoadFromException(const QStringList& Lines)
{
    // An empty list leaves the memo empty.
    FMemo->setPlainText(Lines.join(u'\n'));
}

QStringList TFormException::reportLines() const
{
    const QString text = FMemo->toPlainText();
    // Splitting an empty string would give one empty line, so empty text returns an empty list
    // instead. A loaded line that itself contains '\n' reads back as several lines.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TFormException::ButtonSupportClick()
{
    OpenServicePage(service::ServiceAddresses::SupportPage());
}

} // namespace dravik::app
