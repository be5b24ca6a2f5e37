/*
 * Constructs the empty placeholder, naming it by its given object name.
 */
#include "TPlaceholderPage.h"

namespace dravik::app {

TPlaceholderPage::TPlaceholderPage(const QString& ObjectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(ObjectName);
}

} // namespace dravik::app
