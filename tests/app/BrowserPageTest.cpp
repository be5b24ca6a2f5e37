// The browser page driven on the offscreen platform with the real samples in scratch folders.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "FolderFixture.h"
#include <QMessageBox>
#include <QPushButton>

#include "ScriptedWindowPlatform.h"
#include "SettingsSandbox.h"
#include "QtSampleSkip.h"
#include "TestSamples.h"
#include "browse/BrowserFilmStrip.h"
#include "browse/BrowserImagesView.h"
#include "browse/FolderListing.h"
#include "browse/ShellTreeView.h"
#include "browse/RawExtensions.h"
#include "browse/TBrowserPage.h"
#include "browse/TThreadPreview.h"
#include "browse/ThumbnailMaker.h"
#include "editor/TMainHelper.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"
#include "window/BrowserPageBinding.h"
#include "window/TMainForm.h"

using dravik::app::BrowserImagesView;
using dravik::app::TBrowserPage;
using namespace dravik::browse;

// Exercises TBrowserPage over scratch folders of RAW sample copies: its named controls, listing,
// thumbnail loading, navigation history, thumbnail size slider and buttons, places list, drawn and
// data-folder cell pictures, and a full run through TMainForm in which edits in the editor redraw
// the grid cell, the film strip and the thumbnail cache on disk. init gives each test a settings
// sandbox, a private XDG_CACHE_HOME, a scratch root and a shown page with a spy on
// ThumbnailsLoadFinished; cleanup undoes them in reverse. waitLoaded is the common gate before any
// picture is read.
class BrowserPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyNamedControlIsThere();
    void showsTheSamplesFolderWithThumbnails();
    void doubleClickAndEnterFollowTheCells();
    void keyboardMovesThroughTheGrid();
    void thumbSizeReloadsOnceAfterTheDelay();
    void sizeButtonsStepToMultiplesOfTen();
    void backAndNextFollowTheTree();
    void vanishedFolderShowsOnlyTheWayUp();
    void largeFolderIsListedAndSettles();
    void placesLeadToTheirFolders();
    void cellPicturesComeFromTheDataFolderOrAreDrawn();
    void rawWithoutPreviewGetsADevelopedPictureAndOpens();
    void editedPhotographShowsItsSettingsInGridAndStrip();

private:
    QString folderWithSamples();
    // Gives -1 when no cell has the caption, which the tests use to check that a file is left out.
    int cell(const char* caption) const { return page->Grid().GetImageIndexByCaption(QString::fromUtf8(caption)); }
    // Runs a real event loop (hand-overs from the loader threads are served at once) until the
    // loader has finished and rests.
    bool waitLoaded()
    {
        QElapsedTimer clock;
        clock.start();
        // Ends only when the loader rests and at least one ThumbnailsLoadFinished has been seen
        // since the spy was made or cleared, so a test that clears the spy waits for a new load.
        while (!(page->Loader().IsPaused() && finished->count() > 0)) {
            // Gives up after 60 s, so the caller's QVERIFY fails instead of hanging.
            if (clock.elapsed() > 60000)
                return false;
            finished->wait(200);
        }
        return true;
    }

    std::unique_ptr<dravik::test::SettingsSandbox> sandbox;
    std::unique_ptr<QTemporaryDir> cacheHome; // the per-user cache, fresh for each test
    // XDG_CACHE_HOME as it was before init, restored in cleanup; an empty value is restored as
    // unset.
    QByteArray previousCacheHome;
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<TBrowserPage> page;
    std::unique_ptr<QSignalSpy> finished;
    QStringList samples;
};

void BrowserPageTest::initTestCase()
{
    if (dravik::test::allSamples().isEmpty())
        DRAVIK_QSKIP_FOR_SAMPLE("no camera sample");
    // Only RAW files: other programs may leave their own files beside the samples.
    for (const QString& s : dravik::test::allSamples())
        if (dravik::browse::IsRawFile(s))
            samples << s;
    if (samples.isEmpty())
        QFAIL(qPrintable(QStringLiteral("no RAW samples in ") + dravik::test::samplesDir()
                         + QStringLiteral(" (set DRAVIK_SAMPLES_DIR)")));
}

