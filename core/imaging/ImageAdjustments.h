#pragma once

#include <cstdint>

#include "imaging/Bitmap32.h"
#include "imaging/IntRect.h"
#include "imaging/TFloatRect.h"

// Colour corrections and bitmap utilities applied to a developed photograph.
// Every colour operation reads Src and writes Dst; Src and Dst may be the same bitmap.
// An absent (null) or empty source leaves the destination as it was. Large bitmaps are
// processed on several threads; the result does not depend on how the rows are split.
namespace dravik::imaging {

// Brightness and contrast, integer arithmetic on each colour channel:
//   c = clamp(c + c * Brightness / 255)                      (when Brightness != 0)
//   d = |127 - c| * Contrast / 255; c = clamp(c > 127 ? c + d : c - d)   (when Contrast != 0)
// Divisions truncate toward zero. Alpha becomes 255 with opaqueAlpha, otherwise it is kept.
// With both parameters 0, Dst becomes an exact copy of Src (alpha included, opaqueAlpha ignored).
// The editor passes Brightness -100..100 and Contrast -150..150; neither is clamped here.
void AdjustBrightnessContrast(const Bitmap32* src, Bitmap32* dst, int brightness, int contrast, bool opaqueAlpha);

// Hue rotation (degrees, clamped to -180..180), saturation (-255..255; positive values are
// reshaped by an exponential curve, see SaturationCurve) and lightness (-255..255) through an
// integer HSL model. Alpha is kept. With all three 0, Dst becomes an exact copy of Src: the
// HSL round trip is not lossless (pure red comes back as red 254).
void AdjustHueSaturation(const Bitmap32* src, Bitmap32* dst, int hue, int saturation, int lightness);
void AdjustHueSaturationInPlace(Bitmap32* bitmap, int hue, int saturation, int lightness);

// AdjustBrightnessContrast(src, dst, brightness, contrast, opaqueAlpha) followed by
// AdjustHueSaturationInPlace(dst, hue, saturation, lightness), with exactly their result, in one
// pass over the pixels: what the editor and the batch conversion apply to a developed image.
void AdjustBrightnessContrastHueSaturation(const Bitmap32* src, Bitmap32* dst, int brightness, int contrast,
                                           bool opaqueAlpha, int hue, int saturation, int lightness);

// Places an image of imageWidth x imageHeight inside bounds, keeping its aspect.
// horzAlign: 0 left, 1 right, anything else centred; vertAlign: 0 top, 1 bottom, else centred.
// Sizes of less than 1 return bounds unchanged. A box of no width or height (or an inverted one)
// yields a rectangle of no width or height, never a division by zero.
IntRect FitRectToAspect(const IntRect& bounds, int imageWidth, int imageHeight, uint8_t horzAlign, uint8_t vertAlign);

// Resizes the bitmap with a linear (triangle) filter. With keepAspect the image is fitted into
// the width x height box, centred; the bitmap then has the fitted size, not the box size.
// Nothing happens when the box already equals the bitmap's size. Returns false only for null.
bool ResizeBitmap32(Bitmap32* bitmap, int width, int height, bool keepAspect);

// Replaces the bitmap by the part inside rect: fractions of its width and height, or pixel
// coordinates with absolute. Edges round to the nearest integer, halves to even. Parts of the
// rectangle outside the bitmap become 0; a rectangle of no width or height leaves it empty.
void CropBitmap32(Bitmap32* bitmap, const TFloatRect& rect, bool absolute);
// The same part of src written into dst (another bitmap; its memory is reused), src kept.
void CropBitmap32(const Bitmap32& src, Bitmap32& dst, const TFloatRect& rect, bool absolute);

// The saturation curve: positive values become Round(14.5 * 1.7^(s / 25.5)); others are kept.
int SaturationCurve(int saturation);

} // namespace dravik::imaging
