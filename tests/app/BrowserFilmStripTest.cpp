// The film strip of the editor page kept in step with the browser page's grid.
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "FolderFixture.h"
#include "SettingsSandbox.h"
#include "QtSampleSkip.h"
#include "TestSamples.h"
#include "browse/BrowserFilmStrip.h"
#include "browse/BrowserHelper.h"
#include "browse/BrowserImagesDelegate.h"
#include "browse/BrowserImagesView.h"
#include "browse/RawExtensions.h"
#include "browse/TBrowserPage.h"
#include "browse/TThreadPreview.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"

using namespace dravik::app;
using namespace dravik::browse;

// Checks BrowserFilmStrip, the strip under the editor, against a TBrowserPage that lists a scratch
// folder of RAW sample copies. TBrowserHelper joins the two: SetEditorFiles tells it the editor's
// file and folder, and BottomBrowserUpdate fills the strip from the page's grid, keeping only file
// cells, selecting and centring the edited file, and leaving the strip empty when the editor's
// folder is another one. Tests wait for the page's loader to rest before reading pictures, and
// check clicks, Enter and the wheel through the FileChosen signal and the view's scroll bar. The
// last test reads saved marks from TParamsLastUsed through BrowserImagesDelegate::MarksOf.
class BrowserFilmStripTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toggleShowsAndHidesTheStrip();
    void stripTakesTheFileCellsAndSelectsTheEditedFile();
    void missingPicturesArriveFromTheBrowser();
    void stripOfAnotherFolderIsLeftAlone();
    void clicksEnterAndWheel();
    void savedMarkWinsOverSettings();

private:
    QStringList samples;
    std::unique_ptr<dravik::test::SettingsSandbox> sandbox;
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<TBrowserPage> page;
    std::unique_ptr<BrowserFilmStrip> strip;
    std::unique_ptr<TBrowserHelper> helper;
    QString dir;
};

void BrowserFilmStripTest::initTestCase()
{
    if (dravik::test::allSamples().isEmpty())
        DRAVIK_QSKIP_FOR_SAMPLE("no camera sample");
    // Only RAW files: other programs may leave their own files beside the samples.
    for (const QString& s : dravik::test::allSamples())
        if (dravik::browse::IsRawFile(s))
            samples << s;
    // Fails rather than skips when samples exist but fewer than two of them are RAW files.
    if (samples.size() < 2)
        QFAIL(qPrintable(QStringLiteral("too few RAW samples in ") + dravik::test::samplesDir()));
}

void BrowserFilmStripTest::init()
{
    // A fresh SettingsSandbox for each test, made before any page or strip exists.
    sandbox = std::make_unique<dravik::test::SettingsSandbox>();
    root = std::make_unique<QTemporaryDir>();
    // Folder layout: strip/sub, three copies of each sample prefixed 0_, 1_ and 2_, and broken.cr2
    // holding one byte that is no RAW data.
    dir = root->filePath(QStringLiteral("strip"));
    QDir().mkpath(dir + QStringLiteral("/sub"));
    // Enough cells to scroll a narrow strip.
    for (int copy = 0; copy < 3; ++copy)
        for (const QString& s : samples)
            dravik::test::linkOrCopy(s, dir + QStringLiteral("/%1_").arg(copy) + QFileInfo(s).fileName());
    dravik::test::writeFile(dir + QStringLiteral("/broken.cr2"), "x");
    // Both widgets are shown so their views lay out and the geometry read by the tests is real.
    page = std::make_unique<TBrowserPage>();
    page->resize(900, 600);
    page->show();
    strip = std::make_unique<BrowserFilmStrip>();
    strip->resize(400, 140);
    strip->show();
    // The helper is given both widgets; it is created last and reset first.
    helper = std::make_unique<TBrowserHelper>(page.get(), strip.get());
}

void BrowserFilmStripTest::cleanup()
{
    // Reverse order of init: the helper goes before the page and strip it was given, and the
    // scratch folder before the sandbox.
    helper.reset();
    strip.reset();
    page.reset();
    root.reset();
    sandbox.reset();
}

