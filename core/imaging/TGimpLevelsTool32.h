#pragma once

#include <array>
#include <cstdint>

#include "imaging/Bitmap32.h"
#include "imaging/TGimpLut.h"
#include "imaging/TLevels.h"

namespace dravik::imaging {

class TGimpHistogram32;

// Slider indices, in the order of f_slider_pos and f_active_slider.
enum TLevelsSlider : int {
    lsLowInput = 0,
    lsGamma = 1,
    lsHighInput = 2,
    lsLowOutput = 3,
    lsHighOutput = 4,
};

// Slider colours: low sliders black, gamma grey, high sliders white.
constexpr uint32_t kSliderLowColor = 0xFF000000;
constexpr uint32_t kSliderGammaColor = 0xFF808080;
constexpr uint32_t kSliderHighColor = 0xFFFFFFFF;
constexpr uint32_t kSliderOutlineColor = 0xFF000000;

// The n tables of the levels settings: entry i of table c is floor(255 f(i / 255) + 0.5) clamped
// to 0..255, with f = levels.levels_lut_func(n, c, .).
TGimpLut BuildLevelsLut(const TLevels& levels, int nchannels);

// Owns a copy of the image to correct and its levels settings; builds the tables, maps the image,
// and keeps the state and pixel positions of the five sliders of the levels panel.
class TGimpLevelsTool32 {
public:
    explicit TGimpLevelsTool32(const Bitmap32& a_Source);

    bool prty_Color() const { return f_color; }
    int prty_Channel() const { return f_channel; }
    // Channels 0..3; other values are ignored.
    void prty_Channel(int channel);
    int prty_Active_Slider() const { return f_active_slider; }
    // Sliders 0..4; other values are ignored.
    void prty_Active_Slider(int slider);
    TLevelsActivePicker prty_Active_Picker() const { return f_active_picker; }
    void prty_Active_Picker(TLevelsActivePicker picker) { f_active_picker = picker; }

    // The current channel's settings.
    double prty_Levels_Gamma() const { return f_Levels.f_gamma[f_channel]; }
    void prty_Levels_Gamma(double v) { f_Levels.f_gamma[f_channel] = v; }
    int prty_Levels_Low_Input() const { return f_Levels.f_low_input[f_channel]; }
    void prty_Levels_Low_Input(int v) { f_Levels.f_low_input[f_channel] = v; }
    int prty_Levels_High_Input() const { return f_Levels.f_high_input[f_channel]; }
    void prty_Levels_High_Input(int v) { f_Levels.f_high_input[f_channel] = v; }
    int prty_Levels_Low_Output() const { return f_Levels.f_low_output[f_channel]; }
    void prty_Levels_Low_Output(int v) { f_Levels.f_low_output[f_channel] = v; }
    int prty_Levels_High_Output() const { return f_Levels.f_high_output[f_channel]; }
    void prty_Levels_High_Output(int v) { f_Levels.f_high_output[f_channel] = v; }

    TLevels& levels() { return f_Levels; }
    const TLevels& levels() const { return f_Levels; }
    const Bitmap32& sourceBitmap() const { return f_SourceBmp; }
    const TGimpLut& lut() const { return f_lut; }
    // Pixel x positions of the five sliders (TLevelsSlider order) as last exposed.
    const std::array<int, 5>& sliderPositions() const { return f_slider_pos; }

    // Copies a non-empty source over the private copy; an absent or empty source is ignored.
    void gimp_levels_update_source_bitmap(const Bitmap32* a_Source);
    // Rebuilds the tables with a_nchannels tables (none for a negative count).
    void Gimp_Levels_Tool_LUT_Setup(int a_nchannels);
    // Sets up 3 tables and maps the private copy into a_dest (which takes its size; alpha kept).
    void gimp_levels_tool_map(Bitmap32& a_dest);
    void gimp_levels_tool_reset() { f_Levels.levels_init(); }
    void gimp_levels_channel_reset() { f_Levels.levels_channel_reset(f_channel); }
    void gimp_levels_stretch(const TGimpHistogram32* a_hist) { f_Levels.levels_stretch(a_hist, f_color); }
    void gimp_levels_calculate_transfers() { f_Levels.levels_calculate_transfers(); }
    // Applies the active picker: the value channel is prepared, then red, green and blue adjusted.
    void gimp_levels_tool_color_picked(uint32_t a_color);
    // Computes and draws the low input, gamma and high input sliders on a slider strip.
    void levels_input_area_expose(Bitmap32& a_Canvas, int a_Border);
    // Computes and draws the low and high output sliders.
    void levels_output_area_expose(Bitmap32& a_Canvas, int a_Border);

private:
    TGimpLut f_lut;
    bool f_color = true;
    int f_channel = 0;
    Bitmap32 f_SourceBmp;
    int f_active_slider = 0;
    TLevelsActivePicker f_active_picker = lapNone;
    TLevels f_Levels;
    std::array<int, 5> f_slider_pos {};
};

} // namespace dravik::imaging
