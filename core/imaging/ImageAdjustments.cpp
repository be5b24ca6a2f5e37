/*
 * Builds per-call look-up tables from the slider values, then runs the pixel kernels over ranges
 * of pixel indices handed out by parallelChunks. Each output pixel depends only on the input pixel
 * at the same index, so Src and Dst may share memory. The combined adjustment runs both kernels
 * block by block when both steps change something, and otherwise uses the two single calls. The
 * rest fits rectangles to an aspect, resizes through ResampleChannels and crops; both crops share
 * one edge computation.
 */
#include "imaging/ImageAdjustments.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imaging/AdjustmentKernels.h"
#include "imaging/ParallelPixels.h"
#include "imaging/ResampleChannels.h"

namespace dravik::imaging {

namespace {

// Below this many pixels a second thread costs more than it saves.
constexpr size_t kMinPixelsPerThread = size_t(1) << 17;

constexpr int clampByte(int64_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : int(v));
}

// Rounds to the nearest integer, halves to even, and saturates to the int range.
int roundToInt(double v)
{
    // NaN has no integer value, and converting it to int is undefined, so it maps to 0.
    if (std::isnan(v))
        return 0;
    v = std::nearbyint(v);
    if (v <= double(INT_MIN))
        return INT_MIN;
    if (v >= double(INT_MAX))
        return INT_MAX;
    return int(v);
}

int saturateToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// ---- Brightness and contrast ------------------------------------------------------------

kernels::BrightnessContrastParams makeBrightnessContrastParams(int brightness, int contrast, bool opaqueAlpha)
{
    kernels::BrightnessContrastParams k;
    for (int i = 0; i < 256; ++i) {
        int64_t c = i; // 64-bit: the parameters are not clamped, so c * parameter may be large
        if (brightness != 0)
            c = clampByte(c + c * brightness / 255);
        if (contrast != 0) {
            const int64_t d = std::abs(127 - c) * contrast / 255;
            c = clampByte(c > 127 ? c + d : c - d);
        }
        k.blue[size_t(i)] = uint32_t(c);
        k.green[size_t(i)] = uint32_t(c) << 8;
        k.red[size_t(i)] = uint32_t(c) << 16;
    }
    // opaqueAlpha clears the source alpha with the AND mask and sets 255 with the OR mask;
    // otherwise the alpha byte passes through unchanged.
    k.alphaAnd = opaqueAlpha ? 0u : kAlphaMask;
    k.alphaOr = opaqueAlpha ? kAlphaMask : 0u;
    return k;
}

// ---- Hue and saturation ---------------------------------------------------------------

kernels::HueSaturationParams makeHueSaturationParams(int hue, int saturation, int lightness)
{
    kernels::HueSaturationParams k;
    k.hue = std::clamp(hue, -180, 180);
    // Clamping happens before the curve, so the curve sees -255..255 and returns -255..2923, the
    // range the kernel's saturation step is built for.
    k.saturation = SaturationCurve(std::clamp(saturation, -255, 255));
    lightness = std::clamp(lightness, -255, 255);
    for (int i = 0; i < 256; ++i) {
        // Positive lightness moves each value toward 255 by lightness/256 of the remaining
        // distance, and negative lightness moves it toward 0. With 128, 0 becomes 127; with -128,
        // 255 becomes 128.
        const int v = lightness >= 0 ? i + (((255 - i) * lightness) >> 8) : i - ((-lightness * i) >> 8);
        k.lightness[size_t(i)] = clampByte(v);
        // The flag stays true only if every entry maps to itself. That holds for lightness 0, and
        // also for 1 and -1, whose shifted terms are all 0.
        k.identityLightness = k.identityLightness && k.lightness[size_t(i)] == i;
    }
    return k;
}

// Both adjustments one block at a time, so the second pass finds the block in the cache.
void brightnessContrastThenHueSaturation(const uint32_t* in, uint32_t* out, size_t count,
                                         const kernels::BrightnessContrastParams& bc,
                                         const kernels::HueSaturationParams& hs)
{
    constexpr size_t kBlock = 4096; // 16 KiB
    // The hue step runs in place on out, which the per-pixel kernel allows because each pixel is
    // read before it is written.
    for (size_t begin = 0; begin < count; begin += kBlock) {
        const size_t n = std::min(kBlock, count - begin);
        kernels::brightnessContrast(in + begin, out + begin, n, bc);
        kernels::hueSaturation(out + begin, out + begin, n, hs);
    }
}

} // namespace

