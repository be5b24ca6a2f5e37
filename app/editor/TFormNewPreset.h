#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace dravik::app {

// The small dialog that asks for the name of a new preset ("Новый пресет"); a QDialog made for one
// question and destroyed right after it.
class TFormNewPreset : public QDialog {
    Q_OBJECT
public:
    explicit TFormNewPreset(QWidget* parent = nullptr);

    QString Name() const;
    QLineEdit* EditName() const { return FEditName; }
    QPushButton* ButtonSave() const { return FButtonSave; }

    // Shows the dialog modally over parent; true and the name when it was confirmed.
    static bool Ask(QWidget* parent, QString& Name);

private:
    void EditNameChange();

    QLineEdit* FEditName = nullptr;
    QPushButton* FButtonSave = nullptr;
    QPushButton* FButtonCancel = nullptr;
};

} // namespace dravik::app
