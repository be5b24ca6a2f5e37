// Brightness/contrast followed by hue/saturation on a 24-megapixel bitmap, measured as a ratio
// to copying that bitmap in the same run. The plain one-thread reference implementation of
// the same rules is measured too, as the unoptimised baseline.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "RatioReporter.h"
#include "ReferenceAdjustments.h"
#include "imaging/Bitmap32.h"
#include "imaging/ImageAdjustments.h"

namespace {

using namespace dravik::imaging;

// 6000 x 4000 is 24 000 000 pixels; the size also goes into the reporter's title, so both stay in
// step.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Editor-like settings: brightness 20, contrast 30 (45 after mapping), saturation 40 (102),
// hue 30, lightness 0.
constexpr int kBrightness = 20, kContrast = 45, kHue = 30, kSaturation = 102;

// A photograph-like source: smooth gradients with noise, so colours vary from pixel to pixel
// and the branch predictor gets no free ride.
const Bitmap32& sourceBitmap()
{
    // A function-local static, built on the first call and shared by every benchmark, so
    // generating it is never timed; the fixed seed 1 gives the same pixels in every run.
    static const Bitmap32 bitmap = [] {
        Bitmap32 b(kWidth, kHeight);
        std::mt19937 rng(1);
        for (int y = 0; y < kHeight; ++y) {
            uint32_t* row = b.scanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t noise = rng();
                // Each channel is a position gradient plus some low bits of the noise word,
                // wrapped into 0..255 by the mask: at x = 3000, 3000 * 255 / 6000 is 127, plus
                // 0..31 of noise gives 127..158.
                const int r = (x * 255 / kWidth + int(noise & 31)) & 255;
                const int g = (y * 255 / kHeight + int((noise >> 8) & 31)) & 255;
                // Blue takes six bits of noise (0..63), twice the spread of red and green.
                const int bl = ((x + y) * 255 / (kWidth + kHeight) + int((noise >> 16) & 63)) & 255;
                row[x] = makeColor(uint8_t(r), uint8_t(g), uint8_t(bl));
            }
        }
        return b;
    }();
    return bitmap;
}

void BM_Copy(benchmark::State& state)
{
    const Bitmap32& src = sourceBitmap();
    // The destination is made before the loop so that its allocation falls outside the timed part.
    Bitmap32 dst(kWidth, kHeight);
    for (auto _ : state) {
        dst = src;
        // DoNotOptimize and ClobberMemory keep the compiler from dropping the copy as unused.
        benchmark::DoNotOptimize(dst.bits());
        benchmark::ClobberMemory();
    }
}

void BM_BrightnessContrastThenHueSaturation(benchmark::State& state)
{
    const Bitmap32& src = sourceBitmap();
    Bitmap32 view(kWidth, kHeight);
    for (auto _ : state) {
        // Two passes: the first writes view from src, the second reworks view in place.
        AdjustBrightnessContrast(&src, &view, kBrightness, kContrast, true);
        AdjustHueSaturationInPlace(&view, kHue, kSaturation, 0);
        benchmark::DoNotOptimize(view.bits());
        benchmark::ClobberMemory();
    }
}

void BM_OnePassBrightnessContrastHueSaturation(benchmark::State& state)
{
    const Bitmap32& src = sourceBitmap();
    Bitmap32 view(kWidth, kHeight);
    for (auto _ : state) {
        // All the same settings in a single call, to set against the two-pass version above.
        AdjustBrightnessContrastHueSaturation(&src, &view, kBrightness, kContrast, true, kHue, kSaturation, 0);
        benchmark::DoNotOptimize(view.bits());
        benchmark::ClobberMemory();
    }
}

void BM_BrightnessContrast(benchmark::State& state)
{
    const Bitmap32& src = sourceBitmap();
    Bitmap32 view(kWidth, kHeight);
    for (auto _ : state) {
        AdjustBrightnessContrast(&src, &view, kBrightness, kContrast, true);
        benchmark::DoNotOptimize(view.bits());
        benchmark::ClobberMemory();
    }
}

void BM_HueSaturation(benchmark::State& state)
{
    const Bitmap32& src = sourceBitmap();
    Bitmap32 view(kWidth, kHeight);
    for (auto _ : state) {
        AdjustHueSaturation(&src, &view, kHue, kSaturation, 0);
        benchmark::DoNotOptimize(view.bits());
        benchmark::ClobberMemory();
    }
}

void BM_ReferenceBrightnessContrastThenHueSaturation(benchmark::State& state)
{
    const Bitmap32& src = sourceBitmap();
    for (auto _ : state) {
        // The reference returns new bitmaps each iteration, so their allocation is part of the
        // baseline's time.
        Bitmap32 view = dravik::test::referenceBrightnessContrast(src, kBrightness, kContrast, true);
        view = dravik::test::referenceHueSaturation(view, kHue, kSaturation, 0);
        benchmark::DoNotOptimize(view.bits());
        benchmark::ClobberMemory();
    }
}

// Wall-clock time is what counts (both cores are used); the CPU column is the whole process's.
#define DRAVIK_ADJUSTMENT_BENCHMARK(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0)

// BM_Copy is the run every other benchmark is divided by in the reporter.
DRAVIK_ADJUSTMENT_BENCHMARK(BM_Copy);
DRAVIK_ADJUSTMENT_BENCHMARK(BM_BrightnessContrastThenHueSaturation);
DRAVIK_ADJUSTMENT_BENCHMARK(BM_OnePassBrightnessContrastHueSaturation);
DRAVIK_ADJUSTMENT_BENCHMARK(BM_BrightnessContrast);
DRAVIK_ADJUSTMENT_BENCHMARK(BM_HueSaturation);
DRAVIK_ADJUSTMENT_BENCHMARK(BM_ReferenceBrightnessContrastThenHueSaturation);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The reporter gets the copy benchmark's name as the denominator for the ratios it prints.
    dravik::bench::RatioReporter reporter(
        "Ratios to copying the " + std::to_string(kWidth) + " x " + std::to_string(kHeight)
            + " bitmap (target for brightness/contrast then hue/saturation: at most 10 in wall-clock time)",
        std::string("BM_Copy"));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