int SaturationCurve(int saturation)
{
    // Positive values grow exponentially: 1 becomes Round(14.5 * 1.021) = 15, and 255 becomes
    // Round(14.5 * 1.7^10) = 2923.
    if (saturation <= 0)
        return saturation;
    return roundToInt(14.5 * std::pow(1.7, saturation / 25.5));
}

void AdjustBrightnessContrast(const Bitmap32* src, Bitmap32* dst, int brightness, int contrast, bool opaqueAlpha)
{
    if (!src || !dst || src->isEmpty())
        return;
    if (brightness == 0 && contrast == 0) {
        if (dst != src)
            *dst = *src;
        return;
    }
    // When dst is src the sizes already match. Otherwise setSize may reuse dst's buffer, whose
    // undefined contents the kernel then overwrites completely.
    if (dst != src)
        dst->setSize(src->width(), src->height());
    const kernels::BrightnessContrastParams k = makeBrightnessContrastParams(brightness, contrast, opaqueAlpha);
    const uint32_t* in = src->bits();
    uint32_t* out = dst->bits();
    parallelChunks(src->pixelCount(), kMinPixelsPerThread, [&](size_t begin, size_t end) {
        kernels::brightnessContrast(in + begin, out + begin, end - begin, k);
    });
}

void AdjustHueSaturation(const Bitmap32* src, Bitmap32* dst, int hue, int saturation, int lightness)
{
    if (!src || !dst || src->isEmpty())
        return;
    if (hue == 0 && saturation == 0 && lightness == 0) {
        if (dst != src)
            *dst = *src;
        return;
    }
    if (dst != src)
        dst->setSize(src->width(), src->height());
    const kernels::HueSaturationParams k = makeHueSaturationParams(hue, saturation, lightness);
    const uint32_t* in = src->bits();
    uint32_t* out = dst->bits();
    parallelChunks(src->pixelCount(), kMinPixelsPerThread,
                   [&](size_t begin, size_t end) { kernels::hueSaturation(in + begin, out + begin, end - begin, k); });
}

void AdjustHueSaturationInPlace(Bitmap32* bitmap, int hue, int saturation, int lightness)
{
    AdjustHueSaturation(bitmap, bitmap, hue, saturation, lightness);
}

void AdjustBrightnessContrastHueSaturation(const Bitmap32* src, Bitmap32* dst, int brightness, int contrast,
                                           bool opaqueAlpha, int hue, int saturation, int lightness)
{
    const bool adjustsBrightnessContrast = brightness != 0 || contrast != 0;
    const bool adjustsHueSaturation = hue != 0 || saturation != 0 || lightness != 0;
    if (!src || !dst || src->isEmpty() || !adjustsBrightnessContrast || !adjustsHueSaturation) {
        // One of the steps does nothing (or only copies): the two calls are the whole story.
        AdjustBrightnessContrast(src, dst, brightness, contrast, opaqueAlpha);
        // This runs on dst whatever the first call did, so it sees either the copied or the
        // adjusted pixels.
        AdjustHueSaturationInPlace(dst, hue, saturation, lightness);
        return;
    }
    if (dst != src)
        dst->setSize(src->width(), src->height());
    const kernels::BrightnessContrastParams bc = makeBrightnessContrastParams(brightness, contrast, opaqueAlpha);
    const kernels::HueSaturationParams hs = makeHueSaturationParams(hue, saturation, lightness);
    const uint32_t* in = src->bits();
    uint32_t* out = dst->bits();
    parallelChunks(src->pixelCount(), kMinPixelsPerThread, [&](size_t begin, size_t end) {
        brightnessContrastThenHueSaturation(in + begin, out + begin, end - begin, bc, hs);
    });
}

