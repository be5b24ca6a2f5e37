#pragma once

#include <QCursor>
#include <QPixmap>

namespace dravik::app {

// The grab hand shown while the editor image is dragged. Drawn in code (the data folder ships no
// cursor picture): an open hand, light with a dark outline so that it reads on any photograph,
// its hot spot at the palm's centre, drawn for the given device pixel ratio.
QPixmap GrabPixmap(qreal devicePixelRatio = 1.0);
QCursor GrabCursor(qreal devicePixelRatio = 1.0);

} // namespace dravik::app
