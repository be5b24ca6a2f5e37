/*
 * Builds the About dialog in its constructor. An icon sits beside the product name, version and a
 * short note, above a row of buttons. The site and support buttons open pages through
 * OpenServicePage, which refuses any address that is not one of the program's own and can be
 * replaced by a recording hook. Close accepts the dialog. Each widget gets an object name so it
 * can be found by name, as the modal runner hook allows.
 */
#include "service/TFormAbout.h"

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

TFormAbout::TFormAbout(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);

    QLabel* icon = IconLabel(this, QStyle::SP_ComputerIcon);
    auto* name = new QLabel(service::ProductName, this);
    name->setObjectName(QStringLiteral("LabelProduct"));
    // 1.6 times the label's current font size.
    MakeHeadline(name, 1.6);
    auto* version = new QLabel(QStringLiteral("Версия ") + service::ProgramVersion, this);
    version->setObjectName(QStringLiteral("LabelVersion"));
    auto* about = new QLabel(QStringLiteral("Конвертер RAW-снимков.\n© Zelmar Software"), this);
    about->setObjectName(QStringLiteral("LabelAbout"));
    // Plain text, so the line break and the sign are shown literally.
    about->setTextFormat(Qt::PlainText);

    auto* site = new QPushButton(QStringLiteral("Сайт программы"), this);
    site->setObjectName(QStringLiteral("ButtonSite"));
    auto* support = new QPushButton(QStringLiteral("Техническая поддержка"), this);
    support->setObjectName(QStringLiteral("ButtonSupport"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    // The default button, so Enter closes the dialog.
    close->setDefault(true);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(about);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    // Stretch 1 gives the text column all the spare width while the icon keeps its own size.
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(site);
    buttons->addWidget(support);
    buttons->addStretch(1);
    buttons->addWidget(close);
    // Room for every text at the window's font: the dialog is never made smaller than its
    // contents need, and it keeps a margin around them.
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(12);
    top->setSpacing(16);
    buttons->setSpacing(8);
    // On top of the layout's minimum, the dialog is at least 480 pixels wide.
    setMinimumWidth(480);
    layout->addLayout(top);
    // When the dialog is taller than its contents, the spare height goes here, keeping the buttons
    // at the bottom.
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The lambdas capture nothing, and OpenServicePage's result is ignored, so a refused address
    // simply opens nothing.
    connect(site, &QPushButton::clicked, this, [] { OpenServicePage(service::ServiceAddresses::ProductSite()); });
    connect(support, &QPushButton::clicked, this, [] { OpenServicePage(service::ServiceAddresses::SupportPage()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace dravik::app
