#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTreeWidget;

namespace dravik::app {

// The dialog "Избранные папки" that edits the whole list of favourites: working copies of the
// names and folders, given back only on "Сохранить".
class TFormFavorites : public QDialog {
    Q_OBJECT
public:
    TFormFavorites(const QStringList& Names, const QStringList& Folders, QWidget* parent = nullptr);

    QStringList Names;
    QStringList Folders;

    QTreeWidget* ListFavorites = nullptr;
    QPushButton* ButtonEdit = nullptr;
    QPushButton* ButtonDelete = nullptr;
    QPushButton* ButtonUp = nullptr;
    QPushButton* ButtonDown = nullptr;
    QPushButton* ButtonClear = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonCancel = nullptr;

    int SelectedRow() const;
    void SelectRow(int Row);

public slots:
    void ButtonEditClick();
    void ButtonDeleteClick();
    void ButtonUpClick();
    void ButtonDownClick();
    void ButtonClearClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList(int Select);
    void UpdateButtons();
    void MoveRow(int From, int To);
};

} // namespace dravik::app
