#include "imaging/RotateBitmap32.h"

#include <algorithm>
#include <utility>

namespace dravik::imaging {

void RotateBitmap32(Bitmap32& Bitmap, int QuarterTurns)
{
    const int turns = ((QuarterTurns % 4) + 4) % 4;
    if (turns == 0 || Bitmap.isEmpty())
        return;
    const int w = Bitmap.width();
    const int h = Bitmap.height();
    if (turns == 2) {
        std::reverse(Bitmap.bits(), Bitmap.bits() + Bitmap.pixelCount());
        return;
    }
    Bitmap32 turned(h, w);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = Bitmap.scanLine(y);
        if (turns == 1) {
            // Clockwise: source row y becomes target column h - 1 - y, top to bottom.
            for (int x = 0; x < w; ++x)
                turned.scanLine(x)[h - 1 - y] = src[x];
        } else {
            // Counter-clockwise: source row y becomes target column y, bottom to top.
            for (int x = 0; x < w; ++x)
                turned.scanLine(w - 1 - x)[y] = src[x];
        }
    }
    Bitmap = std::move(turned);
}

} // namespace dravik::imaging
