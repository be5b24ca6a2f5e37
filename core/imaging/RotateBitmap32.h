#pragma once

#include "imaging/Bitmap32.h"

namespace dravik::imaging {

// Turns the bitmap clockwise by QuarterTurns x 90 degrees (any integer; negative turns
// counter-clockwise). Pixels are moved exactly, no resampling.
void RotateBitmap32(Bitmap32& Bitmap, int QuarterTurns);

} // namespace dravik::imaging
