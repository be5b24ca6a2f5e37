#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "browse/TBrowserGridModel.h"
#include "imaging/Bitmap32.h"

namespace dravik::browse {

// The grid widget as the loader sees it; asked on the UI thread only.
class IThumbGridView {
public:
    virtual ~IThumbGridView() = default;
    // The cell under the top-left corner of the visible area (the grid's own probe points), or -1.
    virtual int FirstVisibleCell() const = 0;
    // The box a thumbnail is reduced into.
    virtual int ThumbWidth() const = 0;
    virtual int ThumbHeight() const = 0;
    // Device pixels per widget pixel of the screen the grid is on.
    virtual double DevicePixelRatio() const { return 1.0; }
};

// Reads the picture of a RAW file's cell, upright and reduced toward W x H, into Target.
using ThumbnailReader = std::function<bool(imaging::Bitmap32& Target, const QString& FileName, int W, int H)>;
// Makes one reader per loader thread, called on that thread (each gets its own RAW decoder).
using ThumbnailReaderFactory = std::function<ThumbnailReader()>;

// The background thumbnail loader: a QObject on the UI thread driving decoder threads.
//
// Each thread runs passes: it picks the first cell that still needs a picture, starting at the
// top-left visible cell (FindFirstVisible, then FindFirstAny), reads the thumbnail or makes the
// folder picture on its own, and hands the result back (ApplyPreview). Picking and applying run on
// the UI thread through queued calls the thread waits for. A picked cell is claimed for the
// current folder generation, so two threads never load the same cell. Every change of Folder
// starts a new generation, and a pass of an older generation skips its remaining steps, so no
// picture of a folder the user has left reaches the grid. When nothing is left and no thread is
// still working, the loader pauses itself and emits OnFinished once.
class TThreadPreview : public QObject {
    Q_OBJECT
public:
    // Threads: number of decoder threads (at least 1). Factory: null for the RAW decoder.
    explicit TThreadPreview(int Threads = 2, ThumbnailReaderFactory Factory = {}, QObject* parent = nullptr);
    // Stops the threads and waits for them.
    ~TThreadPreview() override;

    void PauseLoad();
    void ResumeLoad();
    // Ends the threads after their current step and waits for them; the loader stays unusable.
    void StopLoad();
    bool IsPaused() const { return Pause.load(); }
    bool IsStopped() const { return Stop.load(); }

    const QString& Folder() const { return FFolder; }
    // A different value (exact comparison) starts a new folder generation.
    void SetFolder(const QString& Value);
    int FolderCounter() const { return FFolderCounter.load(); }

    // Lists Path into Grid (parent cell unless Path is a root, sub-folders, RAW files) and
    // resumes loading; with RefreshOnly the cells stay and every file cell is marked for reload.
    // Returns the folder shown ("/"-separated, with a trailing "/"). SubfolderPaths receives the
    // paths of the sub-folder cells. Nothing happens when Path is the current Folder.
    QString ShowFolder(const QString& Path, TBrowserGridModel* Grid, IThumbGridView* View, bool RefreshOnly,
                       const TCellPicture& NoPhoto, const TCellPicture& ParentPicture,
                       const TCellPicture& FolderPicture, QStringList& SubfolderPaths);

    // The folder picture twice as large (null for none). On a grid of two or more device pixels
    // per widget pixel a folder's picture is then composed on it, its thumbnails read for slots
    // twice as large, so the grid draws them one to one on the device.
    void SetFolderPictureTwice(TCellPicture Picture) { FolderImageTwice = std::move(Picture); }

    // A copy of FolderPicture with the thumbnails of the folder's first four RAW files in its
    // four slots; a file that cannot be read leaves its slot empty. Scale: FolderPicture is that
    // many times as large as the picture the slots are given for.
    static imaging::Bitmap32 MakeFolderPreview(const QString& Folder, const imaging::Bitmap32& FolderPicture,
                                               const ThumbnailReader& Reader, int Scale = 1);
    // The four slots of a folder picture: left, top, right (exclusive), bottom (exclusive).
    static constexpr int kFolderSlots[4][4] = {{12, 21, 91, 79}, {96, 21, 175, 79}, {12, 85, 91, 143}, {96, 85, 175, 143}};
    static constexpr int kFolderSlotWidth = 79;
    static constexpr int kFolderSlotHeight = 58;

    // The reader used when no factory is given: a RAW decoder's embedded thumbnail, or the
    // reduced development of a file without one.
    static ThumbnailReader RawThumbnailReader();
    // Readers that show a photograph's stored editor settings (see TThumbnailMaker).
    static ThumbnailReaderFactory EditedThumbnailReaders(const QString& AppDataDir, const QString& CacheDir);

    TCellPicture FolderImage;
    TCellPicture FolderImageTwice;
    TCellPicture NoPhotoImage;
    QStringList FolderList; // paths of the sub-folders, in the order of their cells

signals:
    void OnStarted();
    void OnFinished();

private:
    struct Pass;
    struct HandOver;

    void Execute(int ThreadIndex);
    bool RunOnUi(std::function<void()> Fn);
    bool StepAllowed(int Generation) const;
    void TakeCell(Pass& P, int Index, bool AsFile);
    void FindFirstVisible(Pass& P);
    // Returns true when other threads still hold cells (the caller waits a little and retries).
    bool FindFirstAny(Pass& P);
    void LoadPreview(Pass& P, const ThumbnailReader& Reader) const;
    void ApplyPreview(Pass& P);
    void Wake();
    void Sleep(int Ms);

    std::atomic<bool> Pause{true};
    std::atomic<bool> Stop{false};
    std::atomic<int> FFolderCounter{0};
    QString FFolder;
    QPointer<TBrowserGridModel> FModel; // UI thread only
    std::atomic<bool> FAttached{false}; // a grid has been given: what the threads may read
    IThumbGridView* FView = nullptr;
    ThumbnailReaderFactory FFactory;

    std::mutex FWakeMutex;
    std::condition_variable FWake;
    std::vector<std::thread> FThreads; // last: joined before anything above goes
};

} // namespace dravik::browse
