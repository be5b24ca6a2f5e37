/*
 * Runs the brightness/contrast and hue/saturation adjustments over packed 32-bit pixels (alpha
 * under kAlphaMask, red in bits 16–23, green in 8–15, blue in 0–7). On x86-64 builds with GCC or
 * Clang, each public entry point checks the processor once and picks an AVX-512 or AVX2 loop,
 * falling back to the scalar kernel otherwise; other builds always use the scalar kernels. The
 * vector loops handle whole blocks of 16 or 8 pixels and pass the leftover tail to the scalar
 * kernel, so both paths must give the same bytes.
 */
#include "imaging/AdjustmentKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DRAVIK_AVX2_KERNEL 1
#include <immintrin.h>
#endif

namespace dravik::imaging::kernels {

#ifdef DRAVIK_AVX2_KERNEL

namespace {

// Truncating quotient of non-negative or negative integers below 2^24 in magnitude, through one
// correctly rounded single-precision division. Exact wherever the true quotient lies at least
// half a float step away from the next integer away from zero; the callers' ranges keep to
// that (see the bounds at each use; the tests check the domains exhaustively).
__attribute__((target("avx2"))) inline __m256i divideTruncate(__m256i n, __m256 d)
{
    // The float conversion is exact below 2^24, and cvtt truncates toward zero, e.g. n = -7, d = 2
    // gives -3.5, then -3, as C integer division does.
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), d));
}

