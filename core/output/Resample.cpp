#include "output/Resample.h"

#include <cmath>
#include <stdexcept>

// Private copy of the implementation so that no other part of the program can clash with it.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wshadow=local"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace dravik::output {

void resample(Image24& image, int newWidth, int newHeight, ResampleFilter filter)
{
    if (image.isEmpty() || newWidth <= 0 || newHeight <= 0)
        return;
    if (newWidth == image.width && newHeight == image.height)
        return;
    Image24 out;
    out.resize(newWidth, newHeight);
    const stbir_filter f = filter == ResampleFilter::Linear ? STBIR_FILTER_TRIANGLE : STBIR_FILTER_CATMULLROM;
    const int ok = stbir_resize_uint8_generic(image.rgb.data(), image.width, image.height, int(image.stride()),
                                              out.rgb.data(), newWidth, newHeight, int(out.stride()), 3,
                                              STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, f,
                                              STBIR_COLORSPACE_LINEAR, nullptr);
    if (!ok)
        throw std::bad_alloc();
    image = std::move(out);
}

int scaledSide(int side, float factor)
{
    // The product of an int and a float is exact in double; halves go to the even neighbour.
    const double v = double(side) * double(factor);
    const double lower = std::floor(v);
    const double frac = v - lower;
    double r = lower;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(lower, 2.0) != 0.0))
        r = lower + 1.0;
    return int(r);
}

} // namespace dravik::output
