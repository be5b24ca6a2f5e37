#include "batch/TThreadBatch.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <new>
#include <system_error>

#if defined(DRAVIK_HAVE_OPENMP)
#include <omp.h>
#endif

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "batch/ThreadName.h"
#include "imaging/ImageAdjustments.h"
#include "imaging/LevelsApply.h"
#include "imaging/ResampleChannels.h"
#include "imaging/ThreadBudget.h"
#include "output/IOFileType.h"
#include "output/ImageCodecs.h"
#include "output/SafeFileWriter.h"
#include "output/TSaveImgManager.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/DecoderFailure.h"
#include "raw/TPyLibraw.h"
#include "state/EditorStateForms.h"
#include "state/TParamsLastUsed.h"

namespace dravik::batch {

namespace {

QString withTrailingDelimiter(const QString& dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QDir::separator()))
        return dir;
    return dir + QLatin1Char('/');
}

TBatchError describe(std::exception_ptr e)
{
    TBatchError err;
    err.Exception = e;
    try {
        std::rethrow_exception(e);
    } catch (const output::WriteError& x) {
        err.Kind = QStringLiteral("WriteError");
        err.Message = QString::fromStdString(x.what());
    } catch (const output::CodecError& x) {
        err.Kind = QStringLiteral("CodecError");
        err.Message = QString::fromStdString(x.what());
    } catch (const std::bad_alloc&) {
        err.Kind = QStringLiteral("OutOfMemory");
        err.Message = QStringLiteral("Out of memory");
    } catch (const std::exception& x) {
        err.Kind = QStringLiteral("Exception");
        err.Message = QString::fromStdString(x.what());
    } catch (...) {
        err.Kind = QStringLiteral("Exception");
        err.Message = QStringLiteral("Unknown error");
    }
    return err;
}

unsigned processorCores() { return unsigned(UsableCores()); }

// The developed image shrunk to fit a square of side `side`; a smaller image stays as it is.
imaging::Bitmap32 shrunkToFit(imaging::Bitmap32 image, int side)
{
    const int longest = std::max(image.width(), image.height());
    if (image.isEmpty() || longest <= side)
        return image;
    const double scale = double(side) / longest;
    const int w = std::max(1, int(image.width() * scale));
    const int h = std::max(1, int(image.height() * scale));
    imaging::Bitmap32 small(w, h);
    if (!imaging::ResampleChannels(reinterpret_cast<const uint8_t*>(image.bits()), image.width(), image.height(),
                                   int(image.bytesPerLine()), reinterpret_cast<uint8_t*>(small.bits()), w, h,
                                   int(small.bytesPerLine()), 4, imaging::ResampleKernel::Linear))
        return {};
    return small;
}

} // namespace

void TBatchSummary::Add(const TBatchSummary& Other)
{
    Total += Other.Total;
    Finished += Other.Finished;
    Written += Other.Written;
    Skipped += Other.Skipped;
    Failed += Other.Failed;
    SizeLimitMissed += Other.SizeLimitMissed;
    Stopped = Stopped || Other.Stopped;
    if (!Error)
        Error = Other.Error;
    Seconds += Other.Seconds;
    MostAtOnce = std::max(MostAtOnce, Other.MostAtOnce);
}

QString OutputNameKey(const QString& FileName, const QString& OutputExtension)
{
    return (output::TSaveImgManager::GetNewFileExtension(FileName, output::IOFileType::ioAny) + OutputExtension)
        .toLower();
}

QString OutputNameKey(const QString& FileName, const state::TSaveParamState& Save)
{
    return OutputNameKey(FileName,
                         output::extensionOf(output::TSaveImgManager::ImgFormatToIOFileType(Save.ImgFormat)));
}

int ShardOfOutputKey(const QString& Key, int Shards)
{
    if (Shards <= 1)
        return 0;
    // 64-bit FNV-1a over the UTF-8 bytes: fixed by its definition, unlike qHash, which is seeded.
    quint64 h = 14695981039346656037ULL;
    for (const char c : Key.toUtf8()) {
        h ^= quint64(uint8_t(c));
        h *= 1099511628211ULL;
    }
    return int(h % quint64(Shards));
}

