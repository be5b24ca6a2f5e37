#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Bitmap32.h"

namespace dravik::output {

// The writer's working raster: 24-bit RGB, three bytes per pixel in the order R, G, B,
// rows top to bottom with no padding. Empty when width or height is 0.
struct Image24 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    size_t stride() const { return size_t(width) * 3; }
    const uint8_t* row(int y) const { return rgb.data() + size_t(y) * stride(); }
    uint8_t* row(int y) { return rgb.data() + size_t(y) * stride(); }
    void resize(int w, int h)
    {
        width = w > 0 && h > 0 ? w : 0;
        height = w > 0 && h > 0 ? h : 0;
        rgb.assign(size_t(width) * size_t(height) * 3, 0);
    }
    void clear()
    {
        width = height = 0;
        rgb.clear();
        rgb.shrink_to_fit();
    }
    bool operator==(const Image24&) const = default;
};

// Red, green and blue bytes of width ARGB pixels into rgb (3 x width bytes); alpha is dropped.
void PackRgbRow(const uint32_t* argb, int width, uint8_t* rgb);
// The 32-bit bitmap as a 24-bit raster.
Image24 Image24FromBitmap32(const imaging::Bitmap32& bitmap);

} // namespace dravik::output
