/*
 * Converts the editor's contrast and saturation sliders into the ranges the imaging functions
 * take. Brightness and contrast are applied first, then hue and saturation, all on the same
 * bitmap.
 */
#include "batch/BatchDevelop.h"

#include "imaging/ImageAdjustments.h"
#include "raw/TRAWParameters.h"

namespace dravik::batch {

int ContrastArgument(int contrast) { return int(raw::MapRange(contrast, -100, 100, -150, 150)); }

int SaturationArgument(int saturation) { return int(raw::MapRange(saturation, -100, 100, -255, 255)); }

void ApplyColourCorrections(imaging::Bitmap32& bitmap, const state::TEditorParamState& st)
{
    // The bitmap serves as both source and destination, so the correction happens in place.
    imaging::AdjustBrightnessContrast(&bitmap, &bitmap, st.Brightness, ContrastArgument(st.Contrast), true);
    imaging::AdjustHueSaturationInPlace(&bitmap, st.Hue, SaturationArgument(st.Saturation), 0);
}

} // namespace dravik::batch
