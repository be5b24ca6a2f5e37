/*
 * Pure functions for the crop frame, working in image pixels of a W x H image with no shared
 * state. They give the preset names and ratios and the largest centred frame for a ratio. They
 * also clamp a frame into the image at a ratio, apply the rule used while a frame is dragged, and
 * place a frame of a typed size.
 */
#include "CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace dravik::app {

namespace {

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
int trunc(double v)
{
    return int(std::trunc(v));
}

} // namespace

const char* CropPresetName(int index)
{
    static const char* const names[kCropPresetCount] = {"Не выбрано",   "Квадрат",      "Золотое сечение",
                                                        "Видео DV",     "Фото 10 x 15", "Фото 15 x 21"};
    // An index outside the list gives an empty string instead of reading past the table.
    return index >= 0 && index < kCropPresetCount ? names[index] : "";
}

float CropPresetRatio(int index)
{
    switch (index) {
    case 1: return 1.0f;
    case 2: return 1.618f;
    case 3: return 4.0f / 3.0f;
    case 4: return 1.5f;
    case 5: return 1.4f;
    default: return 0.0f;
    }
}

CropFrame ProportionalCropRect(int W, int H, bool portrait, float r, const CropFrame& current)
{
    if (r == 0.0f || W <= 0 || H <= 0)
        return current;
    if (portrait)
        r = 1.0f / r;
    // A wide ratio tries full width first and falls back to full height when the frame would be
    // too tall. With W=1000, H=500 and r=1.618, h=618 exceeds 500, so w=trunc(809.0)=809 and the
    // frame runs from 95 to 904 at full height.
    if (r > 1.0f) {
        const int h = trunc(W / double(r));
        if (H >= h)
            return {0, double((H - h) / 2), double(W), double((H - h) / 2 + h)};
        const int w = trunc(H * double(r));
        return {double((W - w) / 2), 0, double((W - w) / 2 + w), double(H)};
    }
    // For r up to 1 (square or portrait), full height is tried first. A 600 x 600 square gives
    // w=600 and the frame covers the whole image.
    const int w = trunc(H * double(r));
    if (W >= w)
        return {double((W - w) / 2), 0, double((W - w) / 2 + w), double(H)};
    const int h = trunc(W / double(r));
    return {0, double((H - h) / 2), double(W), double((H - h) / 2 + h)};
}

CropFrame FitCropRectToRatio(CropFrame n, double q, int W, int H)
{
    n.Left = std::max(0.0, n.Left);
    n.Top = std::max(0.0, n.Top);
    n.Right = std::min(double(W), n.Right);
    n.Bottom = std::min(double(H), n.Bottom);
    // The size is measured after clamping and truncated to whole pixels.
    const int w = trunc(n.Right - n.Left), h = trunc(n.Bottom - n.Top);
    if (h <= 0 || q <= 0)
        return n;
    const double c = double(w) / h;
    // Only one side is ever shortened. For example, frame 0,0,300,100 with q=1.5 has c=3 > q, so
    // Right becomes 0+100*1.5=150.
    if (c > q)
        n.Right = n.Left + h * q;
    else if (c < q)
        n.Bottom = n.Top + w / q;
    return n;
}

bool CropResizing(const CropFrame& O, CropFrame& N, CropDrag drag, bool proportional, int W, int H)
{
    if (drag == CropDrag::Move || !proportional) {
        const bool moving = drag == CropDrag::Move;
        const double w = N.width(), h = N.height();
        // When moving, the width and height taken before clamping are restored from the clamped
        // edge, so the frame slides along the border instead of shrinking.
        if (N.Left <= 0) {
            N.Left = 0;
            if (moving)
                N.Right = N.Left + w;
        }
        if (N.Top <= 0) {
            N.Top = 0;
            if (moving)
                N.Bottom = N.Top + h;
        }
        if (N.Right >= W) {
            N.Right = W;
            if (moving)
                N.Left = W - w;
        }
        if (N.Bottom > H) {
            N.Bottom = H;
            if (moving)
                N.Top = H - h;
        }
    } else {
        // The target ratio is the frame's ratio before the drag, or 1 when that frame has no
        // height.
        const double q = O.height() > 0 ? O.width() / O.height() : 1.0;
        // Drags are fitted to the ratio, except when O has its top at row 0 or reaches the right
        // edge and the top edge is not pulled down. In that case a drag of the top edge or a top
        // corner is refused.
        if (trunc(O.Top) > 0 && W > std::lround(O.Right)) {
            N = FitCropRectToRatio(N, q, W, H);
        } else if (trunc(N.Top) > std::nearbyint(O.Top)) {
            N = FitCropRectToRatio(N, q, W, H);
        } else if (drag == CropDrag::Top || drag == CropDrag::TopLeft || drag == CropDrag::TopRight) {
            N = O;
            return false;
        } else {
            N = FitCropRectToRatio(N, q, W, H);
        }
    }
    // Every accepted drag ends on whole pixels.
    N.Left = std::nearbyint(N.Left);
    N.Top = std::nearbyint(N.Top);
    N.Right = std::nearbyint(N.Right);
    N.Bottom = std::nearbyint(N.Bottom);
    return true;
}

CropFrame CropFrameForTypedSize(const CropFrame& current, int& width, int& height, int W, int H)
{
    double L = current.Left, T = current.Top;
    // For example, with W=800, a left edge of 500 and a typed width of 400, 900 > 800, so the left
    // edge becomes 400 and the frame spans 400..800. A typed width of 1000 gives a left edge of 0,
    // and the width is cut to 800 and written back to the caller.
    if (L + width > W)
        L = std::max(0.0, double(W - width));
    if (T + height > H)
        T = std::max(0.0, double(H - height));
    width = std::min(width, W);
    height = std::min(height, H);
    return {L, T, L + width, T + height};
}

} // namespace dravik::app