void BrowserFilmStripTest::toggleShowsAndHidesTheStrip()
{
    auto* toggle = strip->findChild<QPushButton*>(QStringLiteral("PanelHideBottomBrowser"));
    auto* panel = strip->findChild<QWidget*>(QStringLiteral("PanelBottomBrowser"));
    QVERIFY(toggle && panel);
    QVERIFY(strip->findChild<BrowserImagesView*>(QStringLiteral("BrowserImagesBottom")));
    QCOMPARE(toggle->text(), QStringLiteral("▼   ▼   ▼"));
    // Shown, the panel is limited to 120 px; hidden, its maximum height is 0.
    QCOMPARE(panel->maximumHeight(), 120);
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("▲   ▲   ▲"));
    QCOMPARE(panel->maximumHeight(), 0);
    QVERIFY(!strip->IsStripShown());
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("▼   ▼   ▼"));
    QCOMPARE(panel->maximumHeight(), 120);
}

void BrowserFilmStripTest::stripTakesTheFileCellsAndSelectsTheEditedFile()
{
    page->ShowStartFolder(dir);
    // Cell tags are read only once the loader rests, up to 30 s.
    QVERIFY(QTest::qWaitFor([&] { return page->Loader().IsPaused(); }, 30000));
    // The third copy of the first sample that has a thumbnail.
    QString edited;
    // Only ctFile cells are taken, so a copy whose thumbnail failed is passed over.
    for (int i = 0; i < page->Grid().Count() && edited.isEmpty(); ++i) {
        const TBrowserCell& c = page->Grid().Cell(i);
        if (c.Tag == ctFile && c.Caption.startsWith(QLatin1String("2_")))
            edited = c.Caption;
    }
    QVERIFY(!edited.isEmpty());
    // No second file; the third argument is the folder the page shows, so the strip is filled.
    helper->SetEditorFiles(dir + u'/' + edited, QString(), dir);
    helper->BottomBrowserUpdate(true, true);

    const TBrowserGridModel& s = strip->Grid();
    // The strip holds exactly the page's RAW file cells: no parent, folder or no-photo cells.
    QCOMPARE(s.Count(), helper->RAWFilesInBrowserCount());
    for (int i = 0; i < s.Count(); ++i)
        QCOMPARE(s.Cell(i).Tag, ctFile);
    QCOMPARE(s.GetImageIndexByCaption(QStringLiteral("broken.cr2")), -1);
    QCOMPARE(s.GetImageIndexByCaption(QStringLiteral("sub")), -1);
    const int row = s.GetImageIndexByCaption(edited);
    QVERIFY(row >= 0);
    QCOMPARE(strip->View()->CurrentRow(), row);
    // Centred: the cell's centre is at the middle of the visible width (or the strip cannot scroll further).
    const QRect r = strip->View()->visualRect(s.index(row));
    QScrollBar* bar = strip->View()->horizontalScrollBar();
    // Checked only when the bar is away from both ends, where the strip can still scroll; one
    // pixel of slack covers the halved widths.
    if (bar->value() > bar->minimum() && bar->value() < bar->maximum())
        QVERIFY(std::abs(r.center().x() - strip->View()->viewport()->width() / 2) <= 1);
}

void BrowserFilmStripTest::missingPicturesArriveFromTheBrowser()
{
    page->ShowStartFolder(dir);
    helper->BottomBrowserUpdate(true, false); // straight away: the browser has few pictures yet
    QVERIFY(QTest::qWaitFor([&] { return page->Loader().IsPaused(); }, 30000));
    const TBrowserGridModel& s = strip->Grid();
    // Drawing a strip cell without its picture fetches the pictures the browser has by now.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Repaints on each poll; the check fails while any strip cell in view has no picture
            // although its browser counterpart already has one.
            strip->View()->viewport()->repaint();
            for (int i = 0; i < s.Count(); ++i) {
                const int b = page->Grid().GetImageIndexByCaption(s.Cell(i).Caption);
                const QRect visible = strip->View()->viewport()->rect();
                if (visible.intersects(strip->View()->visualRect(s.index(i))) && !s.Cell(i).Picture
                    && page->Grid().Cell(b).Picture)
                    return false;
            }
            return true;
        },
        5000));
    QVERIFY(s.Cell(0).Picture);
    // The strip's picture handle is the browser cell's own.
    QCOMPARE(s.Cell(0).Picture, page->Grid().Cell(page->Grid().GetImageIndexByCaption(s.Cell(0).Caption)).Picture);
}

