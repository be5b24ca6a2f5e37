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
        // Everything the page shows is made here: it only paints.
        if (job.WantBitmap) {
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
    }
    FWake.notify_all();
    FThread.join();
}

uint64_t SavePreviewWorker::Post(SavePreviewJob job, Done done)
{
    uint64_t generation;
    {
        std::lock_guard lock(FMutex);
        generation = ++FGeneration;
        FPending.emplace(std::move(job), std::move(done));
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
}

bool SavePreviewWorker::Busy() const
{
    std::lock_guard lock(FMutex);
    return FRunning || FPending.has_value();
}

uint64_t SavePreviewWorker::Generation() const
{
    std::lock_guard lock(FMutex);
    return FGeneration;
}

void SavePreviewWorker::Loop()
{
    for (;;) {
        std::pair<SavePreviewJob, Done> work;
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
        SavePreviewResult result = RunSavePreviewJob(work.first);
        result.Generation = generation;
        auto shared = std::make_shared<SavePreviewResult>(std::move(result));
        Done done = std::move(work.second);
        QPointer<QObject> ui(FUi);
        QMetaObject::invokeMethod(
            FUi,
            [this, ui, shared, done] {
                if (!ui)
                    return;
                {
                    std::lock_guard lock(FMutex);
                    if (shared->Generation != FGeneration)
                        return; // a newer job or a cancel came meanwhile
                }
                done(std::move(*shared));
            },
            Qt::QueuedConnection);
        std::lock_guard lock(FMutex);
        if (!FPending)
            FRunning = false;
    }
}

} // namespace dravik::app
