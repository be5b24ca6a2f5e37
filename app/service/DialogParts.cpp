/*
 * Two helpers for the service dialogs: one builds a top-aligned label showing one of the parent's
 * style icons, the other turns a label into a bold headline at a scaled size.
 */
#include "service/DialogParts.h"

#include <QLabel>

namespace dravik::app {

QLabel* IconLabel(QWidget* Parent, QStyle::StandardPixmap Icon, int Size)
{
    auto* label = new QLabel(Parent);
    // The icon comes from Parent's style, so Parent must not be null.
    label->setPixmap(Parent->style()->standardIcon(Icon).pixmap(Size, Size));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

void MakeHeadline(QLabel* Label, double Scale)
{
    QFont font = Label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * Scale);
    Label->setFont(font);
}

} // namespace dravik::app