__attribute__((target("avx2"))) void hueSaturationAvx2(const uint32_t* in, uint32_t* out, size_t count,
                                                       const HueSaturationParams& k)
{
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i alphaMask = _mm256_set1_epi32(int(kAlphaMask));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i c60 = _mm256_set1_epi32(60);
    const __m256i c120 = _mm256_set1_epi32(120);
    const __m256i c128 = _mm256_set1_epi32(128);
    const __m256i c240 = _mm256_set1_epi32(240);
    const __m256i c255 = _mm256_set1_epi32(255);
    const __m256i c359 = _mm256_set1_epi32(359);
    const __m256i c360 = _mm256_set1_epi32(360);
    const __m256i c511 = _mm256_set1_epi32(511);
    const __m256i c512 = _mm256_set1_epi32(512);
    const __m256i div255Multiplier = _mm256_set1_epi32(32897);
    const __m256i greyMultiplier = _mm256_set1_epi32(0x010101);
    const __m256 f255 = _mm256_set1_ps(255.0f);
    const __m256 f15300 = _mm256_set1_ps(15300.0f);
    const __m256i hue = _mm256_set1_epi32(k.hue);
    const __m256i saturation = _mm256_set1_epi32(k.saturation);
    // Each sector entry packs four bytes: the ramp's factor (low byte), then the left shifts that
    // place hi, lo and ramp into their channels.
    const int* sectors = reinterpret_cast<const int*>(kHueSectors.data());
    const int* lightness = k.lightness.data();

    size_t i = 0;
    // Whole blocks of 8 only; the remainder, including every pixel when count < 8, goes to the
    // scalar loop below.
    for (; i + 8 <= count; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i alpha = _mm256_and_si256(p, alphaMask);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask);
        const __m256i b = _mm256_and_si256(p, byteMask);

        // Maximum, minimum and hue numerator with the scalar loop's tie-breaks.
        const __m256i redAboveGreen = _mm256_cmpgt_epi32(r, g);
        __m256i max = _mm256_max_epi32(r, g);
        __m256i min = _mm256_min_epi32(r, g);
        __m256i num = _mm256_blendv_epi8(_mm256_sub_epi32(b, r), _mm256_sub_epi32(g, b), redAboveGreen);
        __m256i base = _mm256_andnot_si256(redAboveGreen, c120);
        const __m256i blueIsMax = _mm256_cmpgt_epi32(b, max);
        num = _mm256_blendv_epi8(num, _mm256_sub_epi32(r, g), blueIsMax);
        base = _mm256_blendv_epi8(base, c240, blueIsMax);
        max = _mm256_max_epi32(max, b);
        min = _mm256_min_epi32(min, b);

        const __m256i sum = _mm256_add_epi32(max, min);
        const __m256i l = _mm256_srli_epi32(sum, 1);
        const __m256i delta = _mm256_sub_epi32(max, min);
        // lightLow marks l < 128; it picks the saturation divisor and the m2 formula below.
        const __m256i lightLow = _mm256_cmpgt_epi32(c128, l);
        // Divisors of at least 1: lanes with delta 0 get quotients of 0, as in the scalar loop.
        const __m256i den = _mm256_max_epi32(_mm256_blendv_epi8(_mm256_sub_epi32(c512, sum), sum, lightLow), one);
        const __m256 deltaF = _mm256_cvtepi32_ps(_mm256_max_epi32(delta, one));

        // S = 255 delta / den: dividend <= 65025, divisor <= 256, quotient <= 255.
        __m256i s = divideTruncate(_mm256_mullo_epi32(delta, c255), _mm256_cvtepi32_ps(den));
        // |num| / delta: dividend <= 15300, divisor <= 255, quotient <= 60.
        const __m256i q = divideTruncate(_mm256_mullo_epi32(_mm256_abs_epi32(num), c60), deltaF);
        // sign_epi32 gives q the sign of num, or 0 when num is 0; the example gives q = 50 * 60 /
        // 150 = 20, h = 20 + hue.
        __m256i h = _mm256_add_epi32(_mm256_add_epi32(_mm256_sign_epi32(q, num), base), hue);
        // S * saturation / 255: |dividend| <= 255 * 2923, quotient <= 2923 in magnitude.
        s = _mm256_add_epi32(s, divideTruncate(_mm256_mullo_epi32(s, saturation), f255));
        s = _mm256_min_epi32(_mm256_max_epi32(s, zero), c255);
        // One 360 step each way brings h back into 0..359 after the hue shift.
        h = _mm256_sub_epi32(h, _mm256_and_si256(_mm256_cmpgt_epi32(h, c359), c360));
        h = _mm256_add_epi32(h, _mm256_and_si256(_mm256_cmpgt_epi32(zero, h), c360));
        h = _mm256_min_epi32(_mm256_max_epi32(h, zero), c359); // already so; keeps the gather in bounds

        // m2 and m1 are the HSL helper values scaled by 255, so hi and lo below are m2/255 and
        // m1/255.
        const __m256i m2 = _mm256_blendv_epi8(
            _mm256_sub_epi32(_mm256_mullo_epi32(_mm256_add_epi32(l, s), c255), _mm256_mullo_epi32(l, s)),
            _mm256_mullo_epi32(l, _mm256_add_epi32(s, c255)), lightLow);
        const __m256i m1 = _mm256_sub_epi32(_mm256_mullo_epi32(l, c511), m2);
        const __m256i sector = _mm256_i32gather_epi32(sectors, h, 4);
        const __m256i rampArg = _mm256_and_si256(sector, byteMask);
        __m256i hi = _mm256_min_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(m2, div255Multiplier), 23), c255);
        __m256i lo = _mm256_min_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(m1, div255Multiplier), 23), c255);
        // Ramp dividend <= 60 * 65280, divisor 15300, quotient <= 255.
        const __m256i rampNum =
            _mm256_add_epi32(_mm256_mullo_epi32(m1, c60), _mm256_mullo_epi32(_mm256_sub_epi32(m2, m1), rampArg));
        __m256i ramp = _mm256_min_epi32(divideTruncate(rampNum, f15300), c255);
        __m256i grey = l;
        // When the lightness table is the identity, the four gathers are skipped; the table is
        // indexed by 0..255 values only.
        if (!k.identityLightness) {
            hi = _mm256_i32gather_epi32(lightness, hi, 4);
            lo = _mm256_i32gather_epi32(lightness, lo, 4);
            ramp = _mm256_i32gather_epi32(lightness, ramp, 4);
            grey = _mm256_i32gather_epi32(lightness, l, 4);
        }
        const __m256i colour = _mm256_or_si256(
            _mm256_or_si256(_mm256_sllv_epi32(hi, _mm256_and_si256(_mm256_srli_epi32(sector, 8), byteMask)),
                            _mm256_sllv_epi32(lo, _mm256_and_si256(_mm256_srli_epi32(sector, 16), byteMask))),
            _mm256_sllv_epi32(ramp, _mm256_srli_epi32(sector, 24)));
        // A pixel whose saturation ends at 0 is the grey l, written to all three channels by the
        // 0x010101 multiply.
        const __m256i result = _mm256_blendv_epi8(colour, _mm256_mullo_epi32(grey, greyMultiplier),
                                                  _mm256_cmpeq_epi32(s, zero));
        // The source alpha bits are kept unchanged.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(result, alpha));
    }
    hueSaturationScalar(in + i, out + i, count - i, k);
}

