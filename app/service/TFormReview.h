#pragma once

#include <QDialog>

class QCheckBox;

namespace dravik::app {

// The review request: asks the user to rate the program, offers the review page, and can be
// switched off; a QDialog.
class TFormReview : public QDialog {
    Q_OBJECT
public:
    explicit TFormReview(QWidget* Owner);

    // The user went to the review page or ticked "Больше не показывать".
    bool neverAgain() const;

private:
    QCheckBox* FCheckNoShow = nullptr;
    bool FReviewed = false;
};

} // namespace dravik::app