void BrowserPageTest::init()
{
    sandbox = std::make_unique<dravik::test::SettingsSandbox>();
    // Inside the cache folder the test run gives (the build tree), never the user's own.
    previousCacheHome = qgetenv("XDG_CACHE_HOME");
    const QString cacheBase = previousCacheHome.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(previousCacheHome);
    QDir().mkpath(cacheBase);
    // QTemporaryDir replaces XXXXXX with unique characters, so each test gets a cache of its own.
    cacheHome = std::make_unique<QTemporaryDir>(cacheBase + QStringLiteral("/BrowserPageTest-XXXXXX"));
    QVERIFY(cacheHome->isValid());
    // Set before the page is made; the last test checks that the thumbnail cache lies under this
    // folder.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome->path()));
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    page = std::make_unique<TBrowserPage>();
    // The spy is made right after the page and before show(), so any load started by showing is
    // counted.
    finished = std::make_unique<QSignalSpy>(page.get(), &TBrowserPage::ThumbnailsLoadFinished);
    page->resize(1200, 760);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void BrowserPageTest::cleanup()
{
    finished.reset();
    page.reset();
    root.reset();
    // The environment is restored before the temporary cache folder is deleted.
    if (previousCacheHome.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", previousCacheHome);
    cacheHome.reset();
    sandbox.reset();
}

// root/shoot: the samples, a file that is no RAW file, a JPEG and a sub-folder with two samples.
QString BrowserPageTest::folderWithSamples()
{
    const QString dir = root->filePath(QStringLiteral("shoot"));
    // mkpath also makes shoot itself; the non-ASCII sub-folder name carries such paths through
    // listing and navigation.
    QDir().mkpath(dir + QStringLiteral("/Серия 2"));
    for (const QString& s : samples)
        dravik::test::linkOrCopy(s, dir + u'/' + QFileInfo(s).fileName());
    // Only the first two samples go into the sub-folder, or fewer when there are fewer samples.
    for (int i = 0; i < 2 && i < samples.size(); ++i)
        dravik::test::linkOrCopy(samples[i], dir + QStringLiteral("/Серия 2/") + QFileInfo(samples[i]).fileName());
    dravik::test::writeFile(dir + QStringLiteral("/broken.cr2"), "not a RAW file");
    // A .jpg is no RAW extension, so the grid leaves it out altogether.
    dravik::test::writeFile(dir + QStringLiteral("/holiday.jpg"), "jpeg");
    return dir;
}

void BrowserPageTest::everyNamedControlIsThere()
{
    for (const char* name : {"ShellTreeView", "SplitterForPhotos", "BrowserImages", "TrackBarThumbSize",
                             "ButtonThumbSizeMinus", "ButtonThumbSizePlus", "LabelThumbSize", "ButtonFavorites",
                             "ButtonBack", "ButtonNext"})
        QVERIFY2(page->findChild<QWidget*>(QString::fromLatin1(name)), name);
    auto* timer = page->findChild<QTimer*>(QStringLiteral("TimerChangeThumbSize"));
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    // The single 1000 ms delay that the thumbnail size test relies on.
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(page->findChild<QMenu*>(QStringLiteral("PopupMenuFavorites")));
    QCOMPARE(page->findChild<QAbstractButton*>(QStringLiteral("ButtonFavorites"))->text(), QStringLiteral("ИЗБРАННЫЕ ПАПКИ"));
    QCOMPARE(page->findChild<QToolButton*>(QStringLiteral("ButtonBack"))->toolTip(), QStringLiteral("Назад"));
    QCOMPARE(page->findChild<QToolButton*>(QStringLiteral("ButtonNext"))->toolTip(), QStringLiteral("Вперед"));
    auto* slider = page->findChild<QSlider*>(QStringLiteral("TrackBarThumbSize"));
    QCOMPARE(slider->minimum(), -100);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("LabelThumbSize"))->text(), QStringLiteral("100%"));
    QCOMPARE(page->Tree()->parentWidget()->minimumWidth(), 150);
    QCOMPARE(page->GridView()->minimumWidth(), 150);
}

