#pragma once

#include <QCursor>
#include <QPixmap>

namespace dravik::app {

// The program's own mouse cursors, drawn in code (the data folder ships no cursor pictures) for
// the given device pixel ratio, so that they stay sharp at 2x. Both are light with a dark outline
// so that they read on any photograph.

// The eyedropper shown over the editor image while a levels picker is armed: a pipette pointing
// down-left, its hot spot at the tip.
QPixmap EyedropperPixmap(qreal devicePixelRatio = 1.0);
QCursor EyedropperCursor(qreal devicePixelRatio = 1.0);

// The grab hand shown while the editor image is dragged: an open hand, its hot spot on the palm.
QPixmap GrabPixmap(qreal devicePixelRatio = 1.0);
QCursor GrabCursor(qreal devicePixelRatio = 1.0);

} // namespace dravik::app
