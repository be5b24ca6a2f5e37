#include "SavePreviewWorker.h"

#include <exception>

#include <QMetaObject>
#include <QPointer>

namespace dravik::app {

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
        const output::ResampleFilter filter = output::FilterOf(job.Interp);
        if (job.SizeMode == SavePreviewJob::Size::Pixels && job.Width > 0 && job.Height > 0
            && (job.Width != w.Width() || job.Height != w.Height()))
            w.Resample(job.Width, job.Height, filter);
        else if (job.SizeMode == SavePreviewJob::Size::Percent && job.Percent != 100.0f)
            w.Resample(job.Percent, filter);

        imaging::Bitmap32* bitmap = job.WantBitmap ? &out.Optimised : nullptr;
        if (job.FileType != output::IOFileType::ioJPEG) {
            out.Size = w.GetQptimzedSize(job.FileType);
        } else if (job.JpegManual) {
            out.Size = w.OptimizeJPEG(bitmap, job.JpegQuality, 0, job.JpegSmooth);
        } else {
            out.Size = w.OptimizeJPEG(bitmap, 0, int64_t(job.JpegLimitKB) * 1024, job.JpegSmooth);
            if (out.Size == -3 && job.FirstTry) {
                // The limit becomes what the lowest quality gives (in KB, rounded up), and the
                // preview is that encoding, so that what is shown is what would be written.
                out.RaisedLimitKB = int(w.LastOptimizedSize() / 1024 + 1);
                out.Size = w.OptimizeJPEG(bitmap, 0, int64_t(out.RaisedLimitKB) * 1024, job.JpegSmooth);
            } else if (out.Size == -3) {
                out.LimitMissed = true;
                out.Size = w.OptimizeJPEG(bitmap, 10, 0, job.JpegSmooth);
            }
        }
        if (job.FileType == output::IOFileType::ioJPEG && w.Quality() != -1)
            out.Quality = w.Quality();
        // OptimizeJPEG already decoded the JPEG into the bitmap.
        if (job.WantBitmap && job.FileType != output::IOFileType::ioJPEG)
            w.ToBitmap32(&out.Optimised);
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
