#pragma once

#include <QStyle>

class QLabel;
class QWidget;

namespace dravik::app {

// Pieces shared by the service dialogs.

// A label showing one of the style's standard icons at Size pixels, aligned to the top.
QLabel* IconLabel(QWidget* Parent, QStyle::StandardPixmap Icon, int Size = 48);
// Makes Label a bold headline, Scale times the normal font size.
void MakeHeadline(QLabel* Label, double Scale);

} // namespace dravik::app
