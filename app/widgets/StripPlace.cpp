/*
 * Builds a page column that stacks Content over a named, empty panel that holds the film strip,
 * and hands the panel back through Panel when given.
 */
#include "widgets/StripPlace.h"

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace dravik::app {

QWidget* ColumnWithStripPlace(QWidget* Parent, QWidget* Content, const QString& PanelName, QWidget** Panel)
{
    auto* column = new QWidget(Parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Content->setParent(column);
    // The stretch of 1 gives Content all spare height; the panel below keeps only the height its
    // own contents ask for.
    layout->addWidget(Content, 1);
    auto* place = new QWidget(column);
    place->setObjectName(PanelName);
    auto* placeLayout = new QVBoxLayout(place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(place);
    if (Panel)
        *Panel = place;
    return column;
}

} // namespace dravik::app