void BrowserPageTest::showsTheSamplesFolderWithThumbnails()
{
    const QString dir = folderWithSamples();
    QSignalSpy changed(page.get(), &TBrowserPage::FolderChanged);
    page->ShowStartFolder(dir);
    // The current folder is kept with a trailing slash.
    QCOMPARE(page->CurrentFolder(), dir + u'/');
    QCOMPARE(page->Tree()->SelectedPath(), dir + u'/');
    QCOMPARE(changed.count(), 1);
    // Showing the start folder puts exactly one entry in the history.
    QCOMPARE(page->Navigation().NavigationList, QStringList{dir + u'/'});
    // The marks come from the memory of the folder shown.
    QCOMPARE(dravik::browse::WithTrailingSlash(page->ParamsLastUsedBrowser().Directory()), dir + u'/');

    const TBrowserGridModel& grid = page->Grid();
    QCOMPARE(grid.Cell(0).Tag, ctParent);
    QCOMPARE(grid.Cell(1).Caption, QStringLiteral("Серия 2"));
    // With three samples this is 6.
    QCOMPARE(grid.Count(), 2 + int(samples.size()) + 1); // parent, folder, samples, broken.cr2
    QCOMPARE(cell("holiday.jpg"), -1);
    // The parent cell is current before any key is pressed.
    QCOMPARE(page->GridView()->CurrentRow(), 0);

    QVERIFY(waitLoaded());
    // One folder shown gives exactly one finished load.
    QCOMPARE(finished->count(), 1);
    // After loading, the sub-folder cell is a previewed folder and the unreadable file a no-photo
    // cell.
    QCOMPARE(grid.Cell(1).Tag, ctFolderPreviewed);
    QCOMPARE(grid.Cell(cell("broken.cr2")).Tag, ctNoPhoto);
    int files = 0;
    // Starts past the parent and sub-folder cells; no-photo cells carry a picture as well.
    for (int i = 2; i < grid.Count(); ++i) {
        const TBrowserCell& c = grid.Cell(i);
        QVERIFY(c.Picture);
        if (c.Tag == ctFile) {
            ++files;
            QVERIFY(c.Picture->width() <= page->GridView()->ThumbWidth());
            QVERIFY(c.Picture->height() <= page->GridView()->ThumbHeight());
        }
    }
    QVERIFY(files >= 1);
    // The RAW file count equals the ctFile cells, so no-photo cells are not counted.
    QCOMPARE(dravik::browse::RAWFilesInBrowserCount(grid), files);

    // An optional screenshot path; nothing is saved when it is unset.
    const QByteArray shot = qgetenv("DRAVIK_BROWSER_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(page->grab().save(QString::fromLocal8Bit(shot)));
}

void BrowserPageTest::doubleClickAndEnterFollowTheCells()
{
    const QString dir = folderWithSamples();
    page->ShowStartFolder(dir);
    QVERIFY(waitLoaded());
    QSignalSpy open(page.get(), &TBrowserPage::OpenInEditorRequested);
    BrowserImagesView* view = page->GridView();
    // Emits the view's activated signal, as a double click does.
    auto activate = [&](int row) { emit view->activated(page->Grid().index(row)); };

    // A file opens in the editor; a cell without a thumbnail does nothing and cannot be selected.
    const int sample = cell(qPrintable(QFileInfo(samples.first()).fileName()));
    activate(sample);
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toString(), dir + u'/' + QFileInfo(samples.first()).fileName());
    activate(cell("broken.cr2"));
    QCOMPARE(open.count(), 1);
    QVERIFY(!(page->Grid().flags(page->Grid().index(cell("broken.cr2"))) & Qt::ItemIsSelectable));

    // Enter on the selected file cell does the same.
    view->setFocus();
    view->SelectRow(sample, true);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(open.count(), 2);

    // A folder cell opens the folder; "<..>" goes up.
    activate(cell("Серия 2"));
    QCOMPARE(page->CurrentFolder(), dir + QStringLiteral("/Серия 2/"));
    QCOMPARE(page->Grid().Cell(0).Tag, ctParent);
    // Row 0 is the parent cell in a folder that is not the root.
    activate(0);
    QCOMPARE(page->CurrentFolder(), dir + u'/');
    activate(0);
    // From shoot, going up reaches the scratch root.
    QCOMPARE(page->CurrentFolder(), root->path() + u'/');
    // Four entries: shoot, the sub-folder, shoot again and the root, as going up adds to the
    // history instead of stepping back.
    QCOMPARE(page->Navigation().NavigationList.size(), 4);
    QCOMPARE(open.count(), 2);
}

void BrowserPageTest::keyboardMovesThroughTheGrid()
{
    page->ShowStartFolder(folderWithSamples());
    BrowserImagesView* view = page->GridView();
    view->setFocus();
    QCOMPARE(view->CurrentRow(), 0);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->CurrentRow(), 1);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->currentIndex().row(), page->Grid().Count() - 1);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->CurrentRow(), 0);
}

