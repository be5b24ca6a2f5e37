/*
 * Tests for TThreadPreview, which lists a folder into a TBrowserGridModel and fills the cell
 * pictures on worker threads. FakeView reports the visible cell, the thumbnail box and the pixel
 * ratio; FakeReader makes solid pictures coloured by source folder and records every file it
 * reads. Worker results reach the grid only through the event loop, so the fixture makes sure a
 * QCoreApplication exists. Each test calls show and then pumps events until settle sees OnFinished
 * and a paused loader. The last test calls MakeFolderPreview directly to check how thumbnails are
 * placed in the folder picture's slots.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FolderFixture.h"
#include "TestSamples.h"
#include "browse/RawExtensions.h"
#include "browse/TThreadPreview.h"

using namespace dravik::browse;
using dravik::imaging::Bitmap32;
using dravik::test::pumpFor;
using dravik::test::pumpUntil;
using dravik::test::writeFile;

namespace {

// The base folder picture's colour, which tells untouched folder-picture pixels from thumbnail
// pixels.
constexpr uint32_t kFolderGrey = 0xFF808080u;
constexpr uint32_t kNoPhotoBlue = 0xFF0000FFu;

// The grid widget's side: which cell is at the top-left of the visible area, and the thumbnail box.
struct FakeView : IThumbGridView {
    // Stays -1 unless a test sets it; VisibleCellsComeFirst uses 21 to move where loading starts.
    int firstVisible = -1;
    int FirstVisibleCell() const override { return firstVisible; }
    int ThumbWidth() const override { return 100; }
    int ThumbHeight() const override { return 75; }
    // The loader reads this when it composes folder pictures; the ratio test sets 1.0, 1.5 and
    // 2.0.
    double ratio = 1.0;
    double DevicePixelRatio() const override { return ratio; }
};

// Stands in for the RAW decoder: a W x H picture whose colour tells the folder it came from;
// files named "bad..." fail. Records every file read, in order.
struct FakeReader {
    // Guards calls, because the reader runs on several worker threads at once.
    std::mutex mutex;
    std::vector<QString> calls;
    // Atomic because the test thread sets it while workers read it.
    std::atomic<int> delayMs{0};

    // The colour depends only on the file's folder, with alpha forced opaque. A pixel therefore
    // shows which folder's load produced a picture, and "/x" in any folder gives that folder's
    // colour.
    static uint32_t colourOfFolder(const QString& file)
    {
        return 0xFF000000u | (qHash(QFileInfo(file).absolutePath()) & 0x00FFFFFFu);
    }
    int callsFor(const QString& name)
    {
        std::lock_guard lock(mutex);
        // Matches on "/" plus the name, so only that exact file name counts, and repeated reads of
        // one file are all counted.
        return int(std::count_if(calls.begin(), calls.end(), [&](const QString& c) { return c.endsWith(u'/' + name); }));
    }
    size_t callCount()
    {
        std::lock_guard lock(mutex);
        return calls.size();
    }
    ThumbnailReaderFactory factory()
    {
        // Each call makes a new reader, but all of them write to this FakeReader; it is declared
        // before loader, so it outlives the loader's threads.
        return [this] {
            return ThumbnailReader([this](Bitmap32& target, const QString& file, int w, int h) {
                {
                    std::lock_guard lock(mutex);
                    calls.push_back(file);
                }
                if (delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
                if (QFileInfo(file).fileName().startsWith(QLatin1String("bad")))
                    return false;
                // A zero or negative box gets a 4 x 3 picture, so a successful read always has a
                // size.
                target.setSize(w > 0 ? w : 4, h > 0 ? h : 3);
                target.fill(colourOfFolder(file));
                return true;
            });
        };
    }
};

TCellPicture solid(int w, int h, uint32_t colour)
{
    auto b = std::make_shared<Bitmap32>(w, h);
    b->fill(colour);
    return b;
}

class ThumbLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only one QCoreApplication may exist per process; argc and argv are static because Qt
        // needs them to stay valid for the application's whole life.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "dravik_unit_tests";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        ASSERT_TRUE(root.isValid());
    }
    void TearDown() override
    {
        // The loader goes before the application, so its threads and queued calls end while the
        // event loop still exists.
        loader.reset();
        app.reset();
    }

    void makeLoader(int threads, ThumbnailReaderFactory factory = {})
    {
        if (!factory)
            factory = reader.factory();
        loader = std::make_unique<TThreadPreview>(threads, std::move(factory));
        QObject::connect(loader.get(), &TThreadPreview::OnStarted, [this] { ++started; });
        QObject::connect(loader.get(), &TThreadPreview::OnFinished, [this] { ++finished; });
    }
    QString show(const QString& path, bool refreshOnly = false)
    {
        return loader->ShowFolder(path, &grid, &view, refreshOnly, noPhoto, parentPicture, folderPicture, subfolders);
    }
    // Done means at least one OnFinished has arrived and the loader is paused.
    bool settle() { return pumpUntil([this] { return finished > 0 && loader->IsPaused(); }); }
    QString mk(const QString& relative)
    {
        const QString p = root.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(p));
        return p;
    }
    void touch(const QString& path) { ASSERT_TRUE(writeFile(path, "not really a RAW file")); }
    int cellOf(const char* caption) const { return grid.GetImageIndexByCaption(QString::fromUtf8(caption)); }

    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir root;
    FakeReader reader;
    FakeView view;
    TBrowserGridModel grid;
    std::unique_ptr<TThreadPreview> loader;
    TCellPicture noPhoto = solid(8, 6, kNoPhotoBlue);
    TCellPicture parentPicture = solid(8, 6, 0xFF00FF00u);
    // 188 x 156 matches the slot layout the last test checks for folder previews.
    TCellPicture folderPicture = solid(188, 156, kFolderGrey);
    QStringList subfolders;
    int started = 0;
    int finished = 0;
};

TEST_F(ThumbLoaderTest, EmptyFolderPausesWithOneFinished)
{
    makeLoader(2);
    const QString empty = mk(QStringLiteral("empty"));
    // The returned folder always ends with "/", and an empty folder holds only the "<..>" parent
    // cell.
    EXPECT_EQ(show(empty), empty + u'/');
    ASSERT_EQ(grid.Count(), 1);
    EXPECT_EQ(grid.Cell(0).Tag, ctParent);
    EXPECT_EQ(grid.Cell(0).Caption, QStringLiteral("<..>"));
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(settle());
    // Pumping on after settling checks that no second OnFinished and no reads arrive late.
    pumpFor(300);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(loader->IsPaused());
    EXPECT_EQ(reader.callCount(), 0u);
}

TEST_F(ThumbLoaderTest, EveryCellGetsItsPictureOnceAndTheLoaderRests)
{
    makeLoader(2);
    const QString dir = mk(QStringLiteral("shoot"));
    for (const char* n : {"img10.cr2", "IMG1.CR2", "bad.nef", "img2.cr2", "x.jpg"})
        touch(dir + u'/' + QString::fromUtf8(n));
    mk(QStringLiteral("shoot/sub"));
    mk(QStringLiteral("shoot/.hidden"));
    mk(QStringLiteral("shoot/Another"));
    touch(dir + QStringLiteral("/sub/one.dng"));
    touch(dir + QStringLiteral("/sub/two.dng"));
    show(dir);

    QStringList captions;
    for (int i = 0; i < grid.Count(); ++i)
        captions << grid.Cell(i).Caption;
    // Order is the parent, then the visible sub-folders sorted naturally, then the RAW files
    // sorted naturally. ".hidden" and "x.jpg" are left out, and "bad.nef" sorts before "IMG1.CR2".
    EXPECT_EQ(captions, (QStringList{QStringLiteral("<..>"), QStringLiteral("Another"), QStringLiteral("sub"),
                                     QStringLiteral("bad.nef"), QStringLiteral("IMG1.CR2"), QStringLiteral("img2.cr2"),
                                     QStringLiteral("img10.cr2")}));
    // Only the listed sub-folders are reported back, with full paths and no trailing slash.
    EXPECT_EQ(subfolders, (QStringList{dir + QStringLiteral("/Another"), dir + QStringLiteral("/sub")}));
    ASSERT_TRUE(settle());
    pumpFor(200);
    EXPECT_EQ(finished, 1);

    for (const char* n : {"IMG1.CR2", "img2.cr2", "img10.cr2"}) {
        const TBrowserCell& c = grid.Cell(cellOf(n));
        EXPECT_EQ(c.Tag, ctFile) << n;
        ASSERT_TRUE(c.Picture) << n;
        EXPECT_EQ(c.Picture->width(), view.ThumbWidth()) << n;
        EXPECT_EQ(reader.callsFor(QString::fromUtf8(n)), 1) << n << ": two threads never load one cell twice";
    }
    EXPECT_EQ(grid.Cell(cellOf("bad.nef")).Tag, ctNoPhoto);
    EXPECT_EQ(grid.Cell(cellOf("bad.nef")).Picture, noPhoto);
    EXPECT_EQ(grid.Cell(cellOf("sub")).Tag, ctFolderPreviewed);
    // "sub" holds files, so it gets a newly composed picture rather than the shared folderPicture.
    EXPECT_NE(grid.Cell(cellOf("sub")).Picture, folderPicture);
    // An empty sub-folder still gets its (plain) folder picture and counts as done.
    EXPECT_EQ(grid.Cell(cellOf("Another")).Tag, ctFolderPreviewed);
    // An empty sub-folder's picture is compared by content, since only its pixels are promised to
    // match.
    EXPECT_EQ(*grid.Cell(cellOf("Another")).Picture, *folderPicture);
    EXPECT_EQ(reader.callsFor(QStringLiteral("x.jpg")), 0);
}

TEST_F(ThumbLoaderTest, FolderPicturesAreComposedAtTheGridsDevicePixelRatio)
{
    makeLoader(2);
    // A double-size base picture: ratio 1.0 uses the 188-wide one, while 1.5 and 2.0 both use the
    // 376-wide one, so any ratio above 1 picks the larger picture.
    loader->SetFolderPictureTwice(solid(376, 312, kFolderGrey));
    const struct {
        const char* folder;
        double ratio;
        int width;
    } cases[] = {{"plain", 1.0, 188}, {"hidpi", 2.0, 376}, {"between", 1.5, 376}, {"plainAgain", 1.0, 188}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        view.ratio = c.ratio;
        const QString dir = mk(QString::fromUtf8(c.folder) + QStringLiteral("/sub"));
        touch(dir + QStringLiteral("/one.dng"));
        finished = 0;
        show(root.filePath(QString::fromUtf8(c.folder)));
        ASSERT_TRUE(settle());
        const TBrowserCell& sub = grid.Cell(cellOf("sub"));
        EXPECT_EQ(sub.Tag, ctFolderPreviewed);
        ASSERT_TRUE(sub.Picture);
        EXPECT_EQ(sub.Picture->width(), c.width);
        // The height keeps the base aspect, for example 376 * 156 / 188 = 312.
        EXPECT_EQ(sub.Picture->height(), c.width * 156 / 188);
        // The thumbnail's colour fills the first slot's centre, at the picture's scale.
        const int s = c.width / 188;
        EXPECT_EQ(sub.Picture->pixel(s * 51, s * 50), FakeReader::colourOfFolder(dir + QStringLiteral("/one.dng")));
    }
}

TEST_F(ThumbLoaderTest, LeavingAFolderMidLoadShowsNoPictureOfIt)
{
    makeLoader(2);
    // Each read takes 15 ms, so folder "a" is still loading when the test switches to "b".
    reader.delayMs = 15;
    const QString a = mk(QStringLiteral("a"));
    const QString b = mk(QStringLiteral("b"));
    for (int i = 0; i < 12; ++i) {
        touch(a + QStringLiteral("/a%1.cr2").arg(i));
        touch(b + QStringLiteral("/b%1.cr2").arg(i));
    }
    // Both colours come from the folder path alone, and they must differ or the test could not
    // tell the folders apart.
    const uint32_t colourA = FakeReader::colourOfFolder(a + QStringLiteral("/x"));
    const uint32_t colourB = FakeReader::colourOfFolder(b + QStringLiteral("/x"));
    ASSERT_NE(colourA, colourB);

    int appliedA = 0;
    int wrong = 0;
    bool inB = false;
    // Before the switch this counts file pictures from "a"; after it, any file picture not
    // coloured like "b" counts as wrong.
    QObject::connect(&grid, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&) {
        const TBrowserCell& c = grid.Cell(from.row());
        if (!c.Picture || c.Tag != ctFile)
            return;
        const uint32_t colour = c.Picture->pixel(0, 0);
        if (!inB)
            appliedA += colour == colourA;
        else if (colour != colourB)
            ++wrong;
    });
    show(a);
    // At least two pictures from "a" must have arrived, so the switch happens mid-load.
    ASSERT_TRUE(pumpUntil([&] { return appliedA >= 2; }));
    inB = true;
    show(b);
    ASSERT_TRUE(settle());
    EXPECT_EQ(wrong, 0);
    for (int i = 1; i < grid.Count(); ++i) {
        ASSERT_TRUE(grid.Cell(i).Picture) << i;
        EXPECT_EQ(grid.Cell(i).Picture->pixel(0, 0), colourB) << i;
    }
    // Both folders together hold 24 files, so fewer reads show that loading of "a" was cut short.
    EXPECT_LT(reader.callCount(), 24u) << "folder a should not have been loaded to the end";
}

TEST_F(ThumbLoaderTest, VisibleCellsComeFirst)
{
    // One thread makes the read order fixed.
    makeLoader(1);
    const QString dir = mk(QStringLiteral("many"));
    for (int i = 0; i < 30; ++i)
        touch(dir + QStringLiteral("/f%1.cr2").arg(i, 2, 10, QLatin1Char('0')));
    // Cell 21 holds f20, so f20 to f29 are read first as calls 0 to 9, then loading wraps to f00.
    view.firstVisible = 21; // cell 21 holds f20 (cell 0 is the parent)
    show(dir);
    ASSERT_TRUE(settle());
    ASSERT_EQ(reader.callCount(), 30u);
    // The lock is held while calls is read, as it is on every access.
    std::lock_guard lock(reader.mutex);
    EXPECT_TRUE(reader.calls[0].endsWith(QLatin1String("/f20.cr2"))) << reader.calls[0].toStdString();
    EXPECT_TRUE(reader.calls[9].endsWith(QLatin1String("/f29.cr2")));
    EXPECT_TRUE(reader.calls[10].endsWith(QLatin1String("/f00.cr2"))) << "then from the first cell";
}

TEST_F(ThumbLoaderTest, SizeChangeReloadsFilesAndKeepsFolderPictures)
{
    makeLoader(2);
    const QString dir = mk(QStringLiteral("size"));
    for (const char* n : {"a.cr2", "b.cr2", "bad.cr2"})
        touch(dir + u'/' + QString::fromUtf8(n));
    mk(QStringLiteral("size/sub"));
    touch(dir + QStringLiteral("/sub/s.dng"));
    show(dir);
    ASSERT_TRUE(settle());
    const TCellPicture folderCell = grid.Cell(cellOf("sub")).Picture;
    const TCellPicture fileCell = grid.Cell(cellOf("a.cr2")).Picture;
    ASSERT_TRUE(folderCell && fileCell);
    const int cells = grid.Count();

    // What the page does when the size timer fires.
    finished = 0;
    // The page's resize sequence: clearing the folder first means showing the same folder again
    // counts as a change, and true keeps the existing cells.
    loader->PauseLoad();
    loader->SetFolder(QString());
    show(dir, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(grid.Count(), cells);
    // Files are read a second time at the new size, and a cell that failed before is tried again
    // and still ends as ctNoPhoto.
    EXPECT_EQ(reader.callsFor(QStringLiteral("a.cr2")), 2);
    EXPECT_EQ(reader.callsFor(QStringLiteral("b.cr2")), 2);
    EXPECT_EQ(reader.callsFor(QStringLiteral("bad.cr2")), 2) << "a cell without thumbnail is tried again";
    EXPECT_EQ(reader.callsFor(QStringLiteral("s.dng")), 1) << "the folder picture is not made again";
    // The folder cell keeps the same picture object, and the sub-folder's file is not read again.
    EXPECT_EQ(grid.Cell(cellOf("sub")).Picture, folderCell);
    EXPECT_NE(grid.Cell(cellOf("a.cr2")).Picture, fileCell);
    EXPECT_EQ(grid.Cell(cellOf("bad.cr2")).Tag, ctNoPhoto);

    // The same folder again without a size change does nothing.
    const int before = int(reader.callCount());
    // Without the clear and refresh, showing the current folder again starts no reads.
    show(dir);
    pumpFor(200);
    EXPECT_EQ(int(reader.callCount()), before);
}

TEST_F(ThumbLoaderTest, FilesAndFoldersVanishedAfterListingAreSettled)
{
    makeLoader(2);
    const QString dir = mk(QStringLiteral("vanish"));
    touch(dir + QStringLiteral("/gone.cr2"));
    touch(dir + QStringLiteral("/kept.cr2"));
    mk(QStringLiteral("vanish/gonedir"));
    show(dir);
    // The threads reach the grid only through the event loop, which has not run yet.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/gone.cr2")));
    ASSERT_TRUE(QDir(dir + QStringLiteral("/gonedir")).removeRecursively());
    ASSERT_TRUE(settle());
    // The missing file becomes ctNoPhoto without a read, and the missing folder gets the plain
    // folder picture and counts as done.
    EXPECT_EQ(grid.Cell(cellOf("gone.cr2")).Tag, ctNoPhoto);
    EXPECT_EQ(grid.Cell(cellOf("gonedir")).Tag, ctFolderPreviewed);
    EXPECT_EQ(grid.Cell(cellOf("gonedir")).Picture, folderPicture);
    EXPECT_EQ(grid.Cell(cellOf("kept.cr2")).Tag, ctFile);
    EXPECT_EQ(reader.callsFor(QStringLiteral("gone.cr2")), 0);
}

TEST_F(ThumbLoaderTest, FolderThatCannotBeListedLeavesOnlyTheWayUp)
{
    makeLoader(1);
    const QString dir = mk(QStringLiteral("full"));
    touch(dir + QStringLiteral("/a.cr2"));
    show(dir);
    ASSERT_TRUE(settle());
    finished = 0;
    started = 0;
    const QString missing = root.filePath(QStringLiteral("missing"));
    // A folder that cannot be listed still returns its path with a slash and keeps only the parent
    // cell. No load starts or finishes, and Folder() reports that path.
    EXPECT_EQ(show(missing), missing + u'/');
    ASSERT_EQ(grid.Count(), 1);
    EXPECT_EQ(grid.Cell(0).Tag, ctParent);
    EXPECT_TRUE(subfolders.isEmpty());
    pumpFor(300);
    EXPECT_TRUE(loader->IsPaused());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(loader->Folder(), missing + u'/');
}

TEST_F(ThumbLoaderTest, RootFolderHasNoParentCellAndFolderChangesCountGenerations)
{
    makeLoader(1);
    // Pausing first keeps any worker from reading the real root; the root's first cell is not a
    // parent cell.
    loader->PauseLoad();
    show(QStringLiteral("/"));
    ASSERT_GT(grid.Count(), 0);
    EXPECT_NE(grid.Cell(0).Tag, ctParent);
    loader->PauseLoad();
    // FolderCounter rises only when SetFolder is given a different folder: "/" again keeps g, and
    // "/tmp/" gives g + 1.
    const int g = loader->FolderCounter();
    loader->SetFolder(QStringLiteral("/"));
    EXPECT_EQ(loader->FolderCounter(), g);
    loader->SetFolder(QStringLiteral("/tmp/"));
    EXPECT_EQ(loader->FolderCounter(), g + 1);
}

TEST_F(ThumbLoaderTest, StopsPromptlyWhileWorkIsHandedOver)
{
    makeLoader(2);
    reader.delayMs = 20;
    const QString dir = mk(QStringLiteral("stop"));
    for (int i = 0; i < 40; ++i)
        touch(dir + QStringLiteral("/s%1.cr2").arg(i));
    show(dir);
    // After 60 ms with reads of 20 ms each, most of the 40 files are still waiting.
    pumpFor(60);
    // The event loop does not run from here on: the threads wait for hand-overs that never run.
    const auto t0 = std::chrono::steady_clock::now();
    // Destroying the loader must return within 2 s even though no event loop runs to take the
    // workers' results.
    loader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    // Pumping afterwards runs any calls left queued by the destroyed loader; the test only needs
    // this not to crash.
    pumpFor(50); // queued calls of the destroyed loader are dropped
}

TEST_F(ThumbLoaderTest, SlotsOfTheLoaderMayStopIt)
{
    // A slot that runs inside a hand-over (the grid's change, the end of the folder) stops the
    // loader, as a window that closes meanwhile does: the threads must not wait for that step.
    makeLoader(2);
    reader.delayMs = 5;
    const QString dir = mk(QStringLiteral("stopping"));
    for (int i = 0; i < 20; ++i)
        touch(dir + QStringLiteral("/s%1.cr2").arg(i));
    int applied = 0;
    QObject::connect(&grid, &QAbstractItemModel::dataChanged, [&] {
        // StopLoad runs inside the grid's change signal, on the third picture applied.
        if (++applied == 3)
            loader->StopLoad();
    });
    show(dir);
    ASSERT_TRUE(pumpUntil([&] { return loader->IsStopped(); }));
    pumpFor(100);
    // Exactly 3 pictures were applied, so nothing reached the grid after the stop.
    EXPECT_EQ(applied, 3);

    // The same from OnFinished.
    loader.reset();
    finished = 0;
    makeLoader(2);
    // The same stop from OnFinished, on an empty folder, so finishing is the only step that runs.
    QObject::connect(loader.get(), &TThreadPreview::OnFinished, [this] { loader->StopLoad(); });
    show(mk(QStringLiteral("empty-stop")));
    ASSERT_TRUE(pumpUntil([&] { return loader->IsStopped(); }));
    EXPECT_EQ(finished, 1);
}

TEST_F(ThumbLoaderTest, RealSamplesGetUprightThumbnailsInTheBox)
{
    QStringList samples;
    for (const QString& s : dravik::test::allSamples())
        if (IsRawFile(s))
            samples << s;
    if (samples.isEmpty())
        GTEST_SKIP() << "no samples in " << dravik::test::samplesDir().toStdString();
    // The real RAW thumbnail reader replaces FakeReader here.
    makeLoader(2, [] { return TThreadPreview::RawThumbnailReader(); });
    const QString dir = mk(QStringLiteral("samples"));
    for (const QString& s : samples)
        ASSERT_TRUE(dravik::test::linkOrCopy(s, dir + u'/' + QFileInfo(s).fileName()));
    touch(dir + QStringLiteral("/broken.cr2"));
    show(dir);
    ASSERT_TRUE(settle());
    int withPicture = 0;
    for (int i = 1; i < grid.Count(); ++i) {
        const TBrowserCell& c = grid.Cell(i);
        if (c.Tag == ctFile) {
            ASSERT_TRUE(c.Picture);
            EXPECT_LE(c.Picture->width(), view.ThumbWidth()) << c.Caption.toStdString();
            EXPECT_LE(c.Picture->height(), view.ThumbHeight()) << c.Caption.toStdString();
            // Each thumbnail fits the 100 x 75 box, and its longer side is at least 40 pixels.
            EXPECT_GE(std::max(c.Picture->width(), c.Picture->height()), 40) << c.Caption.toStdString();
            ++withPicture;
        } else {
            EXPECT_EQ(c.Tag, ctNoPhoto);
        }
    }
    EXPECT_EQ(grid.Cell(cellOf("broken.cr2")).Tag, ctNoPhoto);
    // Checked only when this sample is present; if it is, it must decode to a thumbnail.
    if (cellOf("IMG_5952.CR2") >= 0) {
        EXPECT_EQ(grid.Cell(cellOf("IMG_5952.CR2")).Tag, ctFile);
    }
    EXPECT_GE(withPicture, 1);
}

TEST(FolderPreview, SlotsFollowTheFileOrderAndSkipUnreadableFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* n : {"1bad.cr2", "2good.cr2", "3narrow.cr2"})
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromUtf8(n)), "x"));
    Bitmap32 folder(188, 156);
    folder.fill(kFolderGrey);
    const ThumbnailReader reader = [](Bitmap32& t, const QString& file, int w, int h) {
        // Folder previews ask the reader for thumbnails of exactly the slot size.
        EXPECT_EQ(w, TThreadPreview::kFolderSlotWidth);
        EXPECT_EQ(h, TThreadPreview::kFolderSlotHeight);
        if (file.contains(QLatin1String("bad")))
            return false;
        if (file.contains(QLatin1String("narrow"))) {
            t.setSize(29, 58); // half as wide as the slot's aspect: centred with grey left and right
            t.fill(0xFF00FF00u);
        } else {
            // This fills a whole slot at scale 1.
            t.setSize(79, 58);
            t.fill(0xFFFF0000u);
        }
        return true;
    };
    // The preview has the same size as the folder picture it was drawn on.
    const Bitmap32 p = TThreadPreview::MakeFolderPreview(dir.path(), folder, reader);
    ASSERT_EQ(p.width(), 188);
    ASSERT_EQ(p.height(), 156);
    auto centre = [&](int k) {
        // Each slot entry holds the x bounds in items 0 and 2 and the y bounds in items 1 and 3.
        const auto& s = TThreadPreview::kFolderSlots[k];
        return p.pixel((s[0] + s[2]) / 2, (s[1] + s[3]) / 2);
    };
    EXPECT_EQ(centre(0), kFolderGrey) << "the unreadable first file leaves slot 1 empty";
    EXPECT_EQ(centre(1), 0xFFFF0000u) << "the next file still goes into slot 2";
    // The second slot covers from (96, 21) through (174, 78); (175, 79) is outside it.
    EXPECT_EQ(p.pixel(96, 21), 0xFFFF0000u);
    EXPECT_EQ(p.pixel(174, 78), 0xFFFF0000u);
    EXPECT_EQ(p.pixel(175, 79), kFolderGrey) << "nothing outside the slot";
    EXPECT_EQ(centre(2), 0xFF00FF00u);
    // The narrow thumbnail is centred in its slot, so grey stays at x 15 next to it.
    EXPECT_EQ(p.pixel(12 + 3, 100), kFolderGrey) << "a narrow thumbnail is centred in its slot";
    // Only three files exist, so slot 4 stays grey; each file keeps its own slot position even
    // when an earlier file fails.
    EXPECT_EQ(centre(3), kFolderGrey);

    // On a twice as large folder picture the slots and the thumbnails asked for are twice as large.
    Bitmap32 large(2 * 188, 2 * 156);
    large.fill(kFolderGrey);
    std::vector<std::pair<int, int>> asked;
    const Bitmap32 l = TThreadPreview::MakeFolderPreview(dir.path(), large,
        [&](Bitmap32& t, const QString& file, int w, int h) {
            asked.emplace_back(w, h);
            if (file.contains(QLatin1String("bad")))
                return false;
            t.setSize(w, h);
            t.fill(0xFFFF0000u);
            return true;
        }, 2);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>(3, {158, 116})));
    ASSERT_EQ(l.width(), 376);
    // At scale 2 the second slot reaches (349, 157), and the first slot, left by the unreadable
    // file, stays grey.
    EXPECT_EQ(l.pixel(192, 42), 0xFFFF0000u);
    EXPECT_EQ(l.pixel(349, 157), 0xFFFF0000u);
    EXPECT_EQ(l.pixel(350, 158), kFolderGrey) << "nothing outside the slot";
    EXPECT_EQ(l.pixel(191, 60), kFolderGrey);
    EXPECT_EQ(l.pixel(100, 100), kFolderGrey) << "the unreadable file's slot stays empty";

    // A folder picture smaller than the slots is filled where it can be, never overrun.
    Bitmap32 tiny(20, 30);
    tiny.fill(kFolderGrey);
    // Slots that do not fit the 20 x 30 picture are skipped, so the result equals the input.
    const Bitmap32 q = TThreadPreview::MakeFolderPreview(dir.path(), tiny, reader);
    EXPECT_EQ(q.width(), 20);
    EXPECT_EQ(q, tiny);
}

} // namespace
