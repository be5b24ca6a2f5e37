#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

namespace dravik::app {

// The "Сохранить" (default) and "Отмена" buttons of the browser's dialogs, right-aligned in a row
// appended to Layout; "Отмена" rejects the dialog, "Сохранить" is the caller's to connect.
void AddSaveCancelRow(QDialog* Dialog, QBoxLayout* Layout, QPushButton*& Save, QPushButton*& Cancel);

} // namespace dravik::app