void BrowserPageTest::thumbSizeReloadsOnceAfterTheDelay()
{
    page->ShowStartFolder(folderWithSamples());
    QVERIFY(waitLoaded());
    const TBrowserGridModel& grid = page->Grid();
    // Kept to show later that the size change leaves folder pictures alone.
    const TCellPicture folderPicture = grid.Cell(1).Picture;
    const int sample = cell(qPrintable(QFileInfo(samples.first()).fileName()));
    const int oldWidth = grid.Cell(sample).Picture->width();
    const int cells = grid.Count();
    QSignalSpy started(page.get(), &TBrowserPage::ThumbnailsLoadStarted);
    // Cleared so that waitLoaded below waits for the reload, not for the first load.
    finished->clear();

    auto* slider = page->findChild<QSlider*>(QStringLiteral("TrackBarThumbSize"));
    auto* label = page->findChild<QLabel*>(QStringLiteral("LabelThumbSize"));
    struct Step {
        int position;
        const char* label;
        int width, height;
    };
    // Negative positions change the label at half rate (-100 gives 50%, -50 gives 75%), positive
    // ones at full rate (50 gives 150%, 100 gives 200%); the cell sizes change at once, before any
    // reload.
    const Step steps[] = {{-100, "50%", 73, 55}, {-50, "75%", 109, 82}, {50, "150%", 220, 165}, {100, "200%", 293, 220}};
    for (const Step& s : steps) {
        slider->setValue(s.position);
        QCOMPARE(label->text(), QString::fromLatin1(s.label));
        QCOMPARE(page->GridView()->CellWidth(), s.width);
        QCOMPARE(page->GridView()->CellHeight(), s.height);
        QTest::qWait(100); // a drag: each move restarts the delay
    }
    // Four moves 100 ms apart, each restarting the 1000 ms timer, so no reload has begun yet.
    QCOMPARE(started.count(), 0);
    QCOMPARE(finished->count(), 0);
    // One start within 3 s of the last move.
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 3000);
    QVERIFY(waitLoaded());
    // 1200 ms, longer than another timer period, to show no second reload follows.
    QTest::qWait(1200);
    QCOMPARE(started.count(), 1);
    QCOMPARE(grid.Count(), cells);
    // The same folder picture handle: only file thumbnails are remade.
    QCOMPARE(grid.Cell(1).Picture, folderPicture);
    QVERIFY(grid.Cell(sample).Picture->width() > oldWidth);
    QVERIFY(grid.Cell(sample).Picture->width() <= page->GridView()->ThumbWidth());
    QCOMPARE(page->ThumbSizePosition(), 100);
}

void BrowserPageTest::sizeButtonsStepToMultiplesOfTen()
{
    auto* slider = page->findChild<QSlider*>(QStringLiteral("TrackBarThumbSize"));
    auto* plus = page->findChild<QToolButton*>(QStringLiteral("ButtonThumbSizePlus"));
    auto* minus = page->findChild<QToolButton*>(QStringLiteral("ButtonThumbSizeMinus"));
    struct Case {
        int from;
        QToolButton* button;
        int to;
    };
    // The expected values match a step of ten followed by rounding to the nearest ten with halves
    // going to the even ten and clamping to ±100: 25+10=35 gives 40, 25−10=15 gives 20, 35−10=25
    // gives 20, 95+10=105 gives 100.
    const Case cases[] = {{25, plus, 40}, {25, minus, 20}, {35, minus, 20}, {0, plus, 10}, {95, plus, 100}, {-95, minus, -100}};
    for (const Case& c : cases) {
        slider->setValue(c.from);
        c.button->click();
        QCOMPARE(slider->value(), c.to);
    }
}

void BrowserPageTest::backAndNextFollowTheTree()
{
    for (const char* n : {"A", "B", "C"})
        QVERIFY(QDir(root->path()).mkdir(QString::fromLatin1(n)));
    auto* back = page->findChild<QToolButton*>(QStringLiteral("ButtonBack"));
    auto* next = page->findChild<QToolButton*>(QStringLiteral("ButtonNext"));
    page->ShowStartFolder(root->filePath(QStringLiteral("A")));
    // No history before the start folder, so Back is off.
    QVERIFY(!back->isEnabled());
    QVERIFY(page->OpenFolder(root->filePath(QStringLiteral("B"))));
    QVERIFY(page->OpenFolder(root->filePath(QStringLiteral("C"))));
    QVERIFY(back->isEnabled());
    QVERIFY(!next->isEnabled());
    back->click();
    // Two steps back from C reach A.
    back->click();
    QCOMPARE(page->Tree()->SelectedPath(), root->filePath(QStringLiteral("A/")));
    QCOMPARE(page->CurrentFolder(), root->filePath(QStringLiteral("A/")));
    QVERIFY(!back->isEnabled());
    QVERIFY(next->isEnabled());
    next->click();
    QCOMPARE(page->CurrentFolder(), root->filePath(QStringLiteral("B/")));
    // Back and Next move within the history without adding entries, so it still holds A, B and C.
    QCOMPARE(page->Navigation().NavigationList.size(), 3);
}

