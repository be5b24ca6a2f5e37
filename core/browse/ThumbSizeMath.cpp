/*
 * Turns a size track bar position into a thumbnail cell size, steps the position by tens, and
 * spreads whole grid columns over a width, rounding halves to even throughout.
 */
#include "browse/ThumbSizeMath.h"

#include <algorithm>
#include <cmath>

namespace dravik::browse {

namespace {

int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode rounds halves to even
}

} // namespace

TThumbCellSize ThumbCellSizeForTrackBar(int Position)
{
    const int p = std::clamp(Position, -100, 100);
    TThumbCellSize s;
    // For example, -50 gives 75 %, height 82.5 rounds to 82, width 109.33 rounds to 109.
    s.Percent = roundHalfEven(p <= 0 ? 100.0 + p / 2.0 : 100.0 + p);
    s.Height = roundHalfEven(s.Percent / 100.0 * 110.0);
    s.Width = roundHalfEven(s.Height * 4.0 / 3.0);
    return s;
}

int ThumbTrackBarStep(int Position, int Delta)
{
    // For example, 15 + 10 = 25 gives 2.5, which rounds to 2, so the result is 20.
    return std::clamp(roundHalfEven((Position + Delta) / 10.0) * 10, -100, 100);
}

TGridSpread SpreadGridColumns(int GridWidth, int ScrollBarWidth, int CellWidth)
{
    TGridSpread r;
    // A width below 1 keeps the defaults and avoids dividing by zero.
    if (CellWidth < 1)
        return r;
    const int w = GridWidth - ScrollBarWidth - 4;
    const int columns = w > 0 ? w / CellWidth : 0;
    if (columns >= 1) {
        r.Columns = columns;
        // For example, w = 480 and CellWidth 147 give 3 columns, a remainder of 39, and spacing 9.
        r.Spacing = (w % CellWidth) / (columns + 1);
    }
    return r;
}

} // namespace dravik::browse