QString DestinationProblem(const QString& Dir)
{
    const QString shown = QDir::toNativeSeparators(Dir);
    if (!QFileInfo(Dir).isDir())
        return QStringLiteral("The output folder \"%1\" does not exist").arg(shown);
    QTemporaryFile probe(withTrailingDelimiter(Dir) + QStringLiteral(".dravik-XXXXXX.part"));
    if (!probe.open())
        return QStringLiteral("Cannot write into the output folder \"%1\": %2").arg(shown, probe.errorString());
    return {};
}

// The objects a worker creates on its own thread and frees at its end.
struct TThreadBatch::TWorkerObjects {
    explicit TWorkerObjects(const QString& appData) : Memory(appData) {}
    raw::TPyLibraw Decoder;
    output::TSaveImgManager Writer;
    state::TParamsLastUsed Memory;
};

// Lets a callback that fails on the UI thread end the run, as long as the batch exists; touched
// on the UI thread only (the posted calls run there, and the batch is destroyed there).
struct TThreadBatch::TCallbackGuard {
    TThreadBatch* Owner = nullptr;
};

TThreadBatch::TThreadBatch(TBatchCallbacks Callbacks, IUiThreadInvoker* Invoker)
    : FCallbacks(std::move(Callbacks)), FInvoker(Invoker), FGuard(std::make_shared<TCallbackGuard>())
{
    FGuard->Owner = this;
}

TThreadBatch::~TThreadBatch()
{
    FGuard->Owner = nullptr;
    StopProcessing();
    WaitFor();
}

bool TThreadBatch::StartProcessing(TBatchConfig Config)
{
    {
        std::lock_guard lock(FMutex);
        if (FStarted)
            return false;
    }
    FStartProblem.clear();
    if (!QFileInfo(Config.SourceDirectory).isDir())
        FStartProblem = QStringLiteral("The folder \"%1\" does not exist").arg(QDir::toNativeSeparators(Config.SourceDirectory));
    else if (Config.Files.isEmpty())
        FStartProblem = QStringLiteral("No files to convert");
    else if (!Config.Save)
        FStartProblem = QStringLiteral("No save settings");
    else
        FStartProblem = DestinationProblem(Config.DestinationDirectory);
    if (!FStartProblem.isEmpty())
        return false;

    Config.SourceDirectory = withTrailingDelimiter(Config.SourceDirectory);
    Config.DestinationDirectory = withTrailingDelimiter(Config.DestinationDirectory);
    FConfig = std::move(Config);
    FCameraPreset.DisplayedName = state::PresetNameAuto();
    switch (FConfig.Processing) {
    case TProcessingMode::Camera:
        PresetProcessing = &FCameraPreset;
        break;
    case TProcessingMode::OwnSettings:
        PresetProcessing = nullptr;
        break;
    case TProcessingMode::Preset:
        PresetProcessing = &FConfig.ProcessingPreset;
        break;
    }

    // Files whose outputs would share a name form one group, handled by one worker in order.
    std::map<QString, size_t> groupOf;
    FGroups.clear();
    for (int i = 0; i < FConfig.Files.size(); ++i) {
        const QString key = OutputNameKey(FConfig.Files[i], *FConfig.Save);
        const auto [it, added] = groupOf.emplace(key, FGroups.size());
        if (added)
            FGroups.emplace_back();
        FGroups[it->second].push_back(i);
    }

    const unsigned wanted = FConfig.Jobs > 0 ? unsigned(FConfig.Jobs) : processorCores();
    const unsigned jobs = std::max(1u, std::min<unsigned>(wanted, unsigned(FGroups.size())));
    // The workers share the cores among their own parallel pixel loops.
    const unsigned pixelThreads = std::max(1u, processorCores() / jobs);

    FGate = std::make_unique<MemoryGate>(FConfig.MemoryBudget);

    std::lock_guard lock(FMutex);
    FStarted = true;
    FSummary = {};
    FSummary.Total = int(FConfig.Files.size());
    FStartTime = std::chrono::steady_clock::now();
    FRunningWorkers = int(jobs);
    for (unsigned i = 0; i < jobs; ++i) {
        try {
            FThreads.emplace_back([this, pixelThreads] { Execute(pixelThreads); });
        } catch (const std::system_error&) {
            FRunningWorkers = int(FThreads.size()); // run with the workers that could be started
            break;
        }
    }
    if (FThreads.empty()) {
        FStarted = false;
        FStartProblem = QStringLiteral("Cannot start a worker thread");
        return false;
    }
    return true;
}

