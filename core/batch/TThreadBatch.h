#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>

#include "batch/IUiThreadInvoker.h"
#include "batch/MemoryBudget.h"
#include "imaging/Bitmap32.h"
#include "state/TPresetEntry.h"
#include "state/TSaveParamState.h"

namespace dravik::batch {

// What became of one file of a run.
enum class TFileOutcome {
    None,            // nothing finished yet
    Written,         // the output file was written (OutputFile)
    SizeLimitMissed, // the JPEG size limit is below the size at quality 10; nothing written
    Skipped,         // not a RAW file or it cannot be opened; nothing written
    DevelopFailed,   // LibRaw could not develop it; nothing written
    WriteFailed,     // the output could not be written (unwritable folder, full disk, ...)
};

// The error that ended a run, as the wizard shows it: "<Kind>: <Message>".
struct TBatchError {
    QString Kind;
    QString Message;
    std::exception_ptr Exception;
};

// Where the development settings of a run come from.
enum class TProcessingMode {
    Camera,      // the camera's settings with black level 0, no corrections (the "Авто" preset)
    OwnSettings, // each photograph's remembered settings; the camera's for one never edited
    Preset,      // ProcessingPreset: an editor preset or the editor's current settings; a preset
                 // named "Авто" develops as Camera
};

// Everything a run converts and how, given as one value when it starts; the run keeps its own copy.
struct TBatchConfig {
    QString SourceDirectory;      // folder of the RAW files
    QStringList Files;            // bare names in SourceDirectory, in the order given
    QString DestinationDirectory; // folder of the output files; existing files there are never replaced
    TProcessingMode Processing = TProcessingMode::Camera;
    state::TPresetEntry ProcessingPreset;       // for TProcessingMode::Preset
    std::optional<state::TSaveParamState> Save; // required

    // Files converted at once, each on a worker thread of its own; 0: one per processor core.
    int Jobs = 0;
    // Bytes the developments running at once may take together, each counted at the measured
    // peak for its photograph's size (DevelopmentPeakBytes): a worker whose photograph does not
    // fit waits for the others to finish theirs. 0: no limit, Jobs developments at once.
    qint64 MemoryBudget = 0;
    // Write the shooting data as EXIF into JPEG and TIFF files (the wizard and the command line
    // turn it on; a bare configuration writes none).
    bool WriteExif = false;
    // The application-data directory, where the per-folder memory keeps its fallback file.
    QString AppDataDirectory;
    // The developed image in each report: negative, the whole image; 0, none; otherwise shrunk
    // (never enlarged) to fit a square of this side, on the worker.
    int LastImageMaxSide = -1;
};

// One finished file, handed over as a value: the receiver may keep it as long as it likes.
struct TBatchFileReport {
    int Index = -1;       // position in the file list
    QString FileName;     // bare name from the list
    TFileOutcome Outcome = TFileOutcome::None;
    int Result = 0;       // the writer's result code (0 written, -3 size limit missed, other negatives failures)
    QString OutputFile;   // full path written, when Written
    QString Message;      // when not written: what went wrong, naming the file and the cause
    qint64 SourceBytes = 0;
    qint64 OutputBytes = 0;
    int Width = 0;        // size of the developed image (0 when nothing was developed)
    int Height = 0;
    imaging::Bitmap32 LastImage; // the developed image as TBatchConfig::LastImageMaxSide asks
    int Finished = 0;     // files finished so far in the run, this one included
    int Total = 0;        // files in the run
};

// The end of a run, handed over once, also after an error or a stop.
struct TBatchSummary {
    int Total = 0;
    int Finished = 0; // files done, written or not
    int Written = 0;
    int Skipped = 0;
    int Failed = 0;   // development, size limit or write failures
    QStringList SizeLimitMissed; // names of the files whose JPEG size limit was missed
    bool Stopped = false;        // StopProcessing ended the run early
    std::optional<TBatchError> Error;
    double Seconds = 0;
    int MostAtOnce = 0; // the most developments that ran at the same time

    int NotStarted() const { return Total - Finished; }
    bool AllWritten() const { return Written == Total && !Error; }
    // Adds another run's counts (several folders converted one after the other); the first
    // error stays.
    void Add(const TBatchSummary& Other);
};

// How the run reports; each is optional. Without an invoker they run on a worker thread, one
// at a time; with one they are posted to the UI thread in order (file reports, then the error,
// then the summary) and the workers do not wait for them.
struct TBatchCallbacks {
    std::function<void(const TBatchFileReport&)> FileFinished;
    std::function<void(const TBatchError&)> Error;
    std::function<void(const TBatchSummary&)> Finished;
};

// Converts a list of RAW files of one folder into image files on worker threads of its own.
// Files are handed out as workers become free; files whose outputs would share a name go to one
// worker in the order given, so every output gets the name a single worker would give it and the
// outputs are the same whatever the number of jobs. Destroying a running batch stops it after the
// files in progress and waits for its threads.
class TThreadBatch {
public:
    // The writer's result for an output that could not be written (its own codes are 0, -3 and -254).
    static constexpr int kResultWriteFailed = -253;