void BrowserPageTest::vanishedFolderShowsOnlyTheWayUp()
{
    const QString dir = folderWithSamples();
    page->ShowStartFolder(dir);
    QVERIFY(waitLoaded());
    // The folder goes while shown; the size reload then finds nothing to list.
    QVERIFY(QDir(dir).removeRecursively());
    // Position 30 starts the 1000 ms delay; the 1300 ms wait lets the reload run against the
    // removed folder.
    page->SetThumbSizePosition(30);
    QTest::qWait(1300);
    // The tree may move to the parent by itself; either way no error box and no stuck loader.
    QVERIFY(page->Loader().IsPaused());
    QVERIFY(!QApplication::activeModalWidget());
    if (page->CurrentFolder() == dir + u'/')
        QVERIFY(page->Grid().Count() <= 1 || page->Grid().Cell(0).Tag == ctParent);

    // Showing a folder that cannot be listed gives the parent cell only.
    QStringList subfolders;
    TBrowserGridModel grid;
    const QString missing = root->filePath(QStringLiteral("gone"));
    // Calls the loader's listing directly, with the page's pictures, on a path that never existed,
    // into a separate grid.
    page->Loader().ShowFolder(missing, &grid, page->GridView(), false, page->Pictures().NoPhoto,
                              page->Pictures().FolderUp, page->Pictures().Folder, subfolders);
    QCOMPARE(grid.Count(), 1);
    QCOMPARE(grid.Cell(0).Tag, ctParent);
}

void BrowserPageTest::largeFolderIsListedAndSettles()
{
    // 10 000 files that are no RAW files inside, and a link back to the folder itself.
    const QString dir = root->filePath(QStringLiteral("large"));
    QVERIFY(QDir().mkpath(dir));
    for (int i = 0; i < 10000; ++i)
        QVERIFY(dravik::test::writeFile(dir + QStringLiteral("/f%1.cr2").arg(i, 5, 10, QLatin1Char('0')), "x"));
    // A symbolic link to the folder itself, listed as a folder cell; loading must still come to
    // rest.
    QVERIFY(QFile::link(dir, dir + QStringLiteral("/loop")));
    page->ShowStartFolder(dir);
    // 1 parent cell, 1 link and 10 000 files; the five-digit zero padding makes the names sort in
    // number order, f00000 first and f09999 last.
    QCOMPARE(page->Grid().Count(), 1 + 1 + 10000);
    QCOMPARE(page->Grid().Cell(1).Caption, QStringLiteral("loop"));
    QCOMPARE(page->Grid().Cell(2).Caption, QStringLiteral("f00000.cr2"));
    QCOMPARE(page->Grid().Cell(10001).Caption, QStringLiteral("f09999.cr2"));
    // The event loop keeps running while the cells settle: a timer fires in between.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    QVERIFY(waitLoaded());
    // One-byte files end as no-photo cells.
    QCOMPARE(page->Grid().Cell(10001).Tag, ctNoPhoto);
    QCOMPARE(page->Grid().Cell(1).Tag, ctFolderPreviewed);
    // At least one tick fired during the load, so the work on the cells yields to the event loop.
    QVERIFY(ticks > 0);
}

void BrowserPageTest::placesLeadToTheirFolders()
{
    page->ShowStartFolder(root->path());
    auto* places = page->findChild<QComboBox*>(QStringLiteral("ComboPlaces"));
    QVERIFY(places);
    QVERIFY(places->count() >= 2);
    // Home comes first and the root / last, each with a trailing slash.
    QCOMPARE(places->itemData(0).toString(), QDir::homePath() + u'/');
    QCOMPARE(places->itemData(places->count() - 1).toString(), QStringLiteral("/"));
    QStringList paths;
    for (int i = 0; i < places->count(); ++i)
        paths << places->itemData(i).toString();
    // removeDuplicates returns how many entries it dropped, so 0 means every place is distinct.
    QCOMPARE(paths.removeDuplicates(), 0);

    emit places->activated(places->count() - 1);
    QCOMPARE(page->CurrentFolder(), QStringLiteral("/"));
    QVERIFY(page->Grid().Count() > 0);
    // At the file system root there is no parent cell.
    QVERIFY(page->Grid().Cell(0).Tag != ctParent);
    emit places->activated(0);
    QCOMPARE(page->CurrentFolder(), QDir::homePath() + u'/');
    // Three entries: the scratch root, / and home.
    QCOMPARE(page->Navigation().NavigationList.size(), 3);
}