void TThreadBatch::StopProcessing()
{
    std::lock_guard lock(FMutex);
    if (FStarted && !FEnded) {
        FStop = true;
        FStopRequested = true;
    }
    FPaused = false;
    FChanged.notify_all();
}

void TThreadBatch::SetPaused(bool Paused)
{
    std::lock_guard lock(FMutex);
    FPaused = Paused;
    FChanged.notify_all();
}

bool TThreadBatch::IsPaused() const
{
    std::lock_guard lock(FMutex);
    return FPaused;
}

void TThreadBatch::WaitFor()
{
    const auto self = std::this_thread::get_id();
    for (std::thread& t : FThreads)
        if (t.get_id() == self)
            return; // a callback on a worker cannot wait for its own thread
    for (std::thread& t : FThreads)
        if (t.joinable())
            t.join();
}

bool TThreadBatch::WaitFor(std::chrono::milliseconds Timeout)
{
    std::unique_lock lock(FMutex);
    if (!FStarted)
        return true;
    return FChanged.wait_for(lock, Timeout, [this] { return FEnded; });
}

bool TThreadBatch::IsRunning() const
{
    std::lock_guard lock(FMutex);
    return FStarted && !FEnded;
}

bool TThreadBatch::IsEnded() const
{
    std::lock_guard lock(FMutex);
    return FEnded;
}

QString TThreadBatch::StartProblem() const { return FStartProblem; }

int TThreadBatch::CurrentIdx() const
{
    std::lock_guard lock(FMutex);
    return FCurrentIdx;
}

int TThreadBatch::FilesInProgress() const
{
    std::lock_guard lock(FMutex);
    return FInProgress;
}

int TThreadBatch::CurrentResult() const
{
    std::lock_guard lock(FMutex);
    return FCurrentResult;
}

std::optional<TBatchError> TThreadBatch::LastError() const
{
    std::lock_guard lock(FMutex);
    return FSummary.Error;
}

void TThreadBatch::Post(std::function<void()> Fn, bool MayFailRun)
{
    if (!FInvoker) {
        std::exception_ptr failed;
        {
            std::lock_guard lock(FCallbackMutex);
            try {
                Fn();
            } catch (...) {
                failed = std::current_exception();
            }
        }
        // An error of a callback ends the run, as any other error does.
        if (failed && MayFailRun)
            FailRun(failed);
        return;
    }
    FInvoker->Post([guard = FGuard, fn = std::move(Fn), MayFailRun] {
        try {
            fn();
        } catch (...) {
            // An error of a callback ends the run, as any other error does.
            if (MayFailRun && guard->Owner)
                guard->Owner->FailRun(std::current_exception());
        }
    });
}

bool TThreadBatch::TakeGroup(size_t& Group)
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return !FPaused || FStop; });
    if (FStop || raw::CancelRAWProcessing.load() || FNextGroup >= FGroups.size())
        return false;
    Group = FNextGroup++;
    ++FInProgress; // its first file, counted as taken under the same lock as the pause
    return true;
}

bool TThreadBatch::WaitForWork()
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return !FPaused || FStop; });
    if (FStop || raw::CancelRAWProcessing.load())
        return false;
    ++FInProgress;
    return true;
}

