#pragma once

class QString;
class QWidget;

namespace dravik::app {

// A page's picture side: Content over an empty panel named PanelName, where the film strip goes
// while the page is shown. Returns the column (a child of Parent); *Panel receives the panel.
QWidget* ColumnWithStripPlace(QWidget* Parent, QWidget* Content, const QString& PanelName, QWidget** Panel);

} // namespace dravik::app
