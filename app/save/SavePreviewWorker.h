#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QObject>
#include <QSize>

#include "imaging/Bitmap32.h"
#include "output/IOFileType.h"
#include "output/TSaveImgManager.h"
#include "raw/TEXIFData.h"
#include "state/TSaveParamState.h"

namespace dravik::app {

// One encoding of the edited photograph as it would be written (TSaveImgManager::EncodeWithParams:
// resized, and for JPEG compressed with a fixed quality or under a size limit), then decoded again.
struct SavePreviewJob {
    std::shared_ptr<const imaging::Bitmap32> Image;
    raw::TEXIFData Exif;
    state::TSaveParamState Params = state::StandardAutoSaveState();
    // The exact size of the result (the page's pixel edits); empty: as the settings say.
    QSize ExactSize;
    // The first preview after the photograph was loaded: a size limit that even the lowest quality
    // misses is raised to what that quality gives, instead of being reported.
    bool FirstTry = false;
    // Keep the decoded result as a bitmap for the preview (a one-click save needs none).
    bool WantBitmap = true;
    // The largest area, in device pixels, the preview is shown in; when the result is much larger,
    // a reduced copy that still covers it comes with it for painting (empty: none).
    QSize ScreenBox;
    // The view shows the whole picture, so only the reduced copy is painted: a large JPEG is then
    // decoded reduced for the result (Reduced, with Optimised null), and decoded whole afterwards
    // (SavePreviewWorker's Refined).
    bool ReducedFirst = false;
};

struct SavePreviewResult {
    uint64_t Generation = 0;
    std::unique_ptr<output::TSaveImgManager> Writer; // holds the encoding to write
    std::shared_ptr<const imaging::Bitmap32> Optimised; // the result as written, ready to show
    // Optimised reduced by a whole factor to about ScreenBox, at least as large (ReducedForScreen);
    // null when the result is not much larger than the box.
    std::shared_ptr<const imaging::Bitmap32> Reduced;
    QSize FullSize;        // the size of the result as written
    // With ReducedFirst: the JPEG still to be decoded whole (Optimised is null meanwhile).
    std::shared_ptr<const output::Bytes> ToDecode;
    int64_t Size = 0;      // bytes of the file in the chosen format
    int Quality = -1;      // JPEG quality of the encoding, -1 for none
    int RaisedLimitKB = 0; // the first preview's raised size limit, 0 when not raised
    bool LimitMissed = false;
    QString Error;         // non-empty when the encoding failed
};

// Runs the work of one job; the caller's thread does it all (the whole decoding of ToDecode
// excepted).
SavePreviewResult RunSavePreviewJob(const SavePreviewJob& job);

// The bitmap reduced by the largest whole factor that keeps it at least box in both directions
// (partial blocks at the edges included, each pixel the mean of four samples spread over its
// block); empty when that factor is below 2.
imaging::Bitmap32 ReducedForScreen(const imaging::Bitmap32& bitmap, QSize box);

// Runs preview jobs one after the other on a thread of its own. A job posted while another is
// running replaces any job still waiting, and a result whose generation is no longer the newest is
// dropped, so a burst of changes ends in one preview of the last settings. Results arrive on the
// thread of the QObject given, through its event loop. A result that comes reduced first is
// decoded whole right after it (unless a newer job waits), and that picture follows through
// `refined`; the worker counts as busy until then.
class SavePreviewWorker {
public:
    using Done = std::function<void(SavePreviewResult)>;
    using Refined = std::function<void(std::shared_ptr<const imaging::Bitmap32>)>;

    explicit SavePreviewWorker(QObject* uiObject);
    ~SavePreviewWorker();
    SavePreviewWorker(const SavePreviewWorker&) = delete;
    SavePreviewWorker& operator=(const SavePreviewWorker&) = delete;

    // Queues the job; `done` runs on the UI thread with its result unless a newer job was posted.
    uint64_t Post(SavePreviewJob job, Done done, Refined refined = {});
    // Forgets every job not yet delivered.
    void Cancel();
    bool Busy() const;
    uint64_t Generation() const;

private:
    void Loop();

    QObject* FUi;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    struct Work {
        SavePreviewJob Job;
        Done OnDone;
        Refined OnRefined;
    };
    // Runs fn on the UI thread unless a newer job or a cancel came meanwhile; the last delivery
    // of a job keeps the worker busy until the UI thread has taken it.
    void deliver(uint64_t generation, bool last, std::function<void()> fn);

    std::optional<Work> FPending;
    uint64_t FGeneration = 0;
    uint64_t FPendingGeneration = 0;
    bool FRunning = false;
    int FUndelivered = 0; // last deliveries posted, not yet taken on the UI thread
    std::atomic<bool> FSuperseded {false}; // a job or a cancel came after the running one
    bool FQuit = false;
    std::thread FThread;
};

} // namespace dravik::app
