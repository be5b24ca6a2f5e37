#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/Bitmap32.h"

namespace dravik::imaging {

enum TGimpHistogramScale {
    GIMP_HISTOGRAM_SCALE_LINEAR,
    GIMP_HISTOGRAM_SCALE_LOGARITHMIC,
};

// Counts a bitmap's pixel values per channel (0 value = max(R, G, B), 1 red, 2 green, 3 blue)
// and draws the histogram image of one channel.
class TGimpHistogram32 {
public:
    static constexpr int kBins = 256;
    static constexpr int kCountedChannels = 4;
    // The logarithmic scale uses this base (not quite e).
    static constexpr double kLogBase = 2.71828;

    TGimpHistogram32();

    // The histogram image, 256 x 256 unless resized with setMapSize.
    const Bitmap32& prty_HistogramMap() const { return f_HistogramMap; }
    // Resizes the histogram image (filled with the background colour); the drawing adapts to it.
    void setMapSize(int width, int height);

    uint32_t prty_LineColor() const { return f_LineColor; }
    void prty_LineColor(uint32_t color) { f_LineColor = color; }
    uint32_t prty_BackgroundColor() const { return f_BackgroundColor; }
    void prty_BackgroundColor(uint32_t color) { f_BackgroundColor = color; }
    TGimpHistogramScale prty_scale() const { return f_scale; }
    void prty_scale(TGimpHistogramScale scale) { f_scale = scale; }

    // Number of counted channels: 0 before the first calculation, 4 after it.
    int n_channels() const { return f_n_channels; }

    // Takes the counts of another histogram (counted elsewhere), keeping this one's image,
    // colours and scale.
    void gimp_histogram_take_counts(const TGimpHistogram32& a_other)
    {
        f_values = a_other.f_values;
        f_n_channels = a_other.f_n_channels;
    }
    // Zeroes the counts and counts every pixel of a_region.
    void gimp_histogram_calculate(const Bitmap32& a_region);
    // The count of one bin; 0 for a channel or bin out of range, or before any calculation.
    double gimp_histogram_get_value(int a_channel, int a_bin) const;
    // The sum of bins a_start..a_end (ends clamped to 0..255); channel 5 sums red, green and blue.
    double gimp_histogram_get_count(int a_channel, int a_start, int a_end) const;
    // Redraws the histogram image for a_channel.
    void gimp_histogram_view_expose(int a_channel);

private:
    Bitmap32 f_HistogramMap;
    uint32_t f_LineColor = 0xFFBFBFBF;
    uint32_t f_BackgroundColor = 0xFFFFFFFF;
    TGimpHistogramScale f_scale = GIMP_HISTOGRAM_SCALE_LINEAR;
    std::vector<std::array<double, kBins>> f_values;
    int f_n_channels = 0;
};

} // namespace dravik::imaging