void BrowserPageTest::cellPicturesComeFromTheDataFolderOrAreDrawn()
{
    // Without files: drawn pictures, the folder one large enough for its four slots.
    const TCellPicture drawn = page->Pictures().Folder;
    QVERIFY(drawn && drawn->width() >= 176 && drawn->height() >= 144);
    QVERIFY(page->Pictures().FolderUp && page->Pictures().NoPhoto);
    // Twice as large for screens of two device pixels per widget pixel.
    const auto twiceAsLarge = [](const TCellPicture& once, const QImage& twice) {
        // True only when both sides are exactly doubled.
        return once && twice.width() == 2 * once->width() && twice.height() == 2 * once->height();
    };
    QVERIFY(twiceAsLarge(page->Pictures().Folder, page->Pictures().FolderTwice));
    QVERIFY(twiceAsLarge(page->Pictures().FolderUp, page->Pictures().FolderUpTwice));
    QVERIFY(twiceAsLarge(page->Pictures().NoPhoto, page->Pictures().NoPhotoTwice));

    // A picture in the data folder's images is used instead; an unreadable one is not.
    const QString images = dravik::state::SettingsStore::DataFilePath(QString(), dravik::state::DataKind::Images, false);
    QVERIFY(QDir().mkpath(images));
    QImage folder(190, 160, QImage::Format_RGB32);
    folder.fill(QColor(10, 200, 30));
    QVERIFY(folder.save(images + QStringLiteral("Folder.bmp")));
    QVERIFY(dravik::test::writeFile(images + QStringLiteral("NoPhotoMini.bmp"), "not a picture"));
    // A new page, made after the files exist.
    TBrowserPage second;
    QCOMPARE(second.Pictures().Folder->width(), 190);
    // 0xFF0AC81E is alpha FF with red 0A (10), green C8 (200) and blue 1E (30): the fill colour.
    QCOMPARE(second.Pictures().Folder->pixel(5, 5), 0xFF0AC81Eu);
    // The unreadable NoPhotoMini.bmp leaves a usable no-photo picture, wider than 2 px.
    QVERIFY(second.Pictures().NoPhoto->width() > 2);
    // A twice as large picture of another size is another picture's: none for this one.
    QVERIFY(second.Pictures().FolderTwice.isNull());
    QVERIFY(twiceAsLarge(second.Pictures().NoPhoto, second.Pictures().NoPhotoTwice));
}

namespace {

// Share of the pixels whose colour channels differ by more than a little: 0 for a grey picture.
double colouredShare(const dravik::imaging::Bitmap32& b)
{
    if (b.isEmpty())
        return 0;
    size_t coloured = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            // Pixels are read as 0xAARRGGBB: red in bits 16 to 23, green 8 to 15, blue 0 to 7.
            const uint32_t c = b.pixel(x, y);
            const int r = (c >> 16) & 255, g = (c >> 8) & 255, bl = c & 255;
            // A spread over 12 counts as coloured: (100, 110, 120) spreads 20 and counts, (100,
            // 105, 110) spreads 10 and does not.
            if (std::max({r, g, bl}) - std::min({r, g, bl}) > 12)
                ++coloured;
        }
    // A share of all pixels, from 0 to 1.
    return double(coloured) / double(b.pixelCount());
}

double meanLevel(const dravik::imaging::Bitmap32& b)
{
    // The sum of all three channels over the picture, divided below by three times the pixel
    // count: a mean from 0 for black to 255 for white.
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t c = b.pixel(x, y);
            sum += ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255);
        }
    // An empty bitmap gives 0 instead of dividing by zero.
    return b.isEmpty() ? 0 : sum / (3.0 * double(b.pixelCount()));
}

} // namespace