IntRect FitRectToAspect(const IntRect& bounds, int imageWidth, int imageHeight, uint8_t horzAlign, uint8_t vertAlign)
{
    if (imageWidth < 1 || imageHeight < 1)
        return bounds;
    // An inverted box counts as one of no width or height.
    const int64_t w = std::max<int64_t>(0, int64_t(bounds.Right) - bounds.Left);
    const int64_t h = std::max<int64_t>(0, int64_t(bounds.Bottom) - bounds.Top);
    // a is the image's width per unit of height; comparing it with the box's ratio decides which
    // side of the box the image fills.
    const double a = double(imageWidth) / double(imageHeight);

    int64_t left, top, right, bottom;
    // With h == 0 the width test would divide by zero; such a box is filled by its (zero) height.
    if (h > 0 && a > double(w) / double(h)) {
        left = bounds.Left;
        right = left + w;
        top = roundToInt((double(h) - double(w) / a) / 2 + bounds.Top);
        bottom = top + roundToInt(double(w) / a);
    } else {
        // Here the image fills the height. Bounds of 100 x 50 and a 100 x 400 image give v = 12.5,
        // left = round(43.75) = 44 and right = 44 + round(12.5) = 56.
        const double v = double(h * imageWidth) / imageHeight;
        left = roundToInt((double(w) - v) / 2 + bounds.Left);
        right = left + roundToInt(v);
        top = bounds.Top;
        bottom = top + h;
    }

    // Alignment shifts the centred rectangle without changing its size. With vertAlign 0, the
    // first example moves by -12 to top 0 and bottom 25; other values leave the shift at 0.
    int64_t dx = 0, dy = 0;
    if (horzAlign == 0)
        dx = bounds.Left - left;
    else if (horzAlign == 1)
        dx = bounds.Right - right;
    if (vertAlign == 0)
        dy = bounds.Top - top;
    else if (vertAlign == 1)
        dy = bounds.Bottom - bottom;
    return {saturateToInt(left + dx), saturateToInt(top + dy), saturateToInt(right + dx), saturateToInt(bottom + dy)};
}

bool ResizeBitmap32(Bitmap32* bitmap, int width, int height, bool keepAspect)
{
    if (!bitmap)
        return false;
    if (width == bitmap->width() && height == bitmap->height())
        return true;

    int targetWidth = width;
    int targetHeight = height;
    if (keepAspect && !bitmap->isEmpty()) {
        // Only the fitted size is used, not its position. A 400 x 100 bitmap in a 100 x 100 box
        // becomes 100 x 25. A 1000 x 1 bitmap in a 10 x 10 box would round its height to 0, so it
        // is raised to 1.
        const IntRect fitted = FitRectToAspect({0, 0, width, height}, bitmap->width(), bitmap->height(), 2, 2);
        // A very long image must not round away to nothing in its short direction.
        targetWidth = width > 0 ? std::max(1, fitted.width()) : 0;
        targetHeight = height > 0 ? std::max(1, fitted.height()) : 0;
    }
    if (targetWidth <= 0 || targetHeight <= 0) {
        bitmap->clear();
        return true;
    }
    if (bitmap->isEmpty()) {
        // Nothing to draw: the bitmap takes the size with every pixel 0.
        bitmap->setSize(targetWidth, targetHeight);
        bitmap->fill(0);
        return true;
    }
    if (targetWidth == bitmap->width() && targetHeight == bitmap->height())
        return true;

    // Resampling writes into a separate bitmap, so the original stays untouched until the move
    // hands the new buffer over without copying.
    Bitmap32 resized(targetWidth, targetHeight);
    // Alpha is resampled like any other channel (no premultiplication): pipeline bitmaps are opaque.
    const bool ok = ResampleChannels(reinterpret_cast<const uint8_t*>(bitmap->bits()), bitmap->width(),
        bitmap->height(), int(bitmap->bytesPerLine()), reinterpret_cast<uint8_t*>(resized.bits()), targetWidth,
        targetHeight, int(resized.bytesPerLine()), 4, ResampleKernel::Linear);
    if (!ok)
        return false; // out of working memory; the bitmap is left as it was
    *bitmap = std::move(resized);
    return true;
}

