#include "imaging/TGimpHistogram32.h"

#include <algorithm>
#include <cmath>

#include "imaging/LevelsSupport.h"

namespace dravik::imaging {

using levels_detail::RoundHalfEven;

TGimpHistogram32::TGimpHistogram32()
{
    setMapSize(256, 256);
}

void TGimpHistogram32::setMapSize(int width, int height)
{
    f_HistogramMap.setSize(width, height);
    f_HistogramMap.fill(f_BackgroundColor);
}

void TGimpHistogram32::gimp_histogram_calculate(const Bitmap32& a_region)
{
    if (f_n_channels != kCountedChannels) {
        f_values.assign(kCountedChannels, {});
        f_n_channels = kCountedChannels;
    }

    // Integer counts per row band, merged afterwards: exact for any image size.
    using Counts = std::array<std::array<uint64_t, kBins>, kCountedChannels>;
    const size_t width = size_t(std::max(a_region.width(), 0));
    const int height = a_region.isEmpty() ? 0 : a_region.height();
    const int bands = levels_detail::BandCount(height, width);
    std::vector<Counts> partial(size_t(bands), Counts {});
    const uint32_t* px = a_region.bits();
    levels_detail::ForEachRowBand(height, bands, [&](int band, int y0, int y1) {
        Counts& n = partial[size_t(band)];
        const size_t end = size_t(y1) * width;
        for (size_t i = size_t(y0) * width; i < end; ++i) {
            const uint32_t p = px[i];
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            ++n[1][r];
            ++n[2][g];
            ++n[3][b];
            ++n[0][std::max({ r, g, b })];
        }
    });

    for (int c = 0; c < kCountedChannels; ++c) {
        for (int i = 0; i < kBins; ++i) {
            uint64_t sum = 0;
            for (const Counts& n : partial)
                sum += n[c][i];
            f_values[c][i] = double(sum);
        }
    }
}

double TGimpHistogram32::gimp_histogram_get_value(int a_channel, int a_bin) const
{
    if (a_channel < 0 || a_channel >= f_n_channels || a_bin < 0 || a_bin >= kBins)
        return 0.0;
    return f_values[a_channel][a_bin];
}

double TGimpHistogram32::gimp_histogram_get_count(int a_channel, int a_start, int a_end) const
{
    if (a_channel == 5) {
        return gimp_histogram_get_count(1, a_start, a_end) + gimp_histogram_get_count(2, a_start, a_end)
            + gimp_histogram_get_count(3, a_start, a_end);
    }
    if (f_values.empty() || a_end < a_start || a_channel < 0 || a_channel >= f_n_channels)
        return 0.0;
    const int start = std::clamp(a_start, 0, kBins - 1);
    const int end = std::clamp(a_end, 0, kBins - 1);
    if (end < start)
        return 0.0;
    double sum = 0.0;
    for (int i = start; i <= end; ++i)
        sum += f_values[a_channel][i];
    return sum;
}

void TGimpHistogram32::gimp_histogram_view_expose(int a_channel)
{
    f_HistogramMap.fill(f_BackgroundColor);
    if (f_HistogramMap.isEmpty() || a_channel < 0 || a_channel >= f_n_channels)
        return;

    const auto& bins = f_values[a_channel];
    const bool logScale = f_scale == GIMP_HISTOGRAM_SCALE_LOGARITHMIC;
    const double logBase = std::log(kLogBase);
    double max = *std::max_element(bins.begin(), bins.end());
    if (logScale)
        max = max > 0.0 ? std::log(max) / logBase : 1.0;
    const int M = RoundHalfEven(max);
    // On the logarithmic scale a largest count of 1 gives M = 0: every bar would be 0 / 0.
    // All counts are then 0 or 1 and the bars would have no height anyway, so none are drawn.
    if (M <= 0)
        return;

    const int W = f_HistogramMap.width();
    const int H = f_HistogramMap.height();
    for (int x = 0; x < W; ++x) {
        const int first = int(int64_t(x) * kBins / W);
        const int end = int(int64_t(x + 1) * kBins / W);
        double v = bins[first]; // read even when the range is empty
        for (int i = first + 1; i < end; ++i)
            v = std::max(v, bins[i]);
        if (!(v > 0.0))
            continue;
        const double scaled = logScale ? std::log(v) / logBase : v;
        // A rounded-down M can make a logarithmic bar taller than the map; it is clipped there.
        const int h = std::clamp(RoundHalfEven((H - 1) * scaled / M), 0, H);
        // The bar covers rows H-1 up to H-h: a line from (x, H-1) towards (x, H-1-h), end excluded.
        for (int k = 0; k < h; ++k)
            f_HistogramMap.setPixel(x, H - 1 - k, f_LineColor);
    }
}

} // namespace dravik::imaging
