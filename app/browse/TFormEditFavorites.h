#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace dravik::app {

// The dialog that adds one favourite folder or changes one ("Добавить" / "Изменить").
class TFormEditFavorites : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditFavorites(QWidget* parent = nullptr);

    // Sets the caption for the mode and shows the dialog modally; returns the dialog's result.
    int ShowModalEx(bool EditMode);
    // Sets the caption only (for callers that show the dialog themselves).
    void SetEditMode(bool EditMode);

    QLineEdit* EditName = nullptr;
    QLineEdit* EditPath = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonCancel = nullptr;

public slots:
    // "Сохранить": closes with OK unless the path names no existing folder.
    void ButtonSaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateSaveEnabled();
};

} // namespace dravik::app