void TThreadBatch::Execute(unsigned PixelThreads)
{
    SetCurrentThreadName("ThreadBatch");
    imaging::ScopedPixelThreads budget(PixelThreads);
#if defined(DRAVIK_HAVE_OPENMP)
    omp_set_num_threads(int(PixelThreads)); // LibRaw's own parallel loops on this thread
#endif
    std::unique_ptr<TWorkerObjects> objects;
    try {
        objects = std::make_unique<TWorkerObjects>(FConfig.AppDataDirectory);
        // Only each photograph's own settings are read from the folder's memory; the other
        // sources leave the folder's data file alone.
        if (!PresetProcessing)
            objects->Memory.OpenDirectory(FConfig.SourceDirectory);
        size_t group = 0;
        while (TakeGroup(group)) {
            const std::vector<int>& files = FGroups[group];
            for (size_t k = 0; k < files.size(); ++k) {
                if (k > 0 && !WaitForWork())
                    break;
                // Taken (and counted) by TakeGroup or WaitForWork; finished here, whatever happens.
                struct Done {
                    TThreadBatch& B;
                    ~Done()
                    {
                        std::lock_guard lock(B.FMutex);
                        --B.FInProgress;
                    }
                } done{*this};
                ProcessFile(*objects, files[k]);
            }
        }
    } catch (...) {
        FailRun(std::current_exception());
    }
    objects.reset(); // writer, decoder and memory freed on this thread
    WorkerEnded();
}

void TThreadBatch::FailRun(std::exception_ptr Error)
{
    TBatchError err = describe(Error);
    {
        std::lock_guard lock(FMutex);
        if (FSummary.Error)
            return; // the first error is the one that counts
        FSummary.Error = err;
        FStop = true;
        FChanged.notify_all();
    }
    if (FCallbacks.Error)
        Post([cb = FCallbacks.Error, err] { cb(err); }, false);
}

void TThreadBatch::WorkerEnded()
{
    std::optional<TBatchSummary> summary;
    {
        std::lock_guard lock(FMutex);
        if (--FRunningWorkers > 0)
            return;
        FSummary.Stopped = FStopRequested && FSummary.Finished < FSummary.Total;
        FSummary.MostAtOnce = FGate->MostAtOnce();
        FSummary.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStartTime).count();
        summary = FSummary;
    }
    // The summary goes out after every report and error, all posted before this point.
    if (FCallbacks.Finished)
        Post([cb = FCallbacks.Finished, s = *summary] { cb(s); }, false);
    std::lock_guard lock(FMutex);
    FEnded = true;
    FChanged.notify_all();
}

void TThreadBatch::Report(TBatchFileReport R)
{
    {
        std::lock_guard lock(FMutex);
        R.Finished = ++FCurrentIdx;
        R.Total = FSummary.Total;
        FSummary.Finished = FCurrentIdx;
        switch (R.Outcome) {
        case TFileOutcome::Written:
            ++FSummary.Written;
            break;
        case TFileOutcome::Skipped:
            ++FSummary.Skipped;
            break;
        case TFileOutcome::SizeLimitMissed:
            FSummary.SizeLimitMissed << R.FileName;
            ++FSummary.Failed;
            break;
        default:
            ++FSummary.Failed;
            break;
        }
        if (R.Outcome != TFileOutcome::Skipped)
            FCurrentResult = R.Result; // a file that could not be opened leaves it as it was
    }
    if (FCallbacks.FileFinished) {
        auto shared = std::make_shared<const TBatchFileReport>(std::move(R));
        Post([cb = FCallbacks.FileFinished, shared] { cb(*shared); }, true);
    }
}

bool TThreadBatch::Develop(TWorkerObjects& Objects, const QString& Name, imaging::Bitmap32& FImgProc)
{
    raw::TPyLibraw& decoder = Objects.Decoder;
    if (!PresetProcessing) {
        // Each photograph's own settings: the whole remembered state, as the editor shows it;
        // a photograph never edited gets the "Авто" development.
        std::optional<state::StoredPhotoParams> stored;
        if (Objects.Memory.ParamsForFileExists(Name))
            stored = Objects.Memory.GetParamsForFile(Name);
        const bool own = stored && stored->HasState;
        return pipeline::DevelopState(decoder, own ? &stored->State : nullptr, false, {}, FImgProc);
    }
    if (PresetProcessing->DisplayedName == state::PresetNameAuto())
        return pipeline::DevelopState(decoder, nullptr, false, {}, FImgProc);
    // A preset neither turns nor crops.
    return pipeline::DevelopState(decoder, &PresetProcessing->ParamsEditor, false, {.Turn = false, .Crop = false},
                                  FImgProc);
}

