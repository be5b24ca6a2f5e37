#pragma once

#include <QDialog>

namespace dravik::app {

// The About box "О программе": product name, version, and links to the product site and the support
// page; a QDialog.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* Owner);
};

} // namespace dravik::app
