#pragma once

#include <QWidget>

namespace dravik::app {

// An empty page of the main window, holding the place of a page built elsewhere until that page
// is handed to TMainForm::SetPageWidget.
class TPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    TPlaceholderPage(const QString& ObjectName, QWidget* parent = nullptr);
};

} // namespace dravik::app
