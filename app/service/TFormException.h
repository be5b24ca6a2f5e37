#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace dravik::app {

// The error report dialog, titled with the product name; a QDialog. It asks the user to send the
// report to support and shows the report as text that can be selected and copied.
class TFormException : public QDialog {
    Q_OBJECT
public:
    explicit TFormException(QWidget* Owner);

    // Replaces the memo's text by the report lines (ErrorReportLines).
    void LoadFromException(const QStringList& Lines);
    QStringList reportLines() const;

private:
    void ButtonSupportClick();

    QLabel* FLabelTitle1 = nullptr;
    QLabel* FLabelTitle2 = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QPushButton* FButtonSupport = nullptr;
    QPushButton* FButtonCancel = nullptr;
};

} // namespace dravik::app
