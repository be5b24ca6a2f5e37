/*
 * Asks the user for a review in a modal dialog. The review button sets FReviewed, opens the review
 * page and accepts. "Later" rejects. After exec returns, the caller reads neverAgain, which is
 * true when either the review was chosen or the checkbox was ticked.
 */
#include "service/TFormReview.h"

#include <QCheckBox>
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

TFormReview::TFormReview(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormReview"));
    setWindowTitle(service::ProductName);
    setModal(true);

    QLabel* icon = IconLabel(this, QStyle::SP_DialogYesButton);
    auto* text = new QLabel(QStringLiteral("Вы пользуетесь программой Dravik уже несколько дней. Если она вам "
                                           "нравится, пожалуйста, оставьте отзыв: это поможет нам сделать её лучше."),
        this);
    text->setObjectName(QStringLiteral("LabelText"));
    text->setWordWrap(true);
    FCheckNoShow = new QCheckBox(QStringLiteral("Больше не показывать"), this);
    FCheckNoShow->setObjectName(QStringLiteral("CheckBoxNoShow"));
    auto* review = new QPushButton(QStringLiteral("Оставить отзыв"), this);
    review->setObjectName(QStringLiteral("ButtonReview"));
    review->setDefault(true);
    auto* later = new QPushButton(QStringLiteral("Напомнить позже"), this);
    later->setObjectName(QStringLiteral("ButtonLater"));

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FCheckNoShow, 1);
    buttons->addWidget(review);
    buttons->addWidget(later);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // 480 px wide, and as high as the layout asks for.
    resize(480, sizeHint().height());

    connect(review, &QPushButton::clicked, this, [this] {
        // Set before accept, so neverAgain already reports it when exec returns.
        FReviewed = true;
        OpenServicePage(service::ServiceAddresses::ReviewPage());
        accept();
    });
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFormReview::neverAgain() const
{
    // Rejecting with the box ticked also counts, so dismissing through "later" can still switch
    // the request off.
    return FReviewed || FCheckNoShow->isChecked();
}

} // namespace dravik::app