void BrowserPageTest::rawWithoutPreviewGetsADevelopedPictureAndOpens()
{
    // Files whose makers embedded no preview: their picture is developed from the RAW data.
    DRAVIK_QREQUIRE_SAMPLE(chart, "colorchart.dng");
    const QString dir = root->filePath(QStringLiteral("no-preview"));
    QDir().mkpath(dir);
    QStringList names{QStringLiteral("colorchart.dng")};
    QVERIFY(dravik::test::linkOrCopy(chart, dir + QStringLiteral("/colorchart.dng")));
    // An optional second file; the test runs with the chart alone when it is absent.
    const QString kodak = dravik::test::samplePath(QStringLiteral("RAW_KODAK_C330_FORMAT_NONE_YRGB.raw"));
    if (!kodak.isEmpty()) {
        names << QFileInfo(kodak).fileName();
        QVERIFY(dravik::test::linkOrCopy(kodak, dir + u'/' + names.last()));
    }
    // The same extension as the chart, but no RAW data.
    dravik::test::writeFile(dir + QStringLiteral("/broken.dng"), "not a RAW file");
    page->ShowStartFolder(dir);
    QVERIFY(waitLoaded());

    QSignalSpy open(page.get(), &TBrowserPage::OpenInEditorRequested);
    const TBrowserGridModel& grid = page->Grid();
    for (const QString& name : names) {
        const int row = grid.GetImageIndexByCaption(name);
        QVERIFY2(row >= 0, qPrintable(name));
        const TBrowserCell& c = grid.Cell(row);
        QVERIFY2(c.Tag == ctFile, qPrintable(name));
        // A developed picture, not the no-photo picture.
        QVERIFY(c.Picture && c.Picture != page->Pictures().NoPhoto);
        QVERIFY(c.Picture->width() <= page->GridView()->ThumbWidth());
        QVERIFY(c.Picture->height() <= page->GridView()->ThumbHeight());
        // Fitted to the box: it touches two of its sides.
        QVERIFY2(c.Picture->width() >= page->GridView()->ThumbWidth() - 1
                     || c.Picture->height() >= page->GridView()->ThumbHeight() - 1,
                 qPrintable(name));
        QVERIFY2(meanLevel(*c.Picture) > 20, qPrintable(name)); // a picture, not a black box
        QVERIFY(grid.flags(grid.index(row)) & Qt::ItemIsSelectable);
        // Selecting a developed file cell makes it the page's selected file path.
        page->GridView()->SelectRow(row, true);
        QCOMPARE(page->SelectedFilePath(), dir + u'/' + name);
        const int before = open.count();
        emit page->GridView()->activated(grid.index(row));
        QCOMPARE(open.count(), before + 1);
        QCOMPARE(open.last().at(0).toString(), dir + u'/' + name);
    }
    // More than a fifth of the chart's pixels are coloured, so development kept the colour.
    QVERIFY(colouredShare(*grid.Cell(grid.GetImageIndexByCaption(QStringLiteral("colorchart.dng"))).Picture) > 0.2);
    // A file that is no RAW file at all stays without a picture.
    QCOMPARE(grid.Cell(grid.GetImageIndexByCaption(QStringLiteral("broken.dng"))).Tag, ctNoPhoto);
}

