/*
 * Turns TLevels settings into per-channel 8-bit tables, maps a private copy of the source image
 * through them, and draws the slider triangles of the levels panel. The tool rebuilds three tables
 * before every map, so settings changed through the setters take effect on the next
 * gimp_levels_tool_map. Each expose method computes its sliders' x positions and stores them in
 * f_slider_pos before drawing, so sliderPositions holds the positions from the last expose of each
 * strip.
 */
#include "imaging/TGimpLevelsTool32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/LevelsSupport.h"
#include "imaging/TGimpHistogram32.h"

namespace dravik::imaging {

using levels_detail::RoundHalfEven;

namespace {

    void putPixel(Bitmap32& bmp, int x, int y, uint32_t color)
    {
        if (x >= 0 && y >= 0 && x < bmp.width() && y < bmp.height())
            bmp.setPixel(x, y, color);
    }

    // A line from (x0, y0) to (x1, y1) without its end point, like a pen's move-to/line-to.
    void lineTo(Bitmap32& bmp, int x0, int y0, int x1, int y1, uint32_t color)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        // This is Bresenham's error term for every direction. Because dy is kept negative, one err
        // serves both the x and the y steps, and the loop stops on the end point without plotting
        // it.
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            putPixel(bmp, x0, y0, color);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    // A slider: a filled triangle in rows 12..19 (row 12 + k spans x - k/2 up to x + k/2, excluded)
    // with a black outline.
    void drawSlider(Bitmap32& canvas, int x, uint32_t color)
    {
        for (int k = 0; k < 8; ++k) {
            // Row 12 + k spans k/2 pixels on each side: k = 0 and k = 1 draw nothing, and k = 7
            // draws x - 3 up to x + 2.
            for (int px = x - k / 2; px < x + k / 2; ++px)
                putPixel(canvas, px, 12 + k, color);
        }
        lineTo(canvas, x, 12, x - 3, 19, kSliderOutlineColor);
        lineTo(canvas, x, 12, x + 3, 19, kSliderOutlineColor);
        // The base line ends at x + 4, so with its end point excluded it still reaches x + 3,
        // where the right side ends.
        lineTo(canvas, x - 3, 19, x + 4, 19, kSliderOutlineColor);
    }

    // Slider positions are kept within this distance of 0 so that settings read from a damaged
    // file (an input of two thousand million) cannot overflow the drawing arithmetic.
    constexpr int kSliderPosLimit = 1 << 24;

    int clampPos(double pos)
    {
        return std::clamp(RoundHalfEven(pos), -kSliderPosLimit, kSliderPosLimit);
    }

    int sliderAt(int border, int width, int value)
    {
        // This lays a 0..255 setting over the strip's inner width. For example, border 10, width
        // 256 and value 128 give 10 + 128 = 138.
        return clampPos(double(border) + RoundHalfEven(double(width) * value / 256.0));
    }

} // namespace

TGimpLut BuildLevelsLut(const TLevels& levels, int nchannels)
{
    TGimpLut lut;
    lut.nchannels = std::max(nchannels, 0);
    lut.luts.resize(size_t(lut.nchannels));
    for (int c = 0; c < lut.nchannels; ++c) {
        for (int i = 0; i < 256; ++i) {
            // Each input i is passed as i / 255 in 0..1, and the result is scaled back by 255
            // before rounding.
            const long double v = 255.0L * levels.levels_lut_func(nchannels, c, (long double)i / 255.0L);
            lut.luts[size_t(c)][size_t(i)] = levels_detail::RoundHalfUpToByte(v);
        }
    }
    return lut;
}

TGimpLevelsTool32::TGimpLevelsTool32(const Bitmap32& a_Source)
    : f_SourceBmp(a_Source)
{
}

void TGimpLevelsTool32::prty_Channel(int channel)
{
    if (channel >= lcValue && channel <= lcBlue)
        f_channel = channel;
}

void TGimpLevelsTool32::prty_Active_Slider(int slider)
{
    if (slider >= lsLowInput && slider <= lsHighOutput)
        f_active_slider = slider;
}

void TGimpLevelsTool32::gimp_levels_update_source_bitmap(const Bitmap32* a_Source)
{
    if (a_Source != nullptr && !a_Source->isEmpty())
        f_SourceBmp = *a_Source;
}

void TGimpLevelsTool32::Gimp_Levels_Tool_LUT_Setup(int a_nchannels)
{
    f_lut = BuildLevelsLut(f_Levels, a_nchannels);
}

void TGimpLevelsTool32::gimp_levels_tool_map(Bitmap32& a_dest)
{
    // The tables are rebuilt on every map, at a cost of 3 x 256 calls to levels_lut_func.
    Gimp_Levels_Tool_LUT_Setup(3);
    LutMapBitmap32(f_SourceBmp, a_dest, f_lut);
}

void TGimpLevelsTool32::gimp_levels_tool_color_picked(uint32_t a_color)
{
    switch (f_active_picker) {
    case lapBlack:
        // Each picker first resets the value-channel setting it targets: low input to 0, gamma to
        // 1, or high input to 255.
        f_Levels.f_low_input[lcValue] = 0;
        break;
    case lapGray:
        f_Levels.f_gamma[lcValue] = 1.0;
        break;
    case lapWhite:
        f_Levels.f_high_input[lcValue] = 255;
        break;
    case lapNone:
        break;
    }
    for (int c = lcRed; c <= lcBlue; ++c)
        f_Levels.levels_adjust_by_colors(c, f_active_picker, a_color);
}

void TGimpLevelsTool32::levels_input_area_expose(Bitmap32& a_Canvas, int a_Border)
{
    const int w = a_Canvas.width() - 2 * a_Border;
    const int low = sliderAt(a_Border, w, prty_Levels_Low_Input());
    const int high = sliderAt(a_Border, w, prty_Levels_High_Input());
    const double d = (high - low) / 2.0;
    const double mid = low + d;
    const double gamma = prty_Levels_Gamma();
    // The gamma slider sits at the midpoint plus log10(1/gamma) times half the spread. Gamma 1
    // puts it at the midpoint, gamma 10 at the low slider, and gamma 0.1 at the high slider. A
    // gamma of 0 or below gives offset 1, which is the high slider's position.
    const double offset = gamma <= 0.0 ? 1.0 : std::log10(1.0 / gamma);
    const int gammaPos = clampPos(mid + d * offset);

    f_slider_pos[lsLowInput] = low;
    f_slider_pos[lsGamma] = gammaPos;
    f_slider_pos[lsHighInput] = high;
    drawSlider(a_Canvas, low, kSliderLowColor);
    drawSlider(a_Canvas, gammaPos, kSliderGammaColor);
    drawSlider(a_Canvas, high, kSliderHighColor);
}

void TGimpLevelsTool32::levels_output_area_expose(Bitmap32& a_Canvas, int a_Border)
{
    const int w = a_Canvas.width() - 2 * a_Border;
    f_slider_pos[lsLowOutput] = sliderAt(a_Border, w, prty_Levels_Low_Output());
    f_slider_pos[lsHighOutput] = sliderAt(a_Border, w, prty_Levels_High_Output());
    drawSlider(a_Canvas, f_slider_pos[lsLowOutput], kSliderLowColor);
    drawSlider(a_Canvas, f_slider_pos[lsHighOutput], kSliderHighColor);
}

} // namespace dravik::imaging
