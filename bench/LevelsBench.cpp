// Levels on a 24-megapixel image, as ratios to copying that image in the same process.
//   copy            Bitmap32 assignment of 6000 x 4000 pixels (the reference)
//   ApplyLevels     building three tables and mapping in place (editor pipeline and batch)
//   panel path      copy into the tool, histogram of the copy, map into a second bitmap
//   histogram       counting the four channels
// The per-pixel passes split into row bands over the available cores.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <thread>

#include "RatioReporter.h"
#include "imaging/Bitmap32.h"
#include "imaging/LevelsApply.h"
#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"

using namespace dravik::imaging;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const Bitmap32& sourceImage()
{
    static const Bitmap32 image = [] {
        Bitmap32 b(kWidth, kHeight);
        std::mt19937 gen(42);
        for (size_t i = 0; i < b.pixelCount(); ++i)
            b.bits()[i] = uint32_t(gen()) | kAlphaMask;
        return b;
    }();
    return image;
}

TLevelsParams someLevels()
{
    TLevelsParams p;
    p.f_gamma[0] = 1.4;
    p.f_low_input[1] = 12;
    p.f_high_input[3] = 230;
    p.f_low_output[2] = 20;
    return p;
}

void BM_Copy(benchmark::State& state)
{
    const Bitmap32& src = sourceImage();
    Bitmap32 dest(kWidth, kHeight);
    for (auto _ : state) {
        dest = src;
        benchmark::DoNotOptimize(dest.bits());
    }
}

void BM_ApplyLevels(benchmark::State& state)
{
    Bitmap32 bmp = sourceImage();
    const TLevelsParams p = someLevels();
    for (auto _ : state) {
        ApplyLevels(bmp, p);
        benchmark::DoNotOptimize(bmp.bits());
    }
}

void BM_PanelPath(benchmark::State& state)
{
    const Bitmap32& working = sourceImage();
    TGimpLevelsTool32 tool(working);
    tool.levels().setParams(someLevels());
    TGimpHistogram32 hist;
    Bitmap32 processed;
    for (auto _ : state) {
        tool.gimp_levels_update_source_bitmap(&working);
        hist.gimp_histogram_calculate(tool.sourceBitmap());
        tool.gimp_levels_tool_map(processed);
        benchmark::DoNotOptimize(processed.bits());
    }
}

void BM_Histogram(benchmark::State& state)
{
    const Bitmap32& src = sourceImage();
    TGimpHistogram32 hist;
    for (auto _ : state) {
        hist.gimp_histogram_calculate(src);
        benchmark::DoNotOptimize(&hist);
    }
}

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ApplyLevels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PanelPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    dravik::bench::RatioReporter reporter(std::to_string(std::thread::hardware_concurrency())
                                              + " hardware threads; ratios to copying the " + std::to_string(kWidth)
                                              + " x " + std::to_string(kHeight) + " bitmap:",
                                          std::string("BM_Copy"));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
