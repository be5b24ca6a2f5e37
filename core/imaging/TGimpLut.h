#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/Bitmap32.h"

namespace dravik::imaging {

// A set of 8-bit lookup tables, one per channel.
struct TGimpLut {
    std::vector<std::array<uint8_t, 256>> luts;
    int nchannels = 0;
};

// Maps src into dest through the first three tables: dest takes src's size, and every pixel
// keeps src's alpha and gets R = luts[0][R], G = luts[1][G], B = luts[2][B]. src and dest may be
// the same bitmap. A table set with fewer than three tables maps those channels unchanged.
// Large bitmaps are split into row bands over the available cores; the result is the same.
void LutMapBitmap32(const Bitmap32& src, Bitmap32& dest, const TGimpLut& lut);

} // namespace dravik::imaging