void BrowserFilmStripTest::stripOfAnotherFolderIsLeftAlone()
{
    page->ShowStartFolder(dir);
    // The editor's file is in root/other, a folder the page does not show, so the strip stays
    // empty.
    helper->SetEditorFiles(root->filePath(QStringLiteral("other/x.cr2")), root->filePath(QStringLiteral("other/x.cr2")),
                           root->filePath(QStringLiteral("other")));
    helper->BottomBrowserUpdate(true, true);
    QCOMPARE(strip->Grid().Count(), 0);
    // Nothing in the editor: the strip follows the browser.
    helper->SetEditorFiles(QString(), QString(), QString());
    helper->BottomBrowserUpdate(true, false);
    QCOMPARE(strip->Grid().Count(), helper->RAWFilesInBrowserCount());
}

void BrowserFilmStripTest::clicksEnterAndWheel()
{
    page->ShowStartFolder(dir);
    QVERIFY(QTest::qWaitFor([&] { return page->Loader().IsPaused(); }, 30000));
    const QString edited = QStringLiteral("0_") + QFileInfo(samples.first()).fileName();
    // The editor's folder is the shown folder, so the strip follows the page.
    helper->SetEditorFiles(dir + u'/' + edited, dir + u'/' + edited, dir);
    helper->BottomBrowserUpdate(true, true);
    BrowserImagesView* view = strip->View();
    const TBrowserGridModel& s = strip->Grid();
    QSignalSpy chosen(strip.get(), &BrowserFilmStrip::FileChosen);

    // A click on a file cell chooses it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(s.index(1)).center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), s.Cell(1).Caption);

    // A click beside every cell selects the edited file again and chooses nothing.
    strip->resize(s.Count() * view->CellWidth() + 400, 140);
    view->horizontalScrollBar()->setValue(0);
    const QPoint empty(view->viewport()->width() - 20, view->viewport()->height() / 2);
    QVERIFY(!view->indexAt(empty).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(view->CurrentRow(), s.GetImageIndexByCaption(edited));
    // Back to the narrow width so the wheel has room to scroll.
    strip->resize(400, 140);

    // Enter chooses the selected cell.
    view->setFocus();
    view->SelectRow(2, false);
    // Return on the focused view emits FileChosen for row 2, the second choice so far.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).toString(), s.Cell(2).Caption);

    // Each wheel notch moves the strip by one cell: down to the right, up to the left.
    QScrollBar* bar = view->horizontalScrollBar();
    // The view lays its cells out again after the resizes above once events run.
    QTRY_VERIFY(bar->maximum() > 2 * view->CellWidth());
    bar->setValue(0);
    const QPointF at = view->viewport()->rect().center();
    // An angle delta of -120 is one notch down, which scrolls right by one cell step.
    QWheelEvent down(at, view->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    // One step is the cell width plus the horizontal spacing.
    QCOMPARE(bar->value(), view->CellWidth() + view->HorzSpacing());
    QWheelEvent up(at, view->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    QCOMPARE(bar->value(), 0);
}

void BrowserFilmStripTest::savedMarkWinsOverSettings()
{
    // The folder memory kept under the app data folder, opened for the scratch folder.
    dravik::state::TParamsLastUsed memory(dravik::state::SettingsStore::AppDataDir());
    QVERIFY(memory.OpenDirectory(dir));
    // MarksOf gives a function from file name to mark, bound to this memory.
    const auto marks = BrowserImagesDelegate::MarksOf(&memory);
    const QString name = QStringLiteral("0_") + QFileInfo(samples.first()).fileName();
    QCOMPARE(marks(name), BrowserImagesDelegate::mkNone);
    // Marking the file as saved changes what the same function returns, with no reload.
    QVERIFY(memory.SetSavedFlagForFile(name));
    QCOMPARE(marks(name), BrowserImagesDelegate::mkSaved);
    // Without a memory, every file has no mark.
    QCOMPARE(BrowserImagesDelegate::MarksOf(nullptr)(name), BrowserImagesDelegate::mkNone);
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(BrowserFilmStripTest)
#include "BrowserFilmStripTest.moc"
