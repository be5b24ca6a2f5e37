#include "SavePreviewWorker.h"

#include <algorithm>
#include <exception>
#include <vector>

#include <QMetaObject>
#include <QPointer>

#include "imaging/ParallelPixels.h"

namespace dravik::app {

imaging::Bitmap32 ReducedForScreen(const imaging::Bitmap32& bitmap, QSize box)
{
    if (bitmap.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return {};
    const int factor = std::min(bitmap.width() / box.width(), bitmap.height() / box.height());
    if (factor < 2)
        return {};
    const int w = (bitmap.width() + factor - 1) / factor;
    const int h = (bitmap.height() + factor - 1) / factor;
    // Four samples spread over each block, a quarter of the block in from its corners (clipped to
    // the picture in the last, partial blocks): the smoothing a view applies when it shrinks the
    // whole picture, at a few reads per pixel of the result instead of a pass over all of it.
    const auto at = [factor](int block, int quarter, int size) {
        return std::min(size - 1, block * factor + (factor * quarter) / 4);
    };
    std::vector<int> xs(size_t(w) * 2);
    for (int ox = 0; ox < w; ++ox) {
        xs[2 * size_t(ox)] = at(ox, 1, bitmap.width());
        xs[2 * size_t(ox) + 1] = at(ox, 3, bitmap.width());
    }
    imaging::Bitmap32 out(w, h);
    imaging::parallelChunks(size_t(h), 64, [&](size_t begin, size_t end) {
        for (int oy = int(begin); oy < int(end); ++oy) {
            const uint32_t* top = bitmap.scanLine(at(oy, 1, bitmap.height()));
            const uint32_t* bottom = bitmap.scanLine(at(oy, 3, bitmap.height()));
            uint32_t* dst = out.scanLine(oy);
            for (int ox = 0; ox < w; ++ox) {
                const uint32_t p[4] = {top[xs[2 * size_t(ox)]], top[xs[2 * size_t(ox) + 1]],
                                       bottom[xs[2 * size_t(ox)]], bottom[xs[2 * size_t(ox) + 1]]};
                unsigned r = 2, g = 2, b = 2; // rounded to nearest
                for (const uint32_t c : p) {
                    r += imaging::redOf(c);
                    g += imaging::greenOf(c);
                    b += imaging::blueOf(c);
                }
                dst[ox] = imaging::makeColor(uint8_t(r / 4), uint8_t(g / 4), uint8_t(b / 4));
            }
        }
    });
    return out;
}

SavePreviewResult RunSavePreviewJob(const SavePreviewJob& job)
{
    SavePreviewResult out;
    out.Writer = std::make_unique<output::TSaveImgManager>();
    output::TSaveImgManager& w = *out.Writer;
    if (!job.Image || job.Image->isEmpty())
        return out;
    try {
        // Shared, not copied: a JPEG is encoded from the bitmap's own pixels.
        w.AssignBitmap32(job.Image, &job.Exif);
        imaging::Bitmap32 optimised;
        output::SaveEncodeOptions options;
        if (job.WantBitmap && job.ReducedFirst)
            options.DecodedCover = job.ScreenBox;
        options.ExactSize = job.ExactSize;
        // The first preview shows the raised limit's encoding: what is shown is what is written.
        options.RaiseMissedLimit = job.FirstTry;
        options.Decoded = job.WantBitmap ? &optimised : nullptr;
        options.MeasureSize = job.WantBitmap; // a save writes the file, which tells its size
        const output::SaveEncodeResult encoded = w.EncodeWithParams(job.Params, options);
        out.Size = encoded.Size;
        out.Quality = encoded.Quality;
        out.RaisedLimitKB = encoded.RaisedLimitKB;
        out.LimitMissed = encoded.LimitMissed;
        out.FullSize = QSize(w.Width(), w.Height());
        // Everything the page shows is made here: it only paints.
        if (job.WantBitmap && !optimised.isEmpty() && optimised.width() < w.Width()) {
            // Decoded reduced for the screen; the whole decoding follows.
            out.Reduced = std::make_shared<const imaging::Bitmap32>(std::move(optimised));
            out.ToDecode = w.ChosenJpeg();
        } else if (job.WantBitmap) {
            if (imaging::Bitmap32 reduced = ReducedForScreen(optimised, job.ScreenBox); !reduced.isEmpty())
                out.Reduced = std::make_shared<const imaging::Bitmap32>(std::move(reduced));
            out.Optimised = std::make_shared<const imaging::Bitmap32>(std::move(optimised));
        }
    } catch (const std::exception& e) {
        out.Error = QString::fromLocal8Bit(e.what());
    }
    return out;
}

SavePreviewWorker::SavePreviewWorker(QObject* uiObject) : FUi(uiObject)
{
    FThread = std::thread([this] { Loop(); });
}

SavePreviewWorker::~SavePreviewWorker()
{
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
        FPending.reset();
        ++FGeneration;
        FSuperseded.store(true, std::memory_order_relaxed);
    }
    FWake.notify_all();
    FThread.join();
}

uint64_t SavePreviewWorker::Post(SavePreviewJob job, Done done, Refined refined)
{
    uint64_t generation;
    {
        std::lock_guard lock(FMutex);
        generation = ++FGeneration;
        FPending.emplace(Work{std::move(job), std::move(done), std::move(refined)});
        FSuperseded.store(true, std::memory_order_relaxed); // a whole decoding under way gives way
        FPendingGeneration = generation;
    }
    FWake.notify_all();
    return generation;
}

void SavePreviewWorker::Cancel()
{
    std::lock_guard lock(FMutex);
    FPending.reset();
    ++FGeneration;
    FSuperseded.store(true, std::memory_order_relaxed);
}

bool SavePreviewWorker::Busy() const
{
    std::lock_guard lock(FMutex);
    return FRunning || FPending.has_value() || FUndelivered > 0;
}

uint64_t SavePreviewWorker::Generation() const
{
    std::lock_guard lock(FMutex);
    return FGeneration;
}

void SavePreviewWorker::deliver(uint64_t generation, bool last, std::function<void()> fn)
{
    QPointer<QObject> ui(FUi);
    QMetaObject::invokeMethod(
        FUi,
        [this, ui, generation, last, fn = std::move(fn)] {
            if (!ui)
                return;
            {
                std::lock_guard lock(FMutex);
                if (last)
                    --FUndelivered;
                if (generation != FGeneration)
                    return; // a newer job or a cancel came meanwhile
            }
            fn();
        },
        Qt::QueuedConnection);
}

void SavePreviewWorker::Loop()
{
    for (;;) {
        Work work;
        uint64_t generation;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FQuit || FPending.has_value(); });
            if (FQuit)
                return;
            work = std::move(*FPending);
            FPending.reset();
            generation = FPendingGeneration;
            FRunning = true;
        }
        SavePreviewResult result = RunSavePreviewJob(work.Job);
        result.Generation = generation;
        const std::shared_ptr<const output::Bytes> toDecode = result.ToDecode;
        auto shared = std::make_shared<SavePreviewResult>(std::move(result));
        const auto endRun = [this] {
            // The job's last delivery is on its way: busy until the UI thread has taken it.
            std::lock_guard lock(FMutex);
            FRunning = false;
            ++FUndelivered;
        };
        bool refine = toDecode && work.OnRefined;
        if (refine) {
            std::lock_guard lock(FMutex);
            refine = !FQuit && !FPending && generation == FGeneration;
            FSuperseded.store(false, std::memory_order_relaxed);
        }
        if (!refine)
            endRun();
        deliver(generation, !refine, [shared, done = std::move(work.OnDone)] { done(std::move(*shared)); });
        if (!refine)
            continue;
        // The whole picture, for a closer look; the shown result did not wait for it. A newer job
        // or a cancel stops it: that result is dropped anyway.
        auto full = std::make_shared<imaging::Bitmap32>();
        try {
            output::decodeJpegToBitmap32(toDecode->data(), toDecode->size(), *full, 8, &FSuperseded);
        } catch (const std::exception&) {
            full.reset(); // the chosen JPEG, decoded reduced a moment ago: not expected
        }
        if (full && full->isEmpty())
            full.reset();
        endRun();
        deliver(generation, true, [full, refined = std::move(work.OnRefined)] { refined(full); });
    }
}

} // namespace dravik::app