    explicit TThreadBatch(TBatchCallbacks Callbacks = {}, IUiThreadInvoker* Invoker = nullptr);
    ~TThreadBatch();
    TThreadBatch(const TThreadBatch&) = delete;
    TThreadBatch& operator=(const TThreadBatch&) = delete;

    // Starts the run. Refused (false, nothing started) when the source folder does not exist,
    // the list is empty, there are no save settings, the destination folder cannot take a new
    // file (StartProblem() says why), or this batch has been started before.
    bool StartProcessing(TBatchConfig Config);
    // Ends the run after the files in progress (a paused run ends at once).
    void StopProcessing();
    // A paused run finishes the files in progress and then waits; resuming goes on.
    void SetPaused(bool Paused);
    bool IsPaused() const;
    // Blocks until every worker has ended; returns at once when the run never started. Safe on
    // the UI thread: the workers never wait for it.
    void WaitFor();
    // Waits at most Timeout for the end of the run; true when it has ended (or never started).
    bool WaitFor(std::chrono::milliseconds Timeout);
    // True between a successful StartProcessing and the end of the run.
    bool IsRunning() const;
    bool IsEnded() const;

    const TBatchConfig& Config() const { return FConfig; }
    const QStringList& FilesList() const { return FConfig.Files; }
    QString StartProblem() const;
    int CurrentIdx() const;    // files finished so far
    int FilesInProgress() const; // files taken by a worker and not yet finished
    int CurrentResult() const; // the writer's result for the last file that was opened
    std::optional<TBatchError> LastError() const;

private:
    struct TWorkerObjects;
    struct TCallbackGuard;
    void Execute(unsigned PixelThreads);
    bool TakeGroup(size_t& Group); // false when the run is to end
    bool WaitForWork();            // false when the run is to end
    void ProcessFile(TWorkerObjects& Objects, int Index);
    // Develops the opened file Name into FImgProc, the worker's image being processed.
    bool Develop(TWorkerObjects& Objects, const QString& Name, imaging::Bitmap32& FImgProc);
    void Report(TBatchFileReport R);
    void FailRun(std::exception_ptr Error);
    void WorkerEnded();
    void Post(std::function<void()> Fn, bool MayFailRun);

    TBatchCallbacks FCallbacks;
    IUiThreadInvoker* FInvoker;
    std::shared_ptr<TCallbackGuard> FGuard;
    TBatchConfig FConfig;
    QString FStartProblem;
    // Where the development settings come from: an entry named "Авто" for the camera's settings,
    // the configured preset, or none for each photograph's own settings.
    const state::TPresetEntry* PresetProcessing = nullptr;
    state::TPresetEntry FCameraPreset;
    std::vector<std::vector<int>> FGroups; // indexes of files whose outputs would share a name
    std::unique_ptr<MemoryGate> FGate;     // developments running at once, within the budget

    mutable std::mutex FMutex;
    std::condition_variable FChanged; // pause, stop and the end of the run
    bool FStarted = false;
    bool FPaused = false;
    bool FStop = false;
    bool FStopRequested = false;
    bool FEnded = false;
    size_t FNextGroup = 0;
    int FRunningWorkers = 0;
    int FInProgress = 0;
    int FCurrentIdx = 0;
    int FCurrentResult = 0;
    TBatchSummary FSummary;
    std::chrono::steady_clock::time_point FStartTime;
    std::mutex FCallbackMutex; // callbacks without an invoker never overlap
    std::vector<std::thread> FThreads;
};

// The key under which outputs of a run would collide: the file's name with the output extension,
// compared without regard to case.
QString OutputNameKey(const QString& FileName, const QString& OutputExtension);
// The same for the format the save settings write.
QString OutputNameKey(const QString& FileName, const state::TSaveParamState& Save);

// The shard, of Shards, that converts the files whose outputs fall under Key (OutputNameKey): a
// stable hash of the key, the same on every machine and in every run, so files whose outputs
// would share a name always go to the same shard.
int ShardOfOutputKey(const QString& Key, int Shards);

// Empty when a new file can be created in Dir (a probe file is created and removed), otherwise
// the reason, naming the folder.
QString DestinationProblem(const QString& Dir);

} // namespace dravik::batch