// Brightness/contrast is one 256-byte table for every colour byte: vpermi2b looks up 64 bytes
// at once in each 128-byte half, and the top bit of each byte picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void brightnessContrastAvx512(
    const uint32_t* in, uint32_t* out, size_t count, const BrightnessContrastParams& k)
{
    // alignas(64) lets the four 64-byte aligned loads below read the table; only k.blue is used,
    // each entry cut to a byte.
    alignas(64) uint8_t table[256];
    for (size_t i = 0; i < 256; ++i)
        table[i] = uint8_t(k.blue[i]);
    const __m512i t0 = _mm512_load_si512(table);
    const __m512i t1 = _mm512_load_si512(table + 64);
    const __m512i t2 = _mm512_load_si512(table + 128);
    const __m512i t3 = _mm512_load_si512(table + 192);
    const __m512i colourMask = _mm512_set1_epi32(int(~kAlphaMask));
    const __m512i alphaAnd = _mm512_set1_epi32(int(k.alphaAnd));
    const __m512i alphaOr = _mm512_set1_epi32(int(k.alphaOr));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i p = _mm512_loadu_si512(in + i);
        // vpermi2b indexes 128 bytes with each byte's low 7 bits; the alpha byte is looked up too
        // but masked off at the store.
        const __m512i low = _mm512_permutex2var_epi8(t0, p, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, p, t3);
        // The sign bit of each source byte selects the upper 128 table bytes.
        const __m512i colour = _mm512_mask_blend_epi8(_mm512_movepi8_mask(p), low, high);
        // Alpha is rewritten as (p & alphaAnd) | alphaOr, independent of the table.
        const __m512i alpha = _mm512_or_si512(_mm512_and_si512(p, alphaAnd), alphaOr);
        _mm512_storeu_si512(out + i, _mm512_or_si512(_mm512_and_si512(colour, colourMask), alpha));
    }
    brightnessContrastScalar(in + i, out + i, count - i, k);
}

} // namespace

bool brightnessContrastUsesAvx512()
{
    // The static local runs the CPUID test once per process; all three features are needed for the
    // byte permute.
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}

void brightnessContrast(const uint32_t* in, uint32_t* out, size_t count, const BrightnessContrastParams& k)
{
    // The choice is made on every call from the cached flag, so scalar and vector runs never mix
    // within one call except for the tail.
    if (brightnessContrastUsesAvx512())
        brightnessContrastAvx512(in, out, count, k);
    else
        brightnessContrastScalar(in, out, count, k);
}

bool hueSaturationUsesAvx2()
{
    // Checked once and cached like the AVX-512 flag above.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

void hueSaturation(const uint32_t* in, uint32_t* out, size_t count, const HueSaturationParams& k)
{
    if (hueSaturationUsesAvx2())
        hueSaturationAvx2(in, out, count, k);
    else
        hueSaturationScalar(in, out, count, k);
}

#else

// Builds without the x86-64 GCC/Clang intrinsics report no vector path and always run the scalar
// kernels.
bool brightnessContrastUsesAvx512()
{
    return false;
}

void brightnessContrast(const uint32_t* in, uint32_t* out, size_t count, const BrightnessContrastParams& k)
{
    brightnessContrastScalar(in, out, count, k);
}

bool hueSaturationUsesAvx2()
{
    return false;
}

void hueSaturation(const uint32_t* in, uint32_t* out, size_t count, const HueSaturationParams& k)
{
    hueSaturationScalar(in, out, count, k);
}

#endif

} // namespace dravik::imaging::kernels
