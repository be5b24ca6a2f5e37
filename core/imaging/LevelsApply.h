#pragma once

#include "imaging/Bitmap32.h"
#include "imaging/TLevelsParams.h"

namespace dravik::imaging {

class TGimpHistogram32;

// The levels step of the image pipeline, as the levels panel runs it on every pass and the batch
// worker runs it with a preset's levels: three tables are built from the settings (red, green and
// blue each followed by the value channel; alpha settings are not applied) and every pixel of bmp
// is mapped through them in place, its alpha kept. Default settings leave bmp unchanged; an empty
// bitmap is left alone. When preLevelsHistogram is given it is first counted from bmp as it was
// before levels (what the panel shows); its image is not redrawn.
void ApplyLevels(Bitmap32& bmp, const TLevelsParams& params, TGimpHistogram32* preLevelsHistogram = nullptr);

// The same mapping from src into dst (resized to src), for a caller that keeps src. False, with
// dst left alone, when the settings change no pixel (their tables are identities) or src is empty.
bool ApplyLevels(const Bitmap32& src, Bitmap32& dst, const TLevelsParams& params);

} // namespace dravik::imaging
