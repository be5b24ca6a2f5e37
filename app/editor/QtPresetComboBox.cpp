/*
 * Adapts a QComboBox to the preset classes' list interface. Each change made through it runs under
 * a QSignalBlocker, so connections to the combo's own signals do not fire, and the stored handler
 * runs only through runChangeHandler.
 */
#include "QtPresetComboBox.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace dravik::app {

void QtPresetComboBox::clear()
{
    const QSignalBlocker quiet(&FCombo);
    FCombo.clear();
}

void QtPresetComboBox::addItem(const QString& text)
{
    const QSignalBlocker quiet(&FCombo);
    FCombo.addItem(text);
}

int QtPresetComboBox::currentIndex() const
{
    return FCombo.currentIndex();
}

void QtPresetComboBox::setCurrentIndex(int index)
{
    const QSignalBlocker quiet(&FCombo);
    FCombo.setCurrentIndex(index);
}

QString QtPresetComboBox::currentText() const
{
    return FCombo.currentText();
}

void QtPresetComboBox::runChangeHandler()
{
    // With no handler stored, this does nothing.
    if (FChangeHandler)
        FChangeHandler();
}

} // namespace dravik::app
