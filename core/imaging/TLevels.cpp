/*
 * Holds five channels of levels settings, sets them automatically or from picked colours, and
 * turns them into transfers. levels_stretch sets input bounds from a histogram, and
 * levels_adjust_by_colors sets one bound or the gamma from a picked colour.
 * levels_calculate_transfers fills the f_input ramps, and levels_lut_func maps one value through a
 * table's channel and then the value channel. Both read the settings directly, so these must be
 * set first.
 */
#include "imaging/TLevels.h"

#include <algorithm>
#include <cmath>

#include "imaging/LevelsSupport.h"
#include "imaging/TGimpHistogram32.h"

namespace dravik::imaging {

namespace {

    bool validChannel(int c)
    {
        return c >= 0 && c < kLevelsChannelCount;
    }

    // Share of the pixels clipped at each end by automatic levels.
    constexpr double kStretchClip = 0.006;

} // namespace

int levels_color_value(int a_channel, uint32_t a_color)
{
    const int r = redOf(a_color), g = greenOf(a_color), b = blueOf(a_color);
    switch (a_channel) {
    case lcValue:
        return std::max({ r, g, b });
    case lcRed:
        return r;
    case lcGreen:
        return g;
    case lcBlue:
        return b;
    case lcAlpha:
        return alphaOf(a_color);
    case lcRGB:
        return std::min({ r, g, b });
    default:
        return 0;
    }
}

void TLevels::levels_init()
{
    for (int c = 0; c < kLevelsChannelCount; ++c)
        levels_channel_reset(c);
}

void TLevels::levels_channel_reset(int a_channel)
{
    if (!validChannel(a_channel))
        return;
    f_gamma[a_channel] = 1.0;
    f_low_input[a_channel] = 0;
    f_high_input[a_channel] = 255;
    f_low_output[a_channel] = 0;
    f_high_output[a_channel] = 255;
}

void TLevels::levels_stretch(const TGimpHistogram32* a_hist, bool a_is_color)
{
    if (a_hist == nullptr || a_hist->n_channels() == 0)
        return;
    if (a_is_color) {
        // The value channel goes back to its identity defaults, so its pass in levels_lut_func
        // leaves the separately stretched red, green and blue unchanged.
        levels_channel_reset(lcValue);
        for (int c = lcRed; c <= lcBlue; ++c)
            stretchChannel(*a_hist, c);
    } else {
        stretchChannel(*a_hist, lcValue);
    }
}

void TLevels::stretchChannel(const TGimpHistogram32& hist, int c)
{
    f_gamma[c] = 1.0;
    f_low_output[c] = 0;
    f_high_output[c] = 255;

    const double n = hist.gimp_histogram_get_count(c, 0, 255);
    // An empty channel gets low = high = 0, which the transfers treat as a plain shift by low.
    if (n == 0.0) {
        f_low_input[c] = 0;
        f_high_input[c] = 0;
        return;
    }
    auto count = [&](int bin) { return hist.gimp_histogram_get_value(c, bin); };

    // Each bound is the first bin whose inclusion brings the clipped share closest to 0.6 %;
    // a search without a hit leaves the bound as it was.
    double sum = 0.0;
    // Example: if bins 0..2 hold 0.5 % and bin 3 brings the share to 0.9 %, then at i = 2 |0.005 −
    // 0.006| < |0.009 − 0.006|, so low becomes 3.
    for (int i = 0; i < 255; ++i) {
        sum += count(i);
        const double p = sum / n;
        const double q = (sum + count(i + 1)) / n;
        if (std::fabs(p - kStretchClip) < std::fabs(q - kStretchClip)) {
            f_low_input[c] = i + 1;
            break;
        }
    }
    sum = 0.0;
    // The high bound walks down from 255 the same way, ending one bin below the last bin counted.
    for (int i = 255; i > 0; --i) {
        sum += count(i);
        const double p = sum / n;
        const double q = (sum + count(i - 1)) / n;
        if (std::fabs(p - kStretchClip) < std::fabs(q - kStretchClip)) {
            f_high_input[c] = i - 1;
            break;
        }
    }
}

void TLevels::levels_adjust_by_colors(int a_channel, TLevelsActivePicker a_ActivePicker, uint32_t a_color)
{
    if (!validChannel(a_channel))
        return;
    const int c = a_channel;
    const int in = levels_color_value(c, a_color);
    switch (a_ActivePicker) {
    case lapBlack:
        f_low_input[c] = in;
        break;
    case lapWhite:
        f_high_input[c] = in;
        break;
    case lapGray: {
        // The weighted lightness of the picked colour, rounded half to even and held in 0..255.
        const double lightness = 0.30 * redOf(a_color) + 0.59 * greenOf(a_color) + 0.11 * blueOf(a_color);
        const int L = std::clamp(levels_detail::RoundHalfEven(lightness), 0, 255);
        const double range = double(f_high_input[c]) - f_low_input[c];
        // Without a positive input range, or with the picked value below the low bound, the gamma
        // is left as it was.
        if (range <= 0 || in < f_low_input[c])
            return;
        const double inten = (double(in) - f_low_input[c]) / range;
        // The lightness is divided by the input range, not by 255.
        const double out = double(L) / range;
        // Zero or negative arguments have no logarithm, and log(out) = 0 (out = 1) would divide by
        // zero, so all these cases keep the old gamma.
        if (out <= 0.0 || inten <= 0.0 || std::log(out) == 0.0)
            return;
        // Example: low 0, high 255, in 64, L 128 gives inten ≈ 0.251 and out ≈ 0.502, so gamma =
        // ln 0.251 / ln 0.502 ≈ 2.0.
        f_gamma[c] = std::log(inten) / std::log(out);
        break;
    }
    case lapNone:
        break;
    }
}

void TLevels::levels_calculate_transfers()
{
    for (int c = 0; c < kLevelsChannelCount; ++c) {
        const int low = f_low_input[c];
        const int high = f_high_input[c];
        for (int i = 0; i < 256; ++i) {
            // In double so that any stored bound works without overflow.
            double t = high != low ? (double(i) - low) / (double(high) - low) : double(i) - low;
            t = std::clamp(t, 0.0, 1.0);
            // Example: low 0, high 255, gamma 2 and i = 64 give t ≈ 0.251. The power step raises
            // this to ≈ 0.501, which is stored as 128.
            if (t > 0.0 && f_gamma[c] != 0.0)
                t = std::pow(t, 1.0 / f_gamma[c]);
            f_input[c][i] = levels_detail::RoundHalfUpToByte(255.0L * t);
        }
    }
}

long double TLevels::levels_lut_func(int a_n_channels, int a_channel, long double a_value) const
{
    const int n = a_n_channels;
    const int c = a_channel;
    // A table of a set has an index 0..n-1; anything else (which would read settings out of range
    // or never finish the walk below) is passed through unchanged.
    if (c < 0 || c >= n)
        return a_value;
    long double x = a_value;
    // With more than two tables, table c keeps its settings at c + 1, and the walk drops by c + 1
    // to the value channel at 0, making two passes. With one or two tables, j starts at c and the
    // first step takes it below 0, so only one pass is made.
    int j = n > 2 ? c + 1 : c;
    while (j >= 0) {
        // The value curve is not applied to alpha.
        if (j == 0 && (n == 2 || n == 4) && c == n - 1)
            return x;
        if (j >= kLevelsChannelCount)
            return x;
        const long double low = f_low_input[j];
        const long double high = f_high_input[j];
        // Equal bounds give a shift by low instead of a division by zero. Nothing is clamped, so
        // values outside 0..1 carry on.
        if (high != low)
            x = (255.0L * x - low) / (high - low);
        else
            x = 255.0L * x - low;

        const long double gamma = f_gamma[j];
        if (gamma != 0.0L) {
            // A negative value is raised as its magnitude with the sign kept, so an inverted or
            // out-of-range input does not become NaN.
            if (x > 0.0L)
                x = std::pow(x, 1.0L / gamma);
            else if (x < 0.0L)
                x = -std::pow(-x, 1.0L / gamma);
        }

        const long double lowOut = f_low_output[j];
        const long double highOut = f_high_output[j];
        // Both branches compute lowOut + x·(highOut − lowOut), so x = 0 gives lowOut and x = 1
        // gives highOut.
        if (lowOut <= highOut)
            x = x * (highOut - lowOut) + lowOut;
        else
            x = lowOut - x * (lowOut - highOut);

        // Back to 0..1, so the next pass (the value channel) takes this result as its input.
        x /= 255.0L;
        j -= c + 1;
    }
    return x;
}

} // namespace dravik::imaging
