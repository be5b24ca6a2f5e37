#include "output/JpegQualitySearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/ThreadBudget.h"

namespace dravik::output {

namespace {

constexpr int kRungs = (kLadderTop - kLadderBottom) / kLadderStep + 1;

int qualityOfRung(int rung) { return kLadderTop - rung * kLadderStep; }

} // namespace

int defaultSearchThreads()
{
    return std::clamp(int(imaging::PixelLoopThreads()), 1, kRungs);
}

JpegSearchResult searchJpegQuality(const Image24& image, int smoothing, const Bytes& exifApp1, int64_t limitBytes,
                                   int threads)
{
    JpegSearchResult result;
    if (image.isEmpty())
        return result;

    std::array<int64_t, kRungs> sizes;
    sizes.fill(-1);
    std::array<std::atomic<bool>, kRungs> cancel{};
    std::atomic<int> nextRung{0};
    std::mutex mutex;        // guards sizes, bestRung, bestJpeg, failure
    int bestRung = kRungs;   // lowest rung index found to fit so far
    Bytes bestJpeg;
    std::exception_ptr failure;

    auto work = [&] {
        for (;;) {
            const int rung = nextRung.fetch_add(1);
            if (rung >= kRungs)
                return;
            {
                std::lock_guard lock(mutex);
                if (rung > bestRung || failure)
                    return; // a better rung already fits: nothing below it matters
            }
            Bytes jpeg;
            JpegStop stop;
            stop.cancel = &cancel[size_t(rung)];
            // A rung whose output already passed the limit cannot fit: stop it there. Quality 10
            // always runs to the end, since a failed search reports its size.
            if (rung < kRungs - 1)
                stop.sizeCap = limitBytes;
            try {
                jpeg = encodeJpeg(image, qualityOfRung(rung), smoothing, exifApp1, stop);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                return;
            }
            if (stop.stoppedOverCap) {
                std::lock_guard lock(mutex);
                sizes[size_t(rung)] = limitBytes + 1; // larger than the limit; the exact size is not needed
                continue;
            }
            if (jpeg.empty())
                continue; // cancelled: a better rung fits
            std::lock_guard lock(mutex);
            sizes[size_t(rung)] = int64_t(jpeg.size());
            if (int64_t(jpeg.size()) <= limitBytes && rung < bestRung) {
                bestRung = rung;
                bestJpeg = std::move(jpeg);
                for (int r = rung + 1; r < kRungs; ++r)
                    cancel[size_t(r)].store(true, std::memory_order_relaxed);
            }
        }
    };

    const int n = std::clamp(threads, 1, kRungs);
    std::vector<std::thread> pool;
    pool.reserve(size_t(n - 1));
    try {
        for (int i = 1; i < n; ++i)
            pool.emplace_back(work);
    } catch (...) {
        // Could not start more threads: the ones running and this one still finish the search.
    }
    work();
    for (auto& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);

    // Every rung above bestRung was measured (rungs are taken in order and only rungs below
    // a fitting one are skipped), so bestRung is the first fit of the top-down loop.
    if (bestRung < kRungs) {
        result.quality = qualityOfRung(bestRung);
        result.lastSize = sizes[size_t(bestRung)];
        result.jpeg = std::move(bestJpeg);
    } else {
        result.lastSize = sizes[kRungs - 1];
    }
    return result;
}

} // namespace dravik::output
