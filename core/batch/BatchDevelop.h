#pragma once

#include "imaging/Bitmap32.h"
#include "state/TEditorParamState.h"

namespace dravik::batch {

// The contrast and saturation arguments the editor passes to the adjustments: the slider's
// -100..100 mapped linearly onto -150..150 and -255..255, truncated toward zero
// (contrast 33 gives 49, saturation -33 gives -84).
int ContrastArgument(int contrast);
int SaturationArgument(int saturation);

// Brightness and contrast (opaque output), then hue and saturation, in place, with the
// editor's arguments.
void ApplyColourCorrections(imaging::Bitmap32& bitmap, const state::TEditorParamState& st);

} // namespace dravik::batch
