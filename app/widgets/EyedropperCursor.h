#pragma once

#include <QCursor>
#include <QPixmap>

namespace dravik::app {

// The eyedropper cursor shown over the editor image while a levels picker is armed. Drawn in code
// (the data folder ships no cursor picture): a pipette pointing down-left, dark with a light rim
// so that it reads on any photograph, its hot spot at the tip. The picture is drawn for the given
// device pixel ratio so that it stays sharp at 2x.
QPixmap EyedropperPixmap(qreal devicePixelRatio = 1.0);
QCursor EyedropperCursor(qreal devicePixelRatio = 1.0);

} // namespace dravik::app
