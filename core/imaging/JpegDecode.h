#pragma once

#include <cstddef>
#include <cstdint>

#include <QString>

#include "imaging/Bitmap32.h"

namespace dravik::imaging {

// Decodes a JPEG held in memory into an opaque Bitmap32. When BoxWidth and BoxHeight are both
// above 0, libjpeg decodes at a reduced scale (n/8): the smallest scale whose result still
// covers the picture fitted into the box, so a caller can draw it fitted without upscaling.
// Never enlarges. On failure returns false, leaves Target unchanged and sets ErrorText. Damaged
// data that still decode (the data end early, a corrupt segment) give what could be decoded, the
// rest grey, and set *Damaged when given.
bool DecodeJpegScaled(const uint8_t* Data, size_t Size, int BoxWidth, int BoxHeight, Bitmap32& Target,
                      QString& ErrorText, bool* Damaged = nullptr);

// Scale numerator n (1..8, denominator 8) that DecodeJpegScaled uses for a Width x Height JPEG.
int JpegScaleNumerator(int Width, int Height, int BoxWidth, int BoxHeight);

} // namespace dravik::imaging
