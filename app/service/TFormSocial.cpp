/*
 * Builds a modal invitation with two network buttons and a close button. The network buttons open
 * SocialPage(1) and SocialPage(2) without closing the dialog; only close rejects. The variant is
 * folded to 0 or 1 in the constructor. It picks the wording, which network button is the default,
 * and the object name suffix.
 */
#include "service/TFormSocial.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "service/DialogParts.h"
#include "service/ModalDialogs.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceText.h"

namespace dravik::app {

// Any value other than 0 becomes 1: Variant 5 gives 1.
TFormSocial::TFormSocial(QWidget* Owner, int Variant) : QDialog(Owner), FVariant(Variant == 0 ? 0 : 1)
{
    // Gives "FormSocial1" for variant 0 and "FormSocial2" for variant 1.
    setObjectName(QStringLiteral("FormSocial%1").arg(FVariant + 1));
    setWindowTitle(service::ProductName);
    setModal(true);

    QLabel* icon = IconLabel(this, QStyle::SP_MessageBoxInformation);
    const QString invitation = FVariant == 0
        ? QStringLiteral("Спасибо, что выбрали Dravik! Присоединяйтесь к нам в социальных сетях: там мы рассказываем "
                         "о новых версиях, делимся советами по обработке RAW-снимков и объявляем акции.")
        : QStringLiteral("Хотите первыми узнавать о новых версиях Dravik и акциях Zelmar Software? "
                         "Подпишитесь на нас в социальных сетях!");
    auto* text = new QLabel(invitation, this);
    text->setObjectName(QStringLiteral("LabelText"));
    text->setWordWrap(true);
    auto* first = new QPushButton(QStringLiteral("Наше сообщество"), this);
    first->setObjectName(QStringLiteral("ButtonNetwork1"));
    auto* second = new QPushButton(QStringLiteral("Наш канал"), this);
    second->setObjectName(QStringLiteral("ButtonNetwork2"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    (FVariant == 0 ? first : second)->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(first);
    buttons->addWidget(second);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(480, sizeHint().height());

    // These handlers open a page and leave the dialog open.
    connect(first, &QPushButton::clicked, this, [] { OpenServicePage(service::ServiceAddresses::SocialPage(1)); });
    connect(second, &QPushButton::clicked, this, [] { OpenServicePage(service::ServiceAddresses::SocialPage(2)); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace dravik::app
