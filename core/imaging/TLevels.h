#pragma once

#include <array>
#include <cstdint>

#include "imaging/TLevelsParams.h"

namespace dravik::imaging {

class TGimpHistogram32;

// Picker awaiting a click on the image.
enum TLevelsActivePicker {
    lapNone,
    lapBlack,
    lapGray,
    lapWhite,
};

// The value of a colour in a levels channel: 0 max(R, G, B), 1..3 R, G, B, 4 alpha, 5 min(R, G, B).
// Any other channel gives 0.
int levels_color_value(int a_channel, uint32_t a_color);

// Five channels of levels settings (the arrays of TLevelsParams, under the same names) with
// automatic levels, picker adjustments and the transfer curves.
class TLevels : public TLevelsParams {
public:
    TLevels() { levels_init(); }

    // The settings alone, and replacing them.
    const TLevelsParams& params() const { return *this; }
    void setParams(const TLevelsParams& p) { static_cast<TLevelsParams&>(*this) = p; }

    // Resets channels 0..4.
    void levels_init();
    // Gives one channel (0..4) the defaults; other channels are ignored.
    void levels_channel_reset(int a_channel);
    // Automatic levels from a histogram: with a_is_color the value channel is reset and red, green
    // and blue are stretched each on its own, otherwise only the value channel is stretched.
    // Nothing happens without a histogram, or with one that was never calculated.
    void levels_stretch(const TGimpHistogram32* a_hist, bool a_is_color);
    // Picker adjustment of one channel (0..4) by a picked colour.
    void levels_adjust_by_colors(int a_channel, TLevelsActivePicker a_ActivePicker, uint32_t a_color);
    // Fills f_input, the clamped input transfer of every channel (it paints the input ramp).
    void levels_calculate_transfers();
    // The transfer of one value x in 0..1 for table a_channel of an a_n_channels table set.
    long double levels_lut_func(int a_n_channels, int a_channel, long double a_value) const;

    std::array<std::array<uint8_t, 256>, kLevelsChannelCount> f_input {};

private:
    void stretchChannel(const TGimpHistogram32& hist, int c);
};

} // namespace dravik::imaging
