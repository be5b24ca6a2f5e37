// Colour corrections compared pixel for pixel against a plain, literal implementation of the
// integer rules (ReferenceAdjustments: ordinary divisions and branches) and against hand-worked
// pixels. The optimised code (tables, reciprocal division, several threads) must match exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/AdjustmentKernels.h"
#include "imaging/Bitmap32.h"
#include "imaging/ImageAdjustments.h"
#include "ReferenceAdjustments.h"

namespace {

using namespace dravik::imaging;

using dravik::test::ReferenceHsl;
using dravik::test::referenceBrightnessContrast;
using dravik::test::referenceHueSaturation;

// ---- Test bitmaps ---------------------------------------------------------------------

Bitmap32 randomBitmap(int width, int height, uint32_t seed, bool randomAlpha = true)
{
    // A fixed seed makes each bitmap, and so any failure, repeat from run to run; with randomAlpha
    // false every pixel is forced opaque through kAlphaMask.
    std::mt19937 rng(seed);
    Bitmap32 b(width, height);
    for (size_t i = 0; i < b.pixelCount(); ++i)
        b.bits()[i] = randomAlpha ? uint32_t(rng()) : (uint32_t(rng()) | kAlphaMask);
    return b;
}

// Every grey level and the edge colours: primaries, secondaries, near-greys and extremes.
Bitmap32 edgeColourBitmap()
{
    std::vector<uint32_t> colours;
    // The first 256 pixels are the grey levels, each with alpha 255 - v, so alpha also runs
    // through every byte value.
    for (int v = 0; v < 256; ++v)
        colours.push_back(makeColor(uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(255 - v)));
    // Ten levels per channel cover both ends and both sides of 127/128, so 10 × 10 × 10 = 1000
    // colours follow the greys and the row is 1256 pixels wide.
    const int levels[] = {0, 1, 2, 126, 127, 128, 129, 253, 254, 255};
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                colours.push_back(makeColor(uint8_t(r), uint8_t(g), uint8_t(b), 0x80));
    // One row with one pixel per colour; std::copy fills it in the order the colours were pushed.
    Bitmap32 bitmap(int(colours.size()), 1);
    std::copy(colours.begin(), colours.end(), bitmap.bits());
    return bitmap;
}

// Every 24-bit colour once: 4096 x 4096 pixels.
Bitmap32 allColoursBitmap()
{
    // The pixel index is itself the 24-bit RGB value, so 4096 × 4096 = 16,777,216 indices hit each
    // colour once, all with alpha 255.
    Bitmap32 b(4096, 4096);
    for (uint32_t i = 0; i < b.pixelCount(); ++i)
        b.bits()[i] = i | 0xFF000000u;
    return b;
}

// Returns how many pixel words differ, or SIZE_MAX when the sizes differ. When both firstIn and
// src are given, the source pixel at the first differing index is stored so that a failure message
// can name the input that went wrong.
size_t countDifferences(const Bitmap32& a, const Bitmap32& b, uint32_t* firstIn = nullptr, const Bitmap32* src = nullptr)
{
    // EXPECT rather than ASSERT, so a size mismatch is recorded and the SIZE_MAX return then also
    // fails the caller's check against zero.
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    if (a.width() != b.width() || a.height() != b.height())
        return SIZE_MAX;
    size_t n = 0;
    for (size_t i = 0; i < a.pixelCount(); ++i)
        if (a.bits()[i] != b.bits()[i]) {
            if (n == 0 && firstIn && src)
                *firstIn = src->bits()[i];
            ++n;
        }
    return n;
}

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(uint32_t p)
{
    return {redOf(p), greenOf(p), blueOf(p)};
}

::testing::AssertionResult sameRgb(uint32_t p, Rgb e)
{
    // Only red, green and blue are compared, so alpha never fails these checks; a failure message
    // carries both triples.
    const Rgb a = rgbOf(p);
    if (a.r == e.r && a.g == e.g && a.b == e.b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << a.r << ", " << a.g << ", " << a.b << "), expected (" << e.r
                                         << ", " << e.g << ", " << e.b << ")";
}

// Runs the brightness/contrast operation in place on a 1x1 bitmap, so single pixels can be checked
// against hand-worked values; opaque defaults to true.
uint32_t adjustOnePixelBc(uint32_t p, int brightness, int contrast, bool opaque = true)
{
    Bitmap32 b(1, 1);
    b.setPixel(0, 0, p);
    AdjustBrightnessContrast(&b, &b, brightness, contrast, opaque);
    return b.pixel(0, 0);
}

// Same idea for the in-place hue/saturation/lightness operation.
uint32_t adjustOnePixelHsl(uint32_t p, int hue, int saturation, int lightness)
{
    Bitmap32 b(1, 1);
    b.setPixel(0, 0, p);
    AdjustHueSaturationInPlace(&b, hue, saturation, lightness);
    return b.pixel(0, 0);
}

// ---- Brightness and contrast ----------------------------------------------------------

TEST(AdjustBrightnessContrast, HandWorkedPixels)
{
    struct Case {
        Rgb in;
        int brightness, contrast;
        Rgb out;
    };
    // Brightness 100 lifts green 50 to 69 but leaves black at 0, so it scales values rather than
    // adding to them. Contrast 150 pushes 200 to 242 and 50 to 5 while 127 stays put, and contrast
    // -255 collapses everything to 127.
    const Case cases[] = {
        {{200, 50, 127}, 100, 0, {255, 69, 176}},
        {{200, 50, 127}, 0, 150, {242, 5, 127}},
        {{200, 50, 127}, -255, 0, {0, 0, 0}},
        {{200, 50, 128}, 0, -255, {127, 127, 127}},
        {{0, 0, 0}, 100, 0, {0, 0, 0}},             // brightness is multiplicative: black stays black
        {{200, 50, 127}, 30, -30, {212, 63, 140}}, // only both 0 gives the copy
        {{128, 127, 126}, 0, 255, {129, 127, 125}}, // 127 belongs to the lower side
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameRgb(adjustOnePixelBc(makeColor(uint8_t(c.in.r), uint8_t(c.in.g), uint8_t(c.in.b)),
                                             c.brightness, c.contrast),
                            c.out))
            << "brightness " << c.brightness << " contrast " << c.contrast;
}

TEST(AdjustBrightnessContrast, MatchesReferenceOnEdgeAndRandomColours)
{
    const Bitmap32 edges = edgeColourBitmap();
    const Bitmap32 random = randomBitmap(67, 41, 7);
    // Values far beyond ±255, up to INT32_MAX / 2, check that out-of-range arguments give the same
    // result as the reference: 15 × 15 × 2 combinations, each run on both bitmaps.
    const int values[] = {-100000, -256, -255, -150, -100, -1, 0, 1, 30, 100, 150, 255, 256, 100000, INT32_MAX / 2};
    for (int brightness : values)
        for (int contrast : values)
            for (bool opaque : {false, true}) {
                for (const Bitmap32* src : {&edges, &random}) {
                    Bitmap32 dst;
                    AdjustBrightnessContrast(src, &dst, brightness, contrast, opaque);
                    // first is only written when a difference exists; the message prints it in hex
                    // as the source pixel.
                    uint32_t first = 0;
                    const Bitmap32 expected = referenceBrightnessContrast(*src, brightness, contrast, opaque);
                    ASSERT_EQ(countDifferences(dst, expected, &first, src), 0u)
                        << "brightness " << brightness << " contrast " << contrast << " opaque " << opaque
                        << " first differing input 0x" << std::hex << first;
                }
            }
}

TEST(AdjustBrightnessContrast, AlphaIsOpaqueOnRequestExceptForTheCopy)
{
    const Bitmap32 src = randomBitmap(64, 8, 3);
    struct Case {
        int brightness, contrast;
        bool opaque;
        bool alphaIs255;
    };
    // Alpha becomes 255 only when opaque is set and the call is not the (0, 0) copy; contrast
    // alone, as in (0, -5), still counts as an adjustment.
    for (const Case c : {Case{10, 0, true, true}, {10, 0, false, false}, {0, -5, true, true}, {0, 0, true, false}}) {
        Bitmap32 dst;
        AdjustBrightnessContrast(&src, &dst, c.brightness, c.contrast, c.opaque);
        for (size_t i = 0; i < src.pixelCount(); ++i)
            ASSERT_EQ(alphaOf(dst.bits()[i]), c.alphaIs255 ? 255 : alphaOf(src.bits()[i])) << i;
    }
}

// ---- Shared behaviour of the colour operations ------------------------------------------

using ColourOperation = void (*)(const Bitmap32*, Bitmap32*);

// Fixed-parameter wrappers give four operations, two of them the all-zero copy, one signature, so
// the shared test can loop over them.
void brightnessContrastOp(const Bitmap32* s, Bitmap32* d)
{
    AdjustBrightnessContrast(s, d, 40, -70, true);
}
void brightnessContrastCopyOp(const Bitmap32* s, Bitmap32* d)
{
    AdjustBrightnessContrast(s, d, 0, 0, true);
}
void hueSaturationOp(const Bitmap32* s, Bitmap32* d)
{
    AdjustHueSaturation(s, d, -33, 120, -10);
}
void hueSaturationCopyOp(const Bitmap32* s, Bitmap32* d)
{
    AdjustHueSaturation(s, d, 0, 0, 0);
}

TEST(ColourOperations, InPlaceEqualsSeparateDestinationAndEmptySourceLeavesDestination)
{
    for (ColourOperation op : {brightnessContrastOp, brightnessContrastCopyOp, hueSaturationOp, hueSaturationCopyOp}) {
        const Bitmap32 src = randomBitmap(613, 431, 11);
        // A 5x5 destination filled with zero shows that the result is resized to the source and
        // fully overwritten.
        Bitmap32 separate(5, 5); // a destination of another size takes the source's size
        separate.fill(0);
        op(&src, &separate);
        Bitmap32 inPlace = src;
        // Source and destination are the same bitmap here, and the result must equal the run into
        // a separate destination.
        op(&inPlace, &inPlace);
        EXPECT_TRUE(inPlace == separate);

        // Absent or empty source, absent destination: nothing is touched, nothing crashes.
        Bitmap32 untouched(3, 2);
        untouched.fill(0x12345678u);
        const Bitmap32 before = untouched;
        const Bitmap32 empty;
        // 4x0 has a width but no height, and it must still be treated as an empty source.
        const Bitmap32 zeroHigh(4, 0);
        op(&empty, &untouched);
        op(&zeroHigh, &untouched);
        op(nullptr, &untouched);
        // A null destination with a valid source must return without crashing; untouched is not
        // involved in this call.
        op(&src, nullptr);
        EXPECT_TRUE(untouched == before);
    }
}

// ---- Hue, saturation and lightness ------------------------------------------------------

TEST(AdjustHueSaturation, HandWorkedPixels)
{
    struct Case {
        Rgb in;
        int hue, saturation, lightness;
        Rgb out;
    };
    // Pure red comes back as 254 even with no hue change, so the expected values carry that
    // round-trip loss. Hue arguments outside -180..180 clamp, and shifted hues wrap around the
    // colour circle.
    const Case cases[] = {
        {{255, 0, 0}, 0, 0, 1, {254, 0, 0}}, // the HSL round trip is not lossless
        {{255, 0, 0}, 120, 0, 0, {0, 254, 0}},
        {{255, 0, 0}, 180, 0, 0, {0, 254, 254}},
        {{255, 0, 0}, 500, 0, 0, {0, 254, 254}}, // hue clamps to 180
        {{200, 100, 50}, 0, -255, 0, {125, 125, 125}},
        {{200, 100, 50}, 0, 255, 0, {250, 83, 0}},
        {{200, 100, 50}, 0, 1000, 0, {250, 83, 0}}, // saturation clamps to 255
        {{200, 100, 50}, 0, 1, 0, {204, 98, 46}},   // the curve jumps at 0
        {{128, 128, 128}, 90, 255, 0, {128, 128, 128}},
        {{255, 255, 255}, 0, 0, -255, {1, 1, 1}},
        {{0, 0, 0}, 0, 0, 255, {254, 254, 254}},
        {{255, 0, 0}, -180, 0, 0, {0, 254, 254}}, // hue wraps below 0
        {{0, 0, 255}, 180, 0, 0, {254, 254, 0}},  // and above 359
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameRgb(adjustOnePixelHsl(makeColor(uint8_t(c.in.r), uint8_t(c.in.g), uint8_t(c.in.b)), c.hue,
                                              c.saturation, c.lightness),
                            c.out))
            << "(" << c.in.r << ", " << c.in.g << ", " << c.in.b << ") hue " << c.hue << " saturation "
            << c.saturation << " lightness " << c.lightness;
}

TEST(AdjustHueSaturation, AllZeroIsAnExactCopyAndAlphaIsKept)
{
    // With all three parameters zero the result equals the source exactly, alpha included; with
    // other parameters only the alpha is checked to be kept.
    const Bitmap32 src = randomBitmap(97, 13, 5);
    Bitmap32 dst;
    AdjustHueSaturation(&src, &dst, 0, 0, 0);
    EXPECT_TRUE(dst == src);
    AdjustHueSaturation(&src, &dst, 45, -20, 7);
    for (size_t i = 0; i < src.pixelCount(); ++i)
        ASSERT_EQ(alphaOf(dst.bits()[i]), alphaOf(src.bits()[i]));
}

TEST(AdjustHueSaturation, SaturationCurve)
{
    struct Case {
        int in, out;
    };
    // SaturationCurve leaves zero and negative values unchanged (-255 stays -255) and maps
    // positive values upward steeply, from 1 to 15 and from 255 to 2923. That is why saturation 1
    // already moves (200, 100, 50) to (204, 98, 46).
    for (const Case c : {Case{-255, -255}, {-1, -1}, {0, 0}, {1, 15}, {10, 18}, {25, 24}, {50, 41}, {100, 116},
                         {127, 204}, {200, 931}, {255, 2923}})
        EXPECT_EQ(SaturationCurve(c.in), c.out) << c.in;
}

struct HslParams {
    int hue, saturation, lightness;
};

TEST(AdjustHueSaturation, MatchesReferenceOnEdgeAndRandomColours)
{
    const Bitmap32 edges = edgeColourBitmap();
    const Bitmap32 random = randomBitmap(67, 41, 9);
    // The lists bracket the clamp limits and sit around multiples of 60 for hue: 13 × 12 × 9
    // combinations, each run on two bitmaps.
    const int hues[] = {-500, -180, -179, -61, -1, 0, 1, 59, 60, 119, 179, 180, 500};
    const int saturations[] = {-1000, -255, -254, -100, -1, 0, 1, 25, 127, 200, 255, 1000};
    const int lightnesses[] = {-300, -255, -128, -1, 0, 1, 64, 255, 300};
    for (int h : hues)
        for (int s : saturations)
            for (int l : lightnesses)
                for (const Bitmap32* src : {&edges, &random}) {
                    Bitmap32 dst;
                    AdjustHueSaturation(src, &dst, h, s, l);
                    uint32_t first = 0;
                    ASSERT_EQ(countDifferences(dst, referenceHueSaturation(*src, h, s, l), &first, src), 0u)
                        << "hue " << h << " saturation " << s << " lightness " << l << " first differing input 0x"
                        << std::hex << first;
                }
}

TEST(ColourOperations, LargeBitmapsSplitAcrossThreadsMatchTheReference)
{
    const Bitmap32 src = randomBitmap(1201, 977, 13); // odd sizes: chunks do not end on rows
    // HslParams is reused for both operations: hue and saturation also serve as brightness and
    // contrast, and a negative lightness selects opaque.
    for (const HslParams p : {HslParams{-45, 80, 0}, {170, -200, -30}}) {
        Bitmap32 bc, hsl;
        AdjustBrightnessContrast(&src, &bc, p.hue, p.saturation, p.lightness < 0);
        EXPECT_EQ(countDifferences(bc, referenceBrightnessContrast(src, p.hue, p.saturation, p.lightness < 0)), 0u);
        AdjustHueSaturation(&src, &hsl, p.hue, p.saturation, p.lightness);
        EXPECT_EQ(countDifferences(hsl, referenceHueSaturation(src, p.hue, p.saturation, p.lightness)), 0u);
    }
}

TEST(ColourOperations, OnePassEqualsBrightnessContrastThenHueSaturation)
{
    struct Case {
        int brightness, contrast;
        bool opaque;
        int hue, saturation, lightness;
    };
    // Cases where one half or both halves are the identity check that the combined pass also
    // matches the two separate calls when a step does nothing.
    const Case cases[] = {
        {20, 45, true, 30, 102, 0},  {-100, -150, false, -180, -255, 0}, {100, 150, true, 180, 255, -40},
        {0, 0, true, 30, 102, 0},    {20, 45, true, 0, 0, 0},             {0, 0, true, 0, 0, 0},
        {7, 0, false, 0, 0, 77},
    };
    const Bitmap32 random = randomBitmap(1031, 379, 21); // several threads, blocks and a ragged tail
    for (const Case& c : cases) {
        Bitmap32 expected;
        AdjustBrightnessContrast(&random, &expected, c.brightness, c.contrast, c.opaque);
        AdjustHueSaturationInPlace(&expected, c.hue, c.saturation, c.lightness);
        Bitmap32 separate;
        AdjustBrightnessContrastHueSaturation(&random, &separate, c.brightness, c.contrast, c.opaque, c.hue,
                                              c.saturation, c.lightness);
        Bitmap32 inPlace = random;
        AdjustBrightnessContrastHueSaturation(&inPlace, &inPlace, c.brightness, c.contrast, c.opaque, c.hue,
                                              c.saturation, c.lightness);
        EXPECT_TRUE(separate == expected) << c.brightness << " " << c.contrast << " " << c.hue << " " << c.saturation;
        EXPECT_TRUE(inPlace == expected) << c.brightness << " " << c.contrast << " " << c.hue << " " << c.saturation;
    }
    // With no source the destination still gets the hue step, as the two calls would do.
    Bitmap32 expected = random, dst = random;
    AdjustHueSaturationInPlace(&expected, 40, 0, 0);
    // With no source the brightness/contrast half does nothing, yet hue 40 is still applied to dst
    // in place.
    AdjustBrightnessContrastHueSaturation(nullptr, &dst, 10, 10, true, 40, 0, 0);
    EXPECT_TRUE(dst == expected);
}

TEST(AdjustBrightnessContrast, ScalarAndDispatchedKernelsAgree)
{
    // Random pixels of 16-pixel blocks plus a ragged tail, all byte values in every channel.
    const Bitmap32 src = randomBitmap(509, 7, 17);
    for (int brightness : {-255, -37, 0, 64})
        for (int contrast : {-255, -1, 0, 150})
            for (bool opaque : {false, true}) {
                Bitmap32 expected;
                AdjustBrightnessContrast(&src, &expected, brightness, contrast, opaque);
                // The kernel parameters are built by hand. Each channel table holds the adjusted
                // value already shifted into that channel's byte, read from single-pixel runs of
                // the public function on a red input, so red, green and blue share one curve.
                kernels::BrightnessContrastParams k;
                // The two masks choose between keeping the source alpha (AND keeps kAlphaMask, OR
                // adds nothing) and forcing it to kAlphaMask.
                k.alphaAnd = opaque ? 0u : kAlphaMask;
                k.alphaOr = opaque ? kAlphaMask : 0u;
                for (int i = 0; i < 256; ++i) {
                    const auto v = uint32_t(redOf(adjustOnePixelBc(makeColor(uint8_t(i), 0, 0), brightness, contrast)));
                    k.blue[size_t(i)] = v;
                    k.green[size_t(i)] = v << 8;
                    k.red[size_t(i)] = v << 16;
                }
                Bitmap32 scalar(src.width(), src.height()), dispatched(src.width(), src.height());
                kernels::brightnessContrastScalar(src.bits(), scalar.bits(), src.pixelCount(), k);
                kernels::brightnessContrast(src.bits(), dispatched.bits(), src.pixelCount(), k);
                if (brightness != 0 || contrast != 0) { // (0, 0) copies instead of applying the table
                    EXPECT_TRUE(scalar == expected) << brightness << " " << contrast << " " << opaque;
                }
                // Dispatched and scalar are compared in every case, including (0, 0), where the
                // table built above maps each value to itself.
                EXPECT_TRUE(dispatched == scalar) << brightness << " " << contrast << " " << opaque;
            }
    // Without the vector path the dispatched kernel is the scalar one, and the comparison proves nothing.
    if (!kernels::brightnessContrastUsesAvx512())
        GTEST_SKIP() << "this processor has no AVX-512 VBMI; only the scalar kernel was checked";
}

TEST(AdjustHueSaturation, EveryColourMatchesTheReferenceOnEachKernelPath)
{
    const Bitmap32 all = allColoursBitmap();
    for (const HslParams p : {HslParams{37, 200, -20}, {1, 1, 0}}) { // lightness table on and off
        const Bitmap32 expected = referenceHueSaturation(all, p.hue, p.saturation, p.lightness);
        const ReferenceHsl hsl(p.hue, p.saturation, p.lightness);
        kernels::HueSaturationParams k;
        // Hue, saturation and the lightness table come from ReferenceHsl, so the kernels run on
        // exactly the values the reference uses.
        k.hue = hsl.hue;
        k.saturation = hsl.saturation;
        for (int i = 0; i < 256; ++i) {
            k.lightness[size_t(i)] = hsl.table[i];
            // identityLightness stays true only if every entry maps i to itself, which lets the
            // second parameter set exercise the path without the table.
            k.identityLightness = k.identityLightness && hsl.table[i] == i;
        }
        Bitmap32 scalar(all.width(), all.height());
        kernels::hueSaturationScalar(all.bits(), scalar.bits(), all.pixelCount(), k);
        Bitmap32 dispatched(all.width(), all.height()); // AVX2 where the processor has it
        kernels::hueSaturation(all.bits(), dispatched.bits(), all.pixelCount(), k);
        Bitmap32 whole = all;
        AdjustHueSaturationInPlace(&whole, p.hue, p.saturation, p.lightness);
        // Each of the three results is compared against the reference over all 16.7 million
        // colours.
        for (const Bitmap32* result : {&scalar, &dispatched, &whole}) {
            uint32_t first = 0;
            EXPECT_EQ(countDifferences(*result, expected, &first, &all), 0u)
                << (result == &scalar ? "scalar" : result == &dispatched ? "dispatched" : "whole") << " hue " << p.hue
                << " saturation " << p.saturation << " lightness " << p.lightness << " first differing input 0x"
                << std::hex << first;
        }
    }
    if (!kernels::hueSaturationUsesAvx2())
        GTEST_SKIP() << "this processor has no AVX2; only the scalar kernel was checked against the reference";
}

TEST(AdjustHueSaturation, ReciprocalDivisionIsExactOverItsWholeDomain)
{
    // Dividends reach 255 * 255 (saturation) and 60 * 255 (hue); divisors 1..256.
    for (uint32_t d = 1; d <= 256; ++d)
        for (uint32_t n = 0; n <= 65535; ++n)
            if (kernels::divideSmall(n, d) != n / d)
                FAIL() << n << " / " << d << " gave " << kernels::divideSmall(n, d);
    // divide255 is checked over the same 16-bit range of dividends.
    for (uint32_t n = 0; n <= 65535; ++n)
        if (kernels::divide255(n) != n / 255)
            FAIL() << n << " / 255 gave " << kernels::divide255(n);
}

// The vector kernel divides through one correctly rounded float division and truncates. Check
// that this is exact over each division's whole domain (the processor's float division is the
// same operation in scalar and vector form).
int32_t floatDivide(int32_t n, int32_t d)
{
    volatile float quotient = float(n) / float(d); // volatile: one rounding to float, as in the kernel
    // The conversion to int truncates toward zero, as C++ integer division does for negative
    // dividends, so n / d is the right comparison even in the negative shaped-saturation domain.
    return int32_t(quotient);
}

TEST(AdjustHueSaturation, FloatDivisionTruncatesExactlyOverTheKernelDomains)
{
    struct Domain {
        const char* what;
        int32_t lowDividend, highDividend, lowDivisor, highDivisor;
    };
    // 65025 = 255 × 255 and 15300 = 60 × 255. The shaped-saturation domain spans -255 × 255 up to
    // 255 × 2923, the largest SaturationCurve output shown above.
    const Domain domains[] = {
        {"saturation 255 * delta / den", 0, 65025, 1, 256},
        {"hue 60 * |num| / delta", 0, 15300, 1, 255},
        {"shaped saturation S * sat / 255", -255 * 255, 255 * 2923, 255, 255},
        {"ramp / 15300", 0, 60 * 65280, 15300, 15300},
    };
    // Each domain is checked exhaustively; the ramp alone covers 60 × 65280 = 3,916,800 dividends
    // for its single divisor.
    for (const Domain& domain : domains)
        for (int32_t d = domain.lowDivisor; d <= domain.highDivisor; ++d)
            for (int32_t n = domain.lowDividend; n <= domain.highDividend; ++n)
                if (floatDivide(n, d) != n / d)
                    FAIL() << domain.what << ": " << n << " / " << d << " gave " << floatDivide(n, d);
}

} // namespace
