#pragma once

#include <QDialog>

namespace dravik::app {

// The invitation to follow the maker on two social networks, shown when the second run closes; a
// QDialog in two variants (0 and 1) of wording.
class TFormSocial : public QDialog {
    Q_OBJECT
public:
    TFormSocial(QWidget* Owner, int Variant);
    int variant() const { return FVariant; }

private:
    int FVariant = 0;
};

} // namespace dravik::app
