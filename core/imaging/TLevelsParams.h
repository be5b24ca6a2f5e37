#pragma once

#include <array>
#include <cstdint>

namespace dravik::imaging {

// Channel indices of every per-channel levels array.
enum TLevelsChannel : int {
    lcValue = 0, // the largest of R, G and B
    lcRed = 1,
    lcGreen = 2,
    lcBlue = 3,
    lcAlpha = 4, // kept in the settings, never applied to pixels
    lcRGB = 5, // only for range counts (sum of red, green, blue) and picked colours (smallest of R, G, B)
};

constexpr int kLevelsChannelCount = 5;

// A photograph's levels settings: five arrays indexed by channel (value, red, green, blue, alpha).
// Nothing is validated: low above high is allowed and inverts the transfer; gamma 0 switches the
// gamma step off.
struct TLevelsParams {
    std::array<double, kLevelsChannelCount> f_gamma { 1.0, 1.0, 1.0, 1.0, 1.0 };
    std::array<int32_t, kLevelsChannelCount> f_low_input { 0, 0, 0, 0, 0 };
    std::array<int32_t, kLevelsChannelCount> f_high_input { 255, 255, 255, 255, 255 };
    std::array<int32_t, kLevelsChannelCount> f_low_output { 0, 0, 0, 0, 0 };
    std::array<int32_t, kLevelsChannelCount> f_high_output { 255, 255, 255, 255, 255 };

    bool operator==(const TLevelsParams&) const = default;
};

} // namespace dravik::imaging
