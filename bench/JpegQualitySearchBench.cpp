// Size-limit JPEG quality search on a 24-megapixel photograph-like image, as a ratio to one
// plain JPEG encoding at quality 90 in the same process.
//   bin/JpegQualitySearchBench            (Google Benchmark table, then the ratios)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "output/ImageCodecs.h"
#include "output/JpegQualitySearch.h"
#include "output/TSaveImgManager.h"
#include "raw/TPyLibraw.h"
#include "TestSamples.h"

using namespace dravik::output;

namespace {

// A real photograph: IMG_5952.CR2 developed and enlarged to 6000 x 4000 (24 megapixels).
// Without the sample, a synthetic picture with shading, edges, texture and noise.
Image24 developedSample()
{
    const QString path = dravik::test::samplePath(QStringLiteral("IMG_5952.CR2"));
    // An empty path means the sample is absent; the empty Image24 returned here, like the one
    // after a failed open or development, makes photoLike build the synthetic picture instead.
    if (path.isEmpty())
        return {};
    dravik::raw::TPyLibraw decoder;
    dravik::imaging::Bitmap32 bmp;
    // Developed at the decoder's full size with the file's own settings, since HalfSize is never
    // set here.
    if (!decoder.OpenRAWFile(path, false) || !decoder.UpdateProcessedImage(&bmp, 0, 0))
        return {};
    TSaveImgManager m;
    m.AssignBitmap32(bmp, nullptr);
    // Resampled to a fixed 6000 x 4000 so the sample and the synthetic picture give the encoder
    // the same 24 million pixels.
    m.Resample(6000, 4000, ResampleFilter::Bicubic);
    m.ToBitmap32(&bmp);
    Image24 im;
    im.resize(bmp.width(), bmp.height());
    // Repacks every 32-bit pixel into three bytes, red, green and blue in that order, as the
    // Image24 row layout expects.
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const uint32_t c = bmp.pixel(x, y);
            im.row(y)[3 * x] = dravik::imaging::redOf(c);
            im.row(y)[3 * x + 1] = dravik::imaging::greenOf(c);
            im.row(y)[3 * x + 2] = dravik::imaging::blueOf(c);
        }
    return im;
}

const Image24& photoLike()
{
    // A function-local static, so the image is built once on first use and then shared by both
    // benchmarks and by main.
    static const Image24 img = [] {
        Image24 real = developedSample();
        if (!real.isEmpty()) {
            std::printf("image: IMG_5952.CR2 developed, enlarged to 6000x4000\n");
            return real;
        }
        std::printf("image: synthetic 6000x4000 (sample IMG_5952.CR2 not found)\n");
        Image24 im;
        im.resize(6000, 4000);
        uint32_t s = 12345;
        for (int y = 0; y < im.height; ++y) {
            uint8_t* row = im.row(y);
            for (int x = 0; x < im.width; ++x) {
                // A linear congruential step from a fixed seed, so every run draws the same noise
                // sequence.
                s = s * 1664525u + 1013904223u;
                // The top bits masked to 0..7, then shifted down by 4, give noise from -4 to 3.
                const int noise = int((s >> 27) & 7) - 4;
                const double fx = x / 6000.0, fy = y / 4000.0;
                // Sky runs from about 120 at the top to 220 at the bottom, with a wave of plus or
                // minus 20 across the width.
                const int sky = int(120 + 100 * fy + 20 * std::sin(fx * 9));
                // A repeating diagonal pattern: (x/3 + y/5) % 7 gives 0..6, times 6 gives 0..36.
                const int texture = ((x / 3 + y / 5) % 7) * 6;
                const bool hill = fy > 0.55 + 0.1 * std::sin(fx * 13);
                int r = hill ? 60 + texture : sky;
                int g = hill ? 110 + texture : sky + 10;
                int b = hill ? 40 + texture / 2 : 230 - int(60 * fy);
                // Clamped because sky values plus noise can leave 0..255.
                row[3 * x + 0] = uint8_t(std::clamp(r + noise, 0, 255));
                row[3 * x + 1] = uint8_t(std::clamp(g + noise, 0, 255));
                row[3 * x + 2] = uint8_t(std::clamp(b + noise, 0, 255));
            }
        }
        return im;
    }();
    return img;
}

int64_t sizeAt(int quality) { return int64_t(encodeJpeg(photoLike(), quality, 0).size()); }

void BM_EncodeQuality90(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeJpeg(photoLike(), 90, 0));
}
BENCHMARK(BM_EncodeQuality90)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchLandingOn50(benchmark::State& state)
{
    // The limit is the exact size of the quality-50 encoding, so the search should return 50;
    // state.range(0) is the thread count, 1 or 2.
    const int64_t limit = sizeAt(50);
    for (auto _ : state) {
        const JpegSearchResult r = searchJpegQuality(photoLike(), 0, {}, limit, int(state.range(0)));
        if (r.quality != 50)
            state.SkipWithError("the search did not land on 50");
    }
}
BENCHMARK(BM_SearchLandingOn50)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Returns the fastest of the repeats, so one slow run under other load does not raise the figure.
template <class F>
double seconds(F&& f, int repeats)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int64_t limit = sizeAt(50);
    std::printf("JPEG sizes (KB):");
    // Sizes from quality 100 down to 10 in steps of 10, as whole kilobytes.
    for (int q = 100; q >= 10; q -= 10)
        std::printf(" q%d=%lld", q, (long long)(sizeAt(q) / 1024));
    std::printf("\n");
    const double encode = seconds([] { encodeJpeg(photoLike(), 90, 0); }, 3);
    std::printf("\nquality-90 encode of 6000x4000: %.3f s\n", encode);
    for (int threads : {1, 2}) {
        // The printed target of 3 is informational only; nothing here checks it or changes the
        // exit code.
        const double search = seconds([&] { searchJpegQuality(photoLike(), 0, {}, limit, threads); }, 3);
        std::printf("search landing on 50, %d thread(s): %.3f s = %.2f x one encode (target <= 3 with 2 threads)\n",
                    threads, search, search / encode);
    }
    benchmark::Shutdown();
    return 0;
}