namespace {

// The pixel edges of a crop rectangle on a width x height bitmap: Whole when they are the
// bitmap's own, None when the result is empty (no width or height, or not a number).
enum class CropKind { None, Whole, Part };
struct CropEdges {
    CropKind Kind = CropKind::None;
    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

CropEdges cropEdges(int width, int height, const TFloatRect& rect, bool absolute)
{
    // With absolute the rectangle is already in pixels, so the scale is 1. Otherwise fractions are
    // scaled: a width of 200 with Left 0.25 and Right 0.75 gives edges 50 and 150.
    const double w = absolute ? 1.0 : double(width);
    const double h = absolute ? 1.0 : double(height);
    const double edges[4] = {w * rect.Left, h * rect.Top, w * rect.Right, h * rect.Bottom};
    if (std::any_of(std::begin(edges), std::end(edges), [](double e) { return std::isnan(e); }))
        return {};
    CropEdges e {CropKind::Part, roundToInt(edges[0]), roundToInt(edges[1]), roundToInt(edges[2]), roundToInt(edges[3])};
    const int64_t cropWidth = e.Right - e.Left, cropHeight = e.Bottom - e.Top;
    // A width or height beyond INT_MAX cannot be a bitmap size, so it also counts as empty.
    if (cropWidth <= 0 || cropHeight <= 0 || cropWidth > INT_MAX || cropHeight > INT_MAX)
        return {};
    if (e.Left == 0 && e.Top == 0 && e.Right == width && e.Bottom == height)
        e.Kind = CropKind::Whole;
    return e;
}

// The part of src inside e into dst (a bitmap other than src); outside src it is 0.
void copyCrop(const Bitmap32& src, Bitmap32& dst, const CropEdges& e)
{
    const int64_t cropWidth = e.Right - e.Left, cropHeight = e.Bottom - e.Top;
    dst.setSize(int(cropWidth), int(cropHeight));
    // [x0, x1) and [y0, y1) are the crop's overlap with the source, in source coordinates; an
    // empty overlap zeroes every row.
    const int64_t x0 = std::max<int64_t>(e.Left, 0), x1 = std::min<int64_t>(e.Right, src.width());
    const int64_t y0 = std::max<int64_t>(e.Top, 0), y1 = std::min<int64_t>(e.Bottom, src.height());
    for (int64_t y = 0; y < cropHeight; ++y) {
        uint32_t* row = dst.scanLine(int(y));
        const int64_t sy = y + e.Top;
        if (x0 >= x1 || sy < y0 || sy >= y1) {
            std::fill_n(row, cropWidth, 0u);
            continue;
        }
        // Each row holds zeros left of the source, then copied pixels, then zeros to the right.
        // For Left -2 and Right 3 on a 4-pixel-wide source, that is 2 zeros, source pixels 0..2,
        // and no trailing zeros.
        std::fill_n(row, x0 - e.Left, 0u);
        std::memcpy(row + (x0 - e.Left), src.scanLine(int(sy)) + x0, size_t(x1 - x0) * 4);
        std::fill_n(row + (x1 - e.Left), e.Right - x1, 0u);
    }
}

} // namespace

void CropBitmap32(const Bitmap32& src, Bitmap32& dst, const TFloatRect& rect, bool absolute)
{
    const CropEdges e = cropEdges(src.width(), src.height(), rect, absolute);
    if (e.Kind == CropKind::None)
        dst.clear();
    else if (e.Kind == CropKind::Whole)
        dst = src;
    else
        copyCrop(src, dst, e);
}

void CropBitmap32(Bitmap32* bitmap, const TFloatRect& rect, bool absolute)
{
    if (!bitmap)
        return;
    const CropEdges e = cropEdges(bitmap->width(), bitmap->height(), rect, absolute);
    if (e.Kind == CropKind::None) {
        bitmap->clear();
    } else if (e.Kind == CropKind::Part) {
        // Crops into a temporary because copyCrop needs a destination other than its source; the
        // move then replaces the bitmap's buffer.
        Bitmap32 cropped;
        copyCrop(*bitmap, cropped, e);
        *bitmap = std::move(cropped);
    }
}

} // namespace dravik::imaging
