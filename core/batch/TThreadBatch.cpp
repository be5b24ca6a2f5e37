#include "batch/TThreadBatch.h"

#include <chrono>
#include <new>
#include <typeinfo>

#include <QDir>
#include <QFileInfo>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "imaging/ImageAdjustments.h"
#include "imaging/LevelsApply.h"
#include "output/ImageCodecs.h"
#include "output/SafeFileWriter.h"
#include "output/TSaveImgManager.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorStateForms.h"
#include "state/TParamsLastUsed.h"

namespace dravik::batch {

namespace {

constexpr auto kIdlePoll = std::chrono::milliseconds(100);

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

} // namespace

// The objects a run creates on its own thread and frees at its end.
struct TThreadBatch::TWorkerObjects {
    explicit TWorkerObjects(const QString& appData) : Memory(appData) {}
    raw::TPyLibraw Decoder;
    output::TSaveImgManager Writer;
    state::TParamsLastUsed Memory;
};

TThreadBatch::TThreadBatch(IUiThreadInvoker* Invoker) : FInvoker(Invoker)
{
    Clear();
    FThread = std::thread([this] { Execute(); });
}

TThreadBatch::~TThreadBatch()
{
    StopProcessing();
    WaitFor();
}

void TThreadBatch::Clear()
{
    Pause = true;
    Stop = false;
    FFilesList.clear();
    CurrentIdx = 0;
    CurrentResult = 0;
    LastException = nullptr;
    LastError = {};
    PresetProcessing = nullptr;
    PresetSave = nullptr;
    SourceDirectory.clear();
    DestinationDirectory.clear();
}

void TThreadBatch::StartProcessing()
{
    if (!QFileInfo(SourceDirectory).isDir() || FFilesList.isEmpty() || !PresetSave)
        return;
    SourceDirectory = withTrailingDelimiter(SourceDirectory);
    DestinationDirectory = withTrailingDelimiter(DestinationDirectory);
    Stop = false;
    Pause = false;
}

void TThreadBatch::StopProcessing()
{
    Stop = true;
    Pause = false;
}

void TThreadBatch::WaitFor()
{
    if (!FThread.joinable() || FThread.get_id() == std::this_thread::get_id())
        return;
    // Waiting on the UI thread: the worker may be handing a callback over to this very thread,
    // so the hand-overs keep running until the worker has ended.
    if (FInvoker && FInvoker->IsUiThread()) {
        while (!FEnded.load()) {
            FInvoker->ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    FThread.join();
}

bool TThreadBatch::ShuttingDown() { return raw::CancelRAWProcessing.load(); }

void TThreadBatch::Hand(const std::function<void()>& fn)
{
    if (!fn)
        return;
    if (FInvoker)
        FInvoker->Run(fn);
    else
        fn();
}

void TThreadBatch::Execute()
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "ThreadBatch");
#endif
    while (Pause.load() && !Stop.load() && !ShuttingDown())
        std::this_thread::sleep_for(kIdlePoll);
    if (Stop.load() || ShuttingDown()) {
        FEnded = true;
        return;
    }
    std::unique_ptr<TWorkerObjects> objects;
    try {
        objects = std::make_unique<TWorkerObjects>(AppDataDirectory);
        objects->Memory.OpenDirectory(SourceDirectory);
        CurrentIdx = 0;
        while (!Stop.load() && !ShuttingDown()) {
            if (Pause.load()) {
                std::this_thread::sleep_for(kIdlePoll);
                continue;
            }
            ProcessFile(*objects);
        }
    } catch (...) {
        LastException = std::current_exception();
        LastError = describe(LastException);
        try {
            if (CallbackError) {
                const TBatchError err = LastError;
                Hand([this, &err] { CallbackError(err); });
            }
        } catch (...) {
            // The run is ending anyway; the error already reported is the one that counts.
        }
    }
    FImgProc.clear();
    try {
        Hand(CallbackFinished);
    } catch (...) {
    }
    objects.reset(); // writer, decoder and memory freed on this thread
    FEnded = true;
}

bool TThreadBatch::Develop(TWorkerObjects& Objects, const QString& Name)
{
    raw::TPyLibraw& decoder = Objects.Decoder;
    if (!PresetProcessing) {
        // Each photograph's own settings: the whole remembered state, as the editor shows it;
        // a photograph never edited gets the "Авто" development.
        state::TEditorParamState st;
        const bool stored = Objects.Memory.ParamsForFileExists(Name) && Objects.Memory.GetParamsForFile(Name, &st);
        return pipeline::DevelopState(decoder, stored ? &st : nullptr, false, {}, FImgProc);
    }
    if (PresetProcessing->DisplayedName == state::PresetNameAuto())
        return pipeline::DevelopState(decoder, nullptr, false, {}, FImgProc);
    // A preset neither turns nor crops.
    return pipeline::DevelopState(decoder, &PresetProcessing->ParamsEditor, false, {.Turn = false, .Crop = false},
                                  FImgProc);
}

void TThreadBatch::ProcessFile(TWorkerObjects& Objects)
{
    const int idx = CurrentIdx.load();
    const QString name = FFilesList.at(idx);
    LastFileName = name;
    LastOutputFile.clear();
    LastFileMessage.clear();
    raw::TPyLibraw& decoder = Objects.Decoder;
    if (!decoder.OpenRAWFile(SourceDirectory + name, false)) {
        // Not a RAW file, or one LibRaw cannot open: counts as done, nothing written.
        LastOutcome = TFileOutcome::Skipped;
        LastFileMessage = decoder.LastResultStr();
    } else if (!Develop(Objects, name)) {
        LastOutcome = TFileOutcome::DevelopFailed;
        LastFileMessage = decoder.LastResultStr();
        CurrentResult = output::TSaveImgManager::kResultNothingWritten;
    } else {
        output::TSaveImgManager& writer = Objects.Writer;
        const state::TSaveParamState& save = PresetSave->ParamsSave;
        writer.AssignBitmap32(FImgProc, WriteExif ? decoder.EXIFData() : nullptr);
        const QString outName = output::TSaveImgManager::GetNewFileExtension(
            name, output::TSaveImgManager::ImgFormatToIOFileType(save.ImgFormat));
        try {
            CurrentResult = writer.SaveWithParams(save, DestinationDirectory + outName, QString(), false);
            if (CurrentResult == output::TSaveImgManager::kResultWritten) {
                LastOutcome = TFileOutcome::Written;
                LastOutputFile = writer.LastWrittenFile();
            } else if (CurrentResult == output::TSaveImgManager::kResultSizeLimitMissed) {
                LastOutcome = TFileOutcome::SizeLimitMissed;
                LastFileMessage = QStringLiteral("The JPEG size limit is below the size at quality 10 (%1 KB)")
                                      .arg(writer.LastOptimizedSize() / 1024);
            } else {
                LastOutcome = TFileOutcome::WriteFailed;
                LastFileMessage = QStringLiteral("Nothing was written");
            }
        } catch (const output::WriteError& e) {
            // One output that cannot be written is reported for its file; the run goes on.
            CurrentResult = kResultWriteFailed;
            LastOutcome = TFileOutcome::WriteFailed;
            LastFileMessage = QString::fromStdString(e.what());
        }
        writer.Clear();
    }
    decoder.CloseRAW(); // LibRaw's buffers of this file are not kept while the next one loads
    CurrentIdx = idx + 1;
    Hand(CallbackProcessing);
    if (CurrentIdx.load() >= FFilesList.size())
        Stop = true;
    FImgProc.clear();
}

} // namespace dravik::batch