void TThreadBatch::ProcessFile(TWorkerObjects& Objects, int Index)
{
    TBatchFileReport r;
    r.Index = Index;
    r.FileName = FConfig.Files.at(Index);
    const QString path = FConfig.SourceDirectory + r.FileName;
    r.SourceBytes = QFileInfo(path).size();
    r.Result = output::TSaveImgManager::kResultNothingWritten;
    raw::TPyLibraw& decoder = Objects.Decoder;
    imaging::Bitmap32 image;
    // The development starts once its peak fits beside the others; the header tells the size.
    qint64 peak = 0;
    if (FConfig.MemoryBudget > 0) {
        raw::TRawSizes sizes;
        if (raw::TPyLibraw::ReadRawSizes(path, sizes))
            peak = DevelopmentPeakBytes(qint64(sizes.RawWidth) * sizes.RawHeight);
    }
    std::optional<MemoryGateHold> hold(std::in_place, *FGate, peak);
    if (!decoder.OpenRAWFile(path, false)) {
        // Not a RAW file, or one LibRaw cannot open: counts as done, nothing written.
        r.Outcome = TFileOutcome::Skipped;
        r.Message = raw::DecoderFailureText(decoder);
    } else if (!Develop(Objects, r.FileName, image)) {
        r.Outcome = TFileOutcome::DevelopFailed;
        r.Message = raw::DecoderFailureText(decoder);
    } else {
        // LibRaw's buffers of this file go before the output is made; only the shooting data stays.
        const raw::TEXIFData exif = *decoder.EXIFData();
        decoder.CloseRAW();
        r.Width = image.width();
        r.Height = image.height();
        output::TSaveImgManager& writer = Objects.Writer;
        const state::TSaveParamState& save = *FConfig.Save;
        // The developed image is kept only as the report asks; otherwise the writer takes it over
        // (no copy) and lets it go once the output is made.
        if (FConfig.LastImageMaxSide == 0)
            writer.AssignBitmap32(std::move(image), FConfig.WriteExif ? &exif : nullptr);
        else
            writer.AssignBitmap32(image, FConfig.WriteExif ? &exif : nullptr);
        if (FConfig.LastImageMaxSide > 0)
            image = shrunkToFit(std::move(image), FConfig.LastImageMaxSide);
        const QString outName = output::TSaveImgManager::GetNewFileExtension(
            r.FileName, output::TSaveImgManager::ImgFormatToIOFileType(save.ImgFormat));
        try {
            r.Result = writer.SaveWithParams(save, FConfig.DestinationDirectory + outName, QString(), false);
            if (r.Result == output::TSaveImgManager::kResultWritten) {
                r.Outcome = TFileOutcome::Written;
                r.OutputFile = writer.LastWrittenFile();
                r.OutputBytes = QFileInfo(r.OutputFile).size();
            } else if (r.Result == output::TSaveImgManager::kResultSizeLimitMissed) {
                r.Outcome = TFileOutcome::SizeLimitMissed;
                r.Message = QStringLiteral("The JPEG size limit is below the size at quality 10 (%1 KB)")
                                .arg(writer.LastOptimizedSize() / 1024);
            } else {
                r.Outcome = TFileOutcome::WriteFailed;
                r.Message = QStringLiteral("Nothing was written");
            }
        } catch (const output::WriteError& e) {
            // One output that cannot be written is reported for its file; the run goes on.
            r.Result = kResultWriteFailed;
            r.Outcome = TFileOutcome::WriteFailed;
            r.Message = QString::fromStdString(e.what());
        }
        writer.Clear();
    }
    decoder.CloseRAW();
    hold.reset();
    r.LastImage = std::move(image);
    Report(std::move(r));
}

} // namespace dravik::batch
