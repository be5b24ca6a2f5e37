#pragma once

#include "output/Image24.h"

namespace dravik::output {

enum class ResampleFilter { Linear, Bicubic };

// Resizes to exactly newWidth x newHeight (each at least 1) with stb_image_resize:
// Linear uses its triangle (tent) filter, Bicubic its Catmull-Rom cubic. Both widen the
// kernel when shrinking, so a reduction averages every source pixel instead of skipping
// some. Works in the 8-bit values as stored (no gamma conversion), clamps at the edges.
// Nothing happens to an empty image or a non-positive target size.
void resample(Image24& image, int newWidth, int newHeight, ResampleFilter filter);

// width x f, rounded to the nearest integer with halves to even (the writer's per-cent rule).
int scaledSide(int side, float factor);

} // namespace dravik::output
