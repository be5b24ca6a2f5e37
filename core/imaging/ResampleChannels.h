#pragma once

#include <cstdint>

namespace dravik::imaging {

enum class ResampleKernel { Linear, Bicubic };

// Resamples an interleaved 8-bit image of `channels` channels (every channel treated alike, no
// premultiplication, edges clamped). Shrinking widens the kernel so no source pixel is skipped.
// Returns false when the working memory cannot be had; dst is then undefined.
bool ResampleChannels(const uint8_t* src, int srcWidth, int srcHeight, int srcStride, uint8_t* dst, int dstWidth,
                      int dstHeight, int dstStride, int channels, ResampleKernel kernel);

} // namespace dravik::imaging
