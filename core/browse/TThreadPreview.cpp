#include "browse/TThreadPreview.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include "browse/FolderListing.h"
#include "browse/RawExtensions.h"
#include "browse/ThumbnailMaker.h"
#include "imaging/ImageAdjustments.h"
#include "raw/TPyLibraw.h"

namespace dravik::browse {

using imaging::Bitmap32;

// The work of one pass of one thread: the cell taken, and what was read for it.
struct TThreadPreview::Pass {
    int Generation = 0;
    int FirstIndex = -1;
    QString FirstFile;   // full path of the file of the cell, or empty
    QString FirstFolder; // full path of the sub-folder of the cell, with a trailing "/", or empty
    int ThumbW = 0;
    int ThumbH = 0;
    TCellPicture FolderPicture; // taken on the UI thread with the cell
    int FolderScale = 1;        // FolderPicture is this many times the size of the plain one
    Bitmap32 Preview;
    std::unique_ptr<Bitmap32> PreviewFolder;
    bool OthersWorking = false; // nothing to take, but other threads still hold cells
};

namespace {

TBrowserCell makeCell(const QString& Caption, TBrowserCellTag Tag, TCellPicture Picture)
{
    TBrowserCell c;
    c.Caption = Caption;
    c.Tag = Tag;
    c.Picture = std::move(Picture);
    return c;
}

const QString kParentCaption = QStringLiteral("<..>");

} // namespace

// A queued call the calling thread waits for; abandoned when the loader stops meanwhile.
struct TThreadPreview::HandOver {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    bool Abandoned = false;
};

TThreadPreview::TThreadPreview(int Threads, ThumbnailReaderFactory Factory, QObject* parent)
    : QObject(parent)
    , FFactory(Factory ? std::move(Factory) : ThumbnailReaderFactory([] { return RawThumbnailReader(); }))
{
    const int n = std::max(1, Threads);
    for (int i = 0; i < n; ++i)
        FThreads.emplace_back([this, i] { Execute(i); });
}

TThreadPreview::~TThreadPreview()
{
    StopLoad();
}

ThumbnailReader TThreadPreview::RawThumbnailReader()
{
    auto decoder = std::make_shared<raw::TPyLibraw>();
    return [decoder](Bitmap32& Target, const QString& FileName, int W, int H) {
        return EmbeddedOrDeveloped(*decoder, FileName, W, H, Target);
    };
}

ThumbnailReaderFactory TThreadPreview::EditedThumbnailReaders(const QString& AppDataDir, const QString& CacheDir)
{
    return [AppDataDir, CacheDir]() -> ThumbnailReader {
        auto maker = std::make_shared<TThumbnailMaker>(AppDataDir, CacheDir);
        return [maker](Bitmap32& Target, const QString& FileName, int W, int H) {
            return maker->Make(Target, FileName, W, H);
        };
    };
}

void TThreadPreview::PauseLoad()
{
    Pause = true;
}

void TThreadPreview::ResumeLoad()
{
    Pause = false;
    Wake();
}

void TThreadPreview::StopLoad()
{
    Pause = false;
    Stop = true;
    Wake();
    for (std::thread& t : FThreads) {
        if (t.joinable())
            t.join();
    }
}

void TThreadPreview::SetFolder(const QString& Value)
{
    if (Value == FFolder)
        return;
    FFolderCounter.fetch_add(1);
    FFolder = Value;
}

void TThreadPreview::Wake()
{
    {
        std::lock_guard lock(FWakeMutex);
    }
    FWake.notify_all();
}

void TThreadPreview::Sleep(int Ms)
{
    std::unique_lock lock(FWakeMutex);
    FWake.wait_for(lock, std::chrono::milliseconds(Ms));
}

bool TThreadPreview::StepAllowed(int Generation) const
{
    return !Stop.load() && !Pause.load() && FFolderCounter.load() == Generation;
}

bool TThreadPreview::RunOnUi(std::function<void()> Fn)
{
    // The step owns copies of everything it touches (the pass is shared), so a thread that stops
    // waiting leaves nothing dangling behind, even when the UI thread is inside the step (a slot
    // of OnFinished or of the grid may stop the loader).
    auto h = std::make_shared<HandOver>();
    QMetaObject::invokeMethod(
        this,
        [h, Fn = std::move(Fn)] {
            {
                std::lock_guard lock(h->Mutex);
                if (h->Abandoned)
                    return;
            }
            try {
                Fn();
            } catch (...) {
                // A failing step on the UI thread leaves the cell as it was.
            }
            std::lock_guard lock(h->Mutex);
            h->Finished = true;
            h->Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(h->Mutex);
    while (!h->Finished) {
        if (Stop.load()) {
            h->Abandoned = true;
            return false;
        }
        h->Done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

QString TThreadPreview::ShowFolder(const QString& PathIn, TBrowserGridModel* Grid, IThumbGridView* View,
                                   bool RefreshOnly, const TCellPicture& NoPhoto, const TCellPicture& ParentPicture,
                                   const TCellPicture& FolderPicture, QStringList& SubfolderPaths)
{
    const QString Path = WithTrailingSlash(PathIn);
    if (Path == FFolder)
        return Path;
    PauseLoad();
    if (Grid && !RefreshOnly)
        Grid->Clear();
    SubfolderPaths.clear();

    QStringList files;
    if (!ListFolder(Path, nullptr, &files, -1)) {
        // A folder that cannot be listed: only the way up, and the loader stays paused.
        if (Grid && !RefreshOnly && !Path.isEmpty() && !IsFolderRoot(Path) && !ParentFolder(Path).isEmpty())
            Grid->Append(makeCell(kParentCaption, ctParent, ParentPicture));
        SetFolder(Path);
        FModel = Grid;
        FView = View;
        return Path;
    }
    QStringList folderNames;
    ListSubfolders(Path, folderNames, SubfolderPaths);

    if (Grid) {
        if (!RefreshOnly) {
            std::vector<TBrowserCell> cells;
            cells.reserve(size_t(folderNames.size() + files.size() + 1));
            if (!IsFolderRoot(Path))
                cells.push_back(makeCell(kParentCaption, ctParent, ParentPicture));
            for (const QString& name : folderNames)
                cells.push_back(makeCell(name, ctFolder, FolderPicture));
            for (const QString& name : files)
                cells.push_back(makeCell(name, ctFile, {}));
            Grid->SetCells(std::move(cells));
        } else {
            for (int i = 0; i < Grid->Count(); ++i) {
                TBrowserCell& c = Grid->MutableCell(i);
                if (c.Tag == ctFile || c.Tag == ctNoPhoto)
                    c.NeedsReload = true;
            }
        }
    }

    FolderImage = FolderPicture;
    NoPhotoImage = NoPhoto;
    SetFolder(Path);
    FolderList = SubfolderPaths;
    FModel = Grid;
    FView = View;
    FAttached = Grid != nullptr;
    emit OnStarted();
    ResumeLoad();
    return Path;
}

void TThreadPreview::TakeCell(Pass& P, int Index, bool AsFile)
{
    TBrowserCell& cell = FModel->MutableCell(Index);
    P.FirstIndex = Index;
    if (AsFile) {
        P.FirstFile = FFolder + cell.Caption;
        cell.NeedsReload = false;
    } else {
        const bool hasParent = FModel->Count() > 0 && FModel->Cell(0).Tag == ctParent;
        const int entry = hasParent ? Index - 1 : Index;
        if (entry >= 0 && entry < FolderList.size())
            P.FirstFolder = WithTrailingSlash(FolderList[entry]);
    }
    cell.ClaimGeneration = P.Generation;
    P.ThumbW = FView ? FView->ThumbWidth() : 0;
    P.ThumbH = FView ? FView->ThumbHeight() : 0;
    const bool twice = FolderImageTwice && FView && FView->DevicePixelRatio() > 1.0;
    P.FolderPicture = twice ? FolderImageTwice : FolderImage;
    P.FolderScale = twice ? 2 : 1;
}

void TThreadPreview::FindFirstVisible(Pass& P)
{
    P.FirstIndex = -1;
    P.FirstFile.clear();
    P.FirstFolder.clear();
    if (!FModel)
        return;
    int start = FView ? FView->FirstVisibleCell() : 0;
    if (!FModel->IsValidIndex(start))
        start = 0;
    for (int i = start; i < FModel->Count(); ++i) {
        const TBrowserCell& c = FModel->Cell(i);
        if (c.ClaimGeneration == P.Generation)
            continue;
        if (c.Tag == ctFile && (TBrowserGridModel::PictureMissing(c) || c.NeedsReload)) {
            TakeCell(P, i, true);
            return;
        }
        if (c.Tag == ctFolder) {
            TakeCell(P, i, false);
            return;
        }
    }
}

bool TThreadPreview::FindFirstAny(Pass& P)
{
    P.FirstIndex = -1;
    P.FirstFile.clear();
    P.FirstFolder.clear();
    if (!FModel)
        return false;
    bool othersWorking = false;
    for (int i = 0; i < FModel->Count(); ++i) {
        const TBrowserCell& c = FModel->Cell(i);
        if (c.ClaimGeneration == P.Generation) {
            othersWorking = true;
            continue;
        }
        if ((c.Tag == ctFile || c.Tag == ctNoPhoto) && (TBrowserGridModel::PictureMissing(c) || c.NeedsReload)) {
            TakeCell(P, i, true);
            return false;
        }
        if (c.Tag == ctFolder) {
            TakeCell(P, i, false);
            return false;
        }
    }
    if (othersWorking)
        return true;
    // Every cell has its picture: rest until the next folder.
    Pause = true;
    emit OnFinished();
    return false;
}

void TThreadPreview::LoadPreview(Pass& P, const ThumbnailReader& Reader) const
{
    if (!P.FirstFile.isEmpty()) {
        P.Preview.clear();
        if (QFileInfo(P.FirstFile).isFile() && IsRawFile(P.FirstFile)) {
            if (!Reader(P.Preview, P.FirstFile, P.ThumbW, P.ThumbH))
                P.Preview.clear();
            // The decoder's reduced-scale decode stops at the first scale not below the box.
            if (!P.Preview.isEmpty() && P.ThumbW > 0 && P.ThumbH > 0
                && (P.Preview.width() > P.ThumbW || P.Preview.height() > P.ThumbH))
                imaging::ResizeBitmap32(&P.Preview, P.ThumbW, P.ThumbH, true);
        }
    } else if (!P.FirstFolder.isEmpty() && QFileInfo(P.FirstFolder).isDir() && P.FolderPicture) {
        P.PreviewFolder = std::make_unique<Bitmap32>(MakeFolderPreview(P.FirstFolder, *P.FolderPicture, Reader, P.FolderScale));
    }
}

void TThreadPreview::ApplyPreview(Pass& P)
{
    if (Stop.load() || FFolderCounter.load() != P.Generation || !FModel || !FModel->IsValidIndex(P.FirstIndex))
        return;
    TBrowserCell& cell = FModel->MutableCell(P.FirstIndex);
    if (cell.ClaimGeneration == P.Generation)
        cell.ClaimGeneration = -1;
    if (Pause.load())
        return; // the cell is found again after the loader resumes
    if (cell.Tag == ctFolder) {
        // A folder that vanished after the listing keeps the plain folder picture and counts as done.
        TCellPicture picture = P.PreviewFolder ? TCellPicture(std::move(P.PreviewFolder)) : FolderImage;
        FModel->SetPicture(P.FirstIndex, std::move(picture), ctFolderPreviewed);
    } else if (cell.Tag == ctFile || cell.Tag == ctNoPhoto) {
        if (QFileInfo(P.FirstFile).path().compare(QFileInfo(FFolder + u'x').path(), Qt::CaseInsensitive) != 0)
            return;
        if (P.Preview.isEmpty()) {
            // Also the end of a file that vanished after the listing, so the loader comes to rest.
            TCellPicture none = NoPhotoImage;
            if (!none) {
                auto blank = std::make_shared<Bitmap32>(2, 2);
                blank->fill(imaging::makeColor(128, 128, 128));
                none = blank;
            }
            FModel->SetPicture(P.FirstIndex, std::move(none), ctNoPhoto);
        } else {
            FModel->SetPicture(P.FirstIndex, std::make_shared<Bitmap32>(std::move(P.Preview)), ctFile);
        }
    }
}

void TThreadPreview::Execute(int /*ThreadIndex*/)
{
    ThumbnailReader reader;
    try {
        reader = FFactory();
    } catch (...) {
        return;
    }
    // The result of one pass is applied in the same hand-over that picks the cell of the next
    // pass, so a cell costs the thread one wait for the UI thread instead of two or three.
    std::shared_ptr<Pass> loaded;
    while (!Stop.load()) {
        if (Pause.load() || !FAttached.load()) {
            Sleep(100);
            continue;
        }
        auto next = std::make_shared<Pass>();
        next->Generation = FFolderCounter.load();
        try {
            const bool ran = RunOnUi([this, loaded, next] {
                // An older generation's result is dropped inside ApplyPreview.
                if (loaded)
                    ApplyPreview(*loaded);
                if (!StepAllowed(next->Generation))
                    return;
                FindFirstVisible(*next);
                if (next->FirstIndex == -1)
                    next->OthersWorking = FindFirstAny(*next);
            });
            loaded.reset();
            if (!ran)
                break;
            if (next->FirstIndex >= 0) {
                if (StepAllowed(next->Generation))
                    LoadPreview(*next, reader);
                loaded = next; // applied (or its claim given back) in the next hand-over
            }
        } catch (...) {
            // One bad file never ends the loader.
            loaded.reset();
        }
        if (next->OthersWorking)
            Sleep(10);
    }
}

Bitmap32 TThreadPreview::MakeFolderPreview(const QString& Folder, const Bitmap32& FolderPicture,
                                           const ThumbnailReader& Reader, int Scale)
{
    Scale = std::max(1, Scale);
    Bitmap32 result(FolderPicture);
    try {
        QStringList files;
        ListFolder(Folder, nullptr, &files, 4);
        const QString base = WithTrailingSlash(Folder);
        for (int k = 0; k < files.size() && k < 4; ++k) {
            try {
                const QString path = base + files[k];
                if (!QFileInfo(path).isFile())
                    continue;
                Bitmap32 thumb;
                if (!Reader(thumb, path, kFolderSlotWidth * Scale, kFolderSlotHeight * Scale) || thumb.isEmpty())
                    continue;
                const imaging::IntRect slot{kFolderSlots[k][0] * Scale, kFolderSlots[k][1] * Scale,
                                            kFolderSlots[k][2] * Scale, kFolderSlots[k][3] * Scale};
                const imaging::IntRect r = imaging::FitRectToAspect(slot, thumb.width(), thumb.height(), 2, 2);
                if (r.width() < 1 || r.height() < 1)
                    continue;
                imaging::ResizeBitmap32(&thumb, r.width(), r.height(), false);
                for (int y = 0; y < thumb.height(); ++y) {
                    const int ty = r.Top + y;
                    if (ty < 0 || ty >= result.height())
                        continue;
                    for (int x = 0; x < thumb.width(); ++x) {
                        const int tx = r.Left + x;
                        if (tx >= 0 && tx < result.width())
                            result.setPixel(tx, ty, thumb.pixel(x, y) | imaging::kAlphaMask);
                    }
                }
            } catch (...) {
                // one file's failure leaves its slot empty
            }
        }
    } catch (...) {
        return FolderPicture;
    }
    return result;
}

} // namespace dravik::browse