void BrowserPageTest::editedPhotographShowsItsSettingsInGridAndStrip()
{
    // The whole program over a folder with one photograph: the browser, the editor and the strip.
    DRAVIK_QREQUIRE_SAMPLE(sample, "IMG_5952.CR2");
    const QString dir = root->filePath(QStringLiteral("edit"));
    QDir().mkpath(dir);
    const QString photo = dir + QStringLiteral("/IMG_5952.CR2");
    QVERIFY(QFile::copy(sample, photo));
    page.reset(); // the program's own browser page below

    // A shared flag; cleared first so processing of the opened file is not cancelled.
    dravik::raw::CancelRAWProcessing = false;
    dravik::test::ScriptedWindowPlatform platform;
    dravik::editor::TMainHelper helper(dravik::state::SettingsStore::AppDataDir());
    dravik::app::TMainForm form(helper);
    form.SetPlatform(&platform);
    QVERIFY(form.OpenPath(dir));
    // Puts a browser page into the form, which the test then reaches through PageWidget.
    dravik::app::InstallBrowserPage(form, helper);
    auto* browser = qobject_cast<TBrowserPage*>(form.PageWidget(dravik::app::TMainForm::pgBrowser));
    QVERIFY(browser);
    QSignalSpy loadedAll(browser, &TBrowserPage::ThumbnailsLoadFinished);
    form.resize(1200, 800);
    form.show();
    // The first load of the folder may take up to 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(loadedAll.count() > 0, 60000);
    const TBrowserGridModel& grid = browser->Grid();
    const int row = grid.GetImageIndexByCaption(QStringLiteral("IMG_5952.CR2"));
    QVERIFY(row >= 0);
    const TCellPicture embedded = grid.Cell(row).Picture;
    QVERIFY(embedded && embedded->width() > 40);
    // The camera's preview has colour, which the desaturation below must remove.
    QVERIFY(colouredShare(*embedded) > 0.05);

    // Opened from the grid, then edited: saturation all the way down.
    QSignalSpy imageLoaded(&helper, &dravik::editor::TMainHelper::imageLoaded);
    emit browser->GridView()->activated(grid.index(row));
    QVERIFY(imageLoaded.wait(120000));
    // Waits until the helper is neither busy nor loading before the strip and the edit are
    // checked.
    QTRY_VERIFY_WITH_TIMEOUT(!helper.IsBusy() && !helper.IsLoading(), 30000);
    auto* strip = form.findChild<dravik::app::BrowserFilmStrip*>();
    QVERIFY(strip);
    // The strip fills once the editor has the file.
    QTRY_VERIFY_WITH_TIMEOUT(strip->Grid().GetImageIndexByCaption(QStringLiteral("IMG_5952.CR2")) >= 0, 10000);
    QCOMPARE(grid.Cell(row).Picture, embedded); // opening alone stores no edit

    QSignalSpy stored(&helper, &dravik::editor::TMainHelper::paramsStored);
    form.findChild<QSlider*>(QStringLiteral("TrackBarSaturation"))->setValue(-100);
    // Waits for the edit to be stored before watching the grid cell change.
    QVERIFY(stored.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(grid.Cell(row).Picture != embedded, 30000);
    const TCellPicture grey = grid.Cell(row).Picture;
    QVERIFY(grey->width() <= browser->GridView()->ThumbWidth() && grey->height() <= browser->GridView()->ThumbHeight());
    QCOMPARE(grey->width(), embedded->width()); // the same framing as the camera's preview
    // Under 1% coloured pixels: the cell now shows the desaturated edit.
    QVERIFY2(colouredShare(*grey) < 0.01, qPrintable(QString::number(colouredShare(*grey))));
    const auto stripCell = [&] {
        return strip->Grid().Cell(strip->Grid().GetImageIndexByCaption(QStringLiteral("IMG_5952.CR2"))).Picture;
    };
    // The strip takes up the same picture handle as the grid.
    QTRY_COMPARE(stripCell(), grey);
    const QByteArray shot = qgetenv("DRAVIK_BROWSER_SCREENSHOT");
    if (!shot.isEmpty()) {
        QVERIFY(browser->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("-edited.png")));
        QVERIFY(strip->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("-strip.png")));
    }

    // Kept in the per-user cache, one picture for the photograph (with its reductions to the
    // cells' boxes, "<picture>-WxH.dkth").
    const QString cacheDir = dravik::browse::TThumbnailMaker::DefaultCacheDir();
    // The cache follows the XDG_CACHE_HOME set in init, not the user's own cache.
    QVERIFY2(cacheDir.startsWith(cacheHome->path()), qPrintable(cacheDir));
    const auto cached = [&] {
        QStringList files;
        QDirIterator it(cacheDir, {QStringLiteral("*.dkth")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!QFileInfo(file).fileName().contains(u'-'))
                files << file;
        }
        return files;
    };
    // One full picture for the one photograph.
    QCOMPARE(cached().size(), 1);

    // A further edit follows: brighter, still grey; the picture of the earlier settings goes.
    stored.clear();
    // Brightness 60 on top of the zero saturation.
    form.findChild<QSlider*>(QStringLiteral("TrackBarBrightness"))->setValue(60);
    QVERIFY(stored.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(grid.Cell(row).Picture != grey, 30000);
    const TCellPicture brighter = grid.Cell(row).Picture;
    QVERIFY(colouredShare(*brighter) < 0.01);
    // The mean rises by more than 10 of 255 levels.
    QVERIFY2(meanLevel(*brighter) > meanLevel(*grey) + 10,
             qPrintable(QStringLiteral("%1 -> %2").arg(meanLevel(*grey)).arg(meanLevel(*brighter))));
    QTRY_COMPARE(stripCell(), brighter);
    // Polled, as the old picture's file may go after the grid is updated.
    QTRY_COMPARE(cached().size(), 1);

    // The next start reads the picture back from the cache.
    dravik::imaging::Bitmap32 kept;
    // Read while the form is still open, to show that the cache file parses.
    QVERIFY(dravik::browse::TThumbnailMaker::ReadCacheFile(cached().first(), kept));
    form.close();
    // The flag is cleared again and the helper's work cancelled before a new page loads the
    // folder.
    dravik::raw::CancelRAWProcessing = false;
    helper.CancelAll();
    page = std::make_unique<TBrowserPage>();
    finished = std::make_unique<QSignalSpy>(page.get(), &TBrowserPage::ThumbnailsLoadFinished);
    page->show();
    page->ShowStartFolder(dir);
    QVERIFY(waitLoaded());
    const TCellPicture again = page->Grid().Cell(page->Grid().GetImageIndexByCaption(QStringLiteral("IMG_5952.CR2"))).Picture;
    QVERIFY(again);
    // Compared by content: the new page holds its own picture, equal pixel for pixel to the one
    // the edit produced.
    QVERIFY(*again == *brighter);
    // Loading from the cache adds no file.
    QCOMPARE(cached().size(), 1);
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(BrowserPageTest)
#include "BrowserPageTest.moc"
