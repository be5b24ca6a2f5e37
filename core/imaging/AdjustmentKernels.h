#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/Bitmap32.h"

// Inner loops of the colour adjustments, shared by the implementation and its tests.
namespace dravik::imaging::kernels {

// Exact unsigned division n / d for 0 <= n <= 65535 and 1 <= d <= 256 by multiplying with
// floor(2^32 / d) + 1: the error term stays below n / 2^32 < 1/256 <= 1/d, so the quotient
// never reaches the next integer. Entry 0 is 0, so a zero divisor yields 0 instead of trapping.
inline constexpr std::array<uint64_t, 257> kReciprocal = [] {
    std::array<uint64_t, 257> table{};
    for (uint64_t d = 1; d <= 256; ++d)
        table[d] = (uint64_t(1) << 32) / d + 1;
    return table;
}();

inline uint32_t divideSmall(uint32_t n, uint32_t d)
{
    return uint32_t((uint64_t(n) * kReciprocal[d]) >> 32);
}

// n / 255 for 0 <= n <= 65535: 32897 / 2^23 exceeds 1/255 by less than 1/(255 * 65535 * 2).
constexpr uint32_t divide255(uint32_t n)
{
    return (n * 32897u) >> 23;
}

// Brightness and contrast follow one rule for every channel value, so a 256-entry table holds
// it; it is kept three times, pre-shifted into the blue, green and red positions. Alpha becomes
// (p & alphaAnd) | alphaOr.
struct BrightnessContrastParams {
    std::array<uint32_t, 256> blue{}, green{}, red{};
    uint32_t alphaAnd = kAlphaMask;
    uint32_t alphaOr = 0;
};

// Three table look-ups per pixel. (An AVX2 version with gathers measured no faster.)
inline void brightnessContrastScalar(const uint32_t* in, uint32_t* out, size_t count, const BrightnessContrastParams& k)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = in[i];
        out[i] = ((p & k.alphaAnd) | k.alphaOr) | k.blue[p & 0xFF] | k.green[(p >> 8) & 0xFF] | k.red[(p >> 16) & 0xFF];
    }
}

// The same with AVX-512 byte permutes (64 bytes per look-up) where the processor has them
// (checked at run time); elsewhere, and for the last few pixels, the scalar loop.
void brightnessContrast(const uint32_t* in, uint32_t* out, size_t count, const BrightnessContrastParams& k);
// Whether brightnessContrast takes its AVX-512 path on this machine.
bool brightnessContrastUsesAvx512();

// For each hue 0..359: the ramp argument h in bits 0-7 and, in bits 8-15, 16-23 and 24-31,
// the bit positions that receive the "hi", "lo" and ramp channels in that 60-degree sector.
inline constexpr std::array<uint32_t, 360> kHueSectors = [] {
    constexpr uint32_t R = 16, G = 8, B = 0;
    struct Sector {
        uint32_t hi, lo, ramp;
    };
    constexpr Sector sectors[6] = {{R, B, G}, {G, B, R}, {G, R, B}, {B, R, G}, {B, G, R}, {R, G, B}};
    std::array<uint32_t, 360> table{};
    for (int hue = 0; hue < 360; ++hue) {
        const int s = hue / 60;
        // Rising sectors (0, 2, 4) ramp over hue - 60 s; falling ones over 60 (s + 1) - hue.
        const int h = (s % 2 == 0) ? hue - 60 * s : 60 * (s + 1) - hue;
        table[size_t(hue)] = uint32_t(h) | sectors[s].hi << 8 | sectors[s].lo << 16 | sectors[s].ramp << 24;
    }
    return table;
}();

// Everything the per-pixel work needs, prepared once per call.
struct HueSaturationParams {
    int hue = 0;        // -180..180
    int saturation = 0; // -255..2923, already shaped by the saturation curve
    bool identityLightness = true;
    std::array<int32_t, 256> lightness{}; // the lightness table, 0..255 each
};

inline uint32_t hueSaturationPixel(uint32_t p, const HueSaturationParams& k)
{
    const int32_t* lightness = k.lightness.data();
    const uint32_t alpha = p & kAlphaMask;
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);

    // Maximum, minimum and hue numerator; the ties decide which sector a hue starts from.
    const bool redAboveGreen = r > g;
    int max = redAboveGreen ? r : g;
    int min = redAboveGreen ? g : r;
    int num = redAboveGreen ? g - b : b - r;
    int base = redAboveGreen ? 0 : 120;
    const bool blueIsMax = max < b;
    num = blueIsMax ? r - g : num;
    base = blueIsMax ? 240 : base;
    max = blueIsMax ? b : max;
    min = min > b ? b : min;

    const int sum = max + min;
    const int l = sum >> 1;
    const int delta = max - min;
    const uint32_t grey = alpha | uint32_t(lightness[l]) * 0x010101u;

    // delta == 0 gives s == 0 (and a harmless quotient of 0), which is the grey case below.
    const int den = l < 128 ? sum : 512 - sum; // 1..256 whenever delta > 0
    int s = int(divideSmall(uint32_t(255 * delta), uint32_t(den)));
    const int q = int(divideSmall(uint32_t(60 * std::abs(num)), uint32_t(delta)));
    int h = (num < 0 ? -q : q) + base + k.hue;
    s += s * k.saturation / 255;
    s = std::clamp(s, 0, 255);
    h += h >= 360 ? -360 : (h < 0 ? 360 : 0);
    if (s == 0)
        return grey;

    const int m2 = l < 128 ? l * (s + 255) : 255 * (l + s) - l * s;
    const int m1 = 511 * l - m2;
    // m1, m2 and the ramp numerator (a blend of m1 and m2) are never negative.
    const uint32_t sector = kHueSectors[size_t(h)];
    const uint32_t rampArg = sector & 0xFF;
    const uint32_t hi = std::min(divide255(uint32_t(m2)), 255u);
    const uint32_t lo = std::min(divide255(uint32_t(m1)), 255u);
    const uint32_t ramp = std::min(uint32_t(60 * m1 + (m2 - m1) * int(rampArg)) / 15300u, 255u);
    return alpha | uint32_t(lightness[hi]) << ((sector >> 8) & 0xFF) |
           uint32_t(lightness[lo]) << ((sector >> 16) & 0xFF) | uint32_t(lightness[ramp]) << (sector >> 24);
}

inline void hueSaturationScalar(const uint32_t* in, uint32_t* out, size_t count, const HueSaturationParams& k)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = hueSaturationPixel(in[i], k);
}

// The same work eight pixels at a time with AVX2 where the processor has it (checked at run
// time); elsewhere, and for the last few pixels, the scalar loop. Results are identical.
void hueSaturation(const uint32_t* in, uint32_t* out, size_t count, const HueSaturationParams& k);
// Whether hueSaturation takes its AVX2 path on this machine.
bool hueSaturationUsesAvx2();

} // namespace dravik::imaging::kernels
