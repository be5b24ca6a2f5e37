#pragma once

#include <cstdint>
#include <random>

#include "imaging/Bitmap32.h"

namespace dravik::test {

// A bitmap of reproducible noise, alpha included (mt19937's raw output is the same everywhere).
inline imaging::Bitmap32 noiseBitmap(int w, int h, uint32_t seed)
{
    imaging::Bitmap32 b(w, h);
    std::mt19937 gen(seed);
    for (size_t i = 0; i < b.pixelCount(); ++i)
        b.bits()[i] = uint32_t(gen());
    return b;
}

// A one-row bitmap with the given pixels.
inline imaging::Bitmap32 rowBitmap(std::initializer_list<uint32_t> pixels)
{
    imaging::Bitmap32 b(int(pixels.size()), 1);
    int x = 0;
    for (uint32_t p : pixels)
        b.setPixel(x++, 0, p);
    return b;
}

} // namespace dravik::test
