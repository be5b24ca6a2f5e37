// Development of each real sample through TPyLibraw, as a ratio to LibRaw's own C sequence
// (what dcraw_emu runs: open, unpack, process, make the 8-bit image) on the same file with the
// same parameters, in the same process. Full and half size. Target: at most 1.05.
//
// bench/develop_vs_dcraw_emu.sh runs this program and also times the dravik-cli process against
// the dcraw_emu process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>

#include <libraw/libraw.h>

#include <QFileInfo>

#include "TestSamples.h"
#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"

namespace {

using dravik::imaging::Bitmap32;
using dravik::raw::TPyLibraw;

// Ours: what "dravik-cli develop [--half] --wb camera" does before writing.
bool developDravik(const QString& file, bool half)
{
    TPyLibraw decoder;
    decoder.RAWParameters()->HalfSize = half;
    Bitmap32 image;
    if (!decoder.OpenRAWFile(file, false))
        return false;
    decoder.RAWParameters()->WhiteBalance = dravik::raw::wbFromCamera;
    decoder.RAWParameters()->WhiteBalanceManualMul = {};
    const bool ok = decoder.UpdateProcessedImage(&image, 0, 0);
    benchmark::DoNotOptimize(image.bits());
    return ok;
}

// LibRaw alone, as "dcraw_emu [-h] -w -r 2 1 2 1 -g 2.222 4.5" runs it (minus the file write).
bool developLibRaw(const std::string& path, bool half)
{
    struct Close {
        void operator()(libraw_data_t* d) const { libraw_close(d); }
    };
    struct Clear {
        void operator()(libraw_processed_image_t* i) const { libraw_dcraw_clear_mem(i); }
    };
    std::unique_ptr<libraw_data_t, Close> raw(libraw_init(0));
    if (!raw)
        return false;
    libraw_output_params_t& p = raw->params;
    p.half_size = half ? 1 : 0;
    p.use_camera_wb = 1;
    p.user_mul[0] = 2;
    p.user_mul[1] = 1;
    p.user_mul[2] = 2;
    p.user_mul[3] = 1;
    p.gamm[0] = 1 / 2.222;
    p.gamm[1] = 4.5;
    if (libraw_open_file(raw.get(), path.c_str()) != LIBRAW_SUCCESS || libraw_unpack(raw.get()) != LIBRAW_SUCCESS ||
        libraw_dcraw_process(raw.get()) != LIBRAW_SUCCESS)
        return false;
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, Clear> image(libraw_dcraw_make_mem_image(raw.get(), &error));
    benchmark::DoNotOptimize(image.get());
    return bool(image);
}

struct Times {
    double real = 1e30; // seconds of wall-clock time
    double cpu = 1e30;  // seconds of processor time of the whole process (all of LibRaw's threads)
    void keepFaster(const Times& t)
    {
        real = std::min(real, t.real);
        cpu = std::min(cpu, t.cpu);
    }
};

double processCpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

template <class F> Times timesOf(F&& f, bool& ok)
{
    const double cpu0 = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    ok = f();
    Times t;
    t.real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = processCpuSeconds() - cpu0;
    return t;
}

// Each iteration develops the file once our way and once LibRaw's way, in alternating order, and
// the fastest time of each is kept: on a busy machine the minimum is the stable figure. Both the
// wall-clock ratio and the processor-time ratio are reported; on a loaded machine the latter is
// the steadier one.
void BM_DevelopVsLibRaw(benchmark::State& state, const std::string& path, bool half)
{
    const QString file = QString::fromStdString(path);
    Times ours, ref;
    bool odd = false;
    for (auto _ : state) {
        bool okOurs = true, okRef = true;
        Times tOurs, tRef;
        if (odd) {
            tRef = timesOf([&] { return developLibRaw(path, half); }, okRef);
            tOurs = timesOf([&] { return developDravik(file, half); }, okOurs);
        } else {
            tOurs = timesOf([&] { return developDravik(file, half); }, okOurs);
            tRef = timesOf([&] { return developLibRaw(path, half); }, okRef);
        }
        odd = !odd;
        if (!okOurs || !okRef) {
            state.SkipWithError("development failed");
            return;
        }
        ours.keepFaster(tOurs);
        ref.keepFaster(tRef);
    }
    state.counters["dravik_ms"] = ours.real * 1000;
    state.counters["libraw_ms"] = ref.real * 1000;
    state.counters["ratio"] = ours.real / ref.real;
    state.counters["cpu_ratio"] = ours.cpu / ref.cpu;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const QStringList samples = dravik::test::allSamples();
    if (samples.isEmpty())
        std::fprintf(stderr, "no samples in %s (set DRAVIK_SAMPLES_DIR)\n", qPrintable(dravik::test::samplesDir()));
    for (const QString& sample : samples) {
        const std::string path = sample.toStdString();
        const std::string name = QFileInfo(sample).fileName().toStdString();
        for (const bool half : {false, true})
            benchmark::RegisterBenchmark((name + (half ? "/half" : "/full")).c_str(), BM_DevelopVsLibRaw, path, half)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(2.0);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
