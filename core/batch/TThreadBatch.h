#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include <QString>
#include <QStringList>

#include "batch/IUiThreadInvoker.h"
#include "imaging/Bitmap32.h"
#include "state/TPresetEntry.h"

namespace dravik::batch {

// What became of the file a worker finished last.
enum class TFileOutcome {
    None,            // nothing finished yet
    Written,         // the output file was written (LastOutputFile)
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

// Converts a list of RAW files of one folder into image files on a thread of its own.
// A thread object: the constructor starts the thread idle, StartProcessing starts the run, the
// destructor stops the run after the current file and waits for the thread.
// Every callback runs through the invoker (on the UI thread, while the worker waits); without
// an invoker they run on the worker thread itself (the command line).
class TThreadBatch {
public:
    using TCallbackMethodBatchProc = std::function<void()>;
    using TCallbackMethodBatchError = std::function<void(const TBatchError&)>;
    using TCallbackMethodBatchFinished = std::function<void()>;

    // CurrentResult after a write failure (the writer's own codes are 0, -3 and -254).
    static constexpr int kResultWriteFailed = -253;

    explicit TThreadBatch(IUiThreadInvoker* Invoker = nullptr);
    ~TThreadBatch();
    TThreadBatch(const TThreadBatch&) = delete;
    TThreadBatch& operator=(const TThreadBatch&) = delete;

    // Idle again with an empty list, no presets, no folders and all counters 0.
    void Clear();
    // Starts the run when the source folder exists, the list is not empty and PresetSave is set.
    void StartProcessing();
    // Ends the run after the file in progress.
    void StopProcessing();
    // Waits until the thread has ended (after the run, or after StopProcessing while idle).
    // On the UI thread it keeps running the worker's hand-overs meanwhile.
    void WaitFor();
    // True between StartProcessing and the end of the run.
    bool IsRunning() const { return !Pause.load() && !Stop.load() && !FEnded.load(); }
    bool IsEnded() const { return FEnded.load(); }

    const QStringList& FilesList() const { return FFilesList; }
    QStringList& FilesList() { return FFilesList; }
    const imaging::Bitmap32& LastImage() const { return FImgProc; }

    // Fields the caller sets before StartProcessing (the worker reads none of them earlier).
    QStringList FFilesList;
    const state::TPresetEntry* PresetProcessing = nullptr; // none: each photograph's own settings
    const state::TPresetEntry* PresetSave = nullptr;       // required
    QString SourceDirectory;
    QString DestinationDirectory;
    TCallbackMethodBatchProc CallbackProcessing;
    TCallbackMethodBatchError CallbackError;
    TCallbackMethodBatchFinished CallbackFinished;
    // Write the shooting data as EXIF into JPEG and TIFF files (the wizard leaves it off).
    bool WriteExif = false;
    // The application-data directory, where the per-folder memory keeps its fallback file.
    QString AppDataDirectory;

    // State of the run.
    imaging::Bitmap32 FImgProc;
    std::atomic<bool> Pause{true};
    std::atomic<bool> Stop{false};
    std::atomic<int> CurrentIdx{0};
    std::atomic<int> CurrentResult{0};
    std::exception_ptr LastException;
    TBatchError LastError;

    // The file finished last, valid inside CallbackProcessing.
    QString LastFileName;   // bare name from the list
    QString LastOutputFile; // full path written, when Written
    QString LastFileMessage; // English reason when the file was not written
    TFileOutcome LastOutcome = TFileOutcome::None;

private:
    void Execute();
    struct TWorkerObjects;
    void ProcessFile(TWorkerObjects& Objects);
    bool Develop(TWorkerObjects& Objects, const QString& Name);
    void Hand(const std::function<void()>& fn);
    static bool ShuttingDown();

    IUiThreadInvoker* FInvoker;
    std::atomic<bool> FEnded{false};
    std::thread FThread;
};

} // namespace dravik::batch
