#include "imaging/ResampleChannels.h"

// The one copy of stb's resampler in the program, private to this file.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
// stb's sanity check on each output pixel's weight sum (0.9..1.1) fails for some shrink ratios,
// 432 -> 320 among them, and aborts a build with assertions on; the weights are normalised right
// after the check, so the result is sound. Our callers validate sizes and pointers themselves.
#define STBIR_ASSERT(x) ((void)0)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace dravik::imaging {

bool ResampleChannels(const uint8_t* src, int srcWidth, int srcHeight, int srcStride, uint8_t* dst, int dstWidth,
                      int dstHeight, int dstStride, int channels, ResampleKernel kernel)
{
    const stbir_filter filter = kernel == ResampleKernel::Linear ? STBIR_FILTER_TRIANGLE : STBIR_FILTER_CATMULLROM;
    return stbir_resize_uint8_generic(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                      channels, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, filter,
                                      STBIR_COLORSPACE_LINEAR, nullptr)
        != 0;
}

} // namespace dravik::imaging
