// The zoom view: the fit rule, the zoom steps and their nearest-position rule, buttons, wheel,
// drag scrolling, synchronised views, re-parenting and the progress bar.
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>

#include "widgets/TImageZoomForm.h"
#include "widgets/ZoomImageView.h"

using dravik::app::TImageZoomForm;

namespace {

// A view whose image area (without scroll bars) is exactly Client, shown offscreen.
struct ShownView {
    // The form is made 4 pixels wider and 27 pixels taller than the wanted client. fitRule's first
    // check confirms this leaves the image view's client at exactly the requested size, so a
    // change to the form's layout shows up there first. The window must be exposed before any test
    // reads sizes or zoom values.
    explicit ShownView(QSize client)
    {
        form.resize(client.width() + 4, client.height() + 4 + 23);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    void setBitmap(int w, int h)
    {
        // The bitmap is filled with a single colour, so only its width and height matter to the
        // zoom and fit rules tested here.
        auto bmp = std::make_shared<dravik::imaging::Bitmap32>(w, h);
        bmp->fill(0xFF808080u);
        form.SetBitmap(bmp);
    }
    TImageZoomForm form;
};

// Builds a purely vertical wheel event at local point (10, 10) with no buttons or modifiers.
// sendEvent delivers it synchronously, so the zoom has already changed when the call returns. A
// delta of 120 is one notch.
void sendWheel(QWidget* target, int delta)
{
    const QPointF pos(10, 10);
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

class TImageZoomFormTest : public QObject {
    Q_OBJECT
private slots:
    void zoomStepsAndNearestPosition();
    void fitRule_data();
    void fitRule();
    void zoomButtonsAfterAFit();
    void zoomButtonsStopAtTheEnds();
    void wheelStepsAndLeavesFitMode();
    void fullsizeButtonAndTrackBar();
    void dragScrollsWithTheGrabCursor();
    void syncCopiesZoomAndScrollPosition();
    void reparentingFillsTheNewContainer();
    void progressBarFollowsADevelopment();
    void progressLeavesTheViewAndThePictureInPlace();
    void imageIsShownWithoutACopy();
    void pickerClickReportsBitmapPosition();
};

void TImageZoomFormTest::zoomStepsAndNearestPosition()
{
    // Positions run from 1 to 26. Position 1 is 1 %, 13 is 100 % and 26 is 1200 %. Positions
    // outside that range clamp to the nearest end: 0 gives 1 % and 40 gives 1200 %.
    QCOMPARE(TImageZoomForm::ZoomSteps(1), 1.0);
    QCOMPARE(TImageZoomForm::ZoomSteps(13), 100.0);
    QCOMPARE(TImageZoomForm::ZoomSteps(26), 1200.0);
    QCOMPARE(TImageZoomForm::ZoomSteps(0), 1.0);
    QCOMPARE(TImageZoomForm::ZoomSteps(40), 1200.0);

    struct Case {
        double zoom;
        int position;
    };
    // The steps these cases rely on are: position 4 is 10 %, 5 is 20 %, 8 is 50 % and 14 is 120 %.
    // A zoom between two steps takes the nearer one. For example, 19 is 9 from 10 but only 1 from
    // 20, so it gets position 5. A zoom above the last step does not map to position 26.
    const Case cases[] = {
        {100, 13}, {120, 14}, {1, 1}, {1200, 26}, // table entries
        {19, 5},   // between 10 and 20, nearer 20
        {15, 4},   // halfway between 10 and 20: ties go down
        {47.6, 8}, // nearer 50
        {14.3, 4}, {0.4, 1},
        {1500, 13}, // beyond the table: the walk never stops
    };
    for (const Case& c : cases)
        QCOMPARE(TImageZoomForm::NearestZoomPosition(c.zoom), c.position);
}

// Each row runs in an 800 x 600 client. An image that fits inside the client less 50 pixels stays
// at 100 %; otherwise the smaller of the width and height ratios is divided by 1.05. Worked
// examples: 800 / 751 / 1.05 gives 101.5. 600 / 4000 / 1.05 gives 14.3. 800 / 6095 / 1.05 gives
// 12.5, whose label rounds to 12 and whose position is 4, the 10 % step.
void TImageZoomFormTest::fitRule_data()
{
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("label");
    // In an 800 x 600 view.
    QTest::newRow("small image is never enlarged") << QSize(100, 100) << 100.0 << 13 << "100%";
    QTest::newRow("equal aspect uses the width") << QSize(4000, 3000) << 19.0 << 5 << "19%";
    QTest::newRow("tall image uses the height") << QSize(3000, 4000) << 14.3 << 4 << "14%";
    QTest::newRow("just inside the 50 pixel margin") << QSize(750, 550) << 100.0 << 13 << "100%";
    QTest::newRow("past the margin: a little above 100") << QSize(751, 550) << 101.5 << 13 << "102%";
    QTest::newRow("label rounds halves to even") << QSize(6095, 100) << 12.5 << 4 << "12%";
}

// Apart from the zoom, a fit must check the fit button, clear the full-size button and switch the
// scroll bars fully off. If bars appeared, they would shrink the client the fit was computed for.
void TImageZoomFormTest::fitRule()
{
    QFETCH(QSize, bitmap);
    QFETCH(double, zoom);
    QFETCH(int, position);
    QFETCH(QString, label);
    ShownView v(QSize(800, 600));
    QCOMPARE(v.form.ImgView32()->clientSize(), QSize(800, 600));
    v.setBitmap(bitmap.width(), bitmap.height());
    v.form.ScaleFitImg();
    QCOMPARE(v.form.CurrentZoom(), zoom);
    QCOMPARE(v.form.TrackBarZoom()->value(), position);
    QCOMPARE(v.form.LabelScale()->text(), label);
    QVERIFY(v.form.ButtonFitImage()->isChecked());
    QVERIFY(!v.form.ButtonFullsize()->isChecked());
    QVERIFY(!v.form.ImgView32()->scrollBarsAuto());
    QCOMPARE(v.form.ImgView32()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Zoom in and zoom out from a fitted 47.6 % land on the steps on either side of it: 50 % above and
// 40 % below, at positions 8 and 7. Either one ends fit mode and turns automatic scroll bars back
// on.
void TImageZoomFormTest::zoomButtonsAfterAFit()
{
    // 1600 x 1000 in 800 x 600: 0.5 / 1.05 gives 47.6 %, the track bar shows 50 %.
    ShownView v(QSize(800, 600));
    v.setBitmap(1600, 1000);
    v.form.ScaleFitImg();
    QCOMPARE(v.form.CurrentZoom(), 47.6);
    QCOMPARE(v.form.TrackBarZoom()->value(), 8);
    v.form.ZoomIn();
    QCOMPARE(v.form.CurrentZoom(), 50.0);
    QVERIFY(!v.form.ButtonFitImage()->isChecked());
    QVERIFY(v.form.ImgView32()->scrollBarsAuto());

    v.form.ScaleFitImg();
    v.form.ZoomOut();
    QCOMPARE(v.form.CurrentZoom(), 40.0);
    QCOMPARE(v.form.TrackBarZoom()->value(), 7);
    QCOMPARE(v.form.LabelScale()->text(), QStringLiteral("40%"));
    // The track bar moved by a fit is not re-applied, the next user move is.
    v.form.ScaleFitImg();
    // The fit has already set the track bar to 8 itself, and that move does not change the zoom.
    // This explicit move to 10 is applied and gives 70 %.
    v.form.TrackBarZoom()->setValue(10);
    QCOMPARE(v.form.CurrentZoom(), 70.0);
}

// Starting from either end of the range, the button that would go past it leaves both the zoom and
// the track bar position unchanged.
void TImageZoomFormTest::zoomButtonsStopAtTheEnds()
{
    ShownView v(QSize(400, 300));
    v.setBitmap(200, 200);
    v.form.TrackBarZoom()->setValue(26);
    QCOMPARE(v.form.CurrentZoom(), 1200.0);
    v.form.ZoomIn();
    QCOMPARE(v.form.CurrentZoom(), 1200.0);
    QCOMPARE(v.form.TrackBarZoom()->value(), 26);
    v.form.TrackBarZoom()->setValue(1);
    QCOMPARE(v.form.CurrentZoom(), 1.0);
    v.form.ZoomOut();
    QCOMPARE(v.form.CurrentZoom(), 1.0);
    QCOMPARE(v.form.TrackBarZoom()->value(), 1);
}

void TImageZoomFormTest::wheelStepsAndLeavesFitMode()
{
    ShownView v(QSize(400, 300));
    v.setBitmap(200, 200);
    v.form.ScaleFitImg(); // small image: 100 % in fit mode
    QVERIFY(v.form.IsFitMode());
    QWidget* viewport = v.form.ImgView32()->viewport();
    // A negative delta zooms in by one step (100 to 120 %) and also leaves fit mode. The two
    // positive deltas that follow step back out to 100 % and then 90 %. The full-size button is
    // checked only while the zoom is exactly 100 %.
    sendWheel(viewport, -120); // wheel turned down: in
    QCOMPARE(v.form.CurrentZoom(), 120.0);
    QVERIFY(!v.form.IsFitMode());
    sendWheel(viewport, 120);
    QCOMPARE(v.form.CurrentZoom(), 100.0);
    QVERIFY(v.form.ButtonFullsize()->isChecked());
    sendWheel(viewport, 120);
    QCOMPARE(v.form.CurrentZoom(), 90.0);
    QVERIFY(!v.form.ButtonFullsize()->isChecked());
}

void TImageZoomFormTest::fullsizeButtonAndTrackBar()
{
    ShownView v(QSize(400, 300));
    v.setBitmap(2000, 1500);
    v.form.ScaleFitImg();
    QVERIFY(v.form.CurrentZoom() < 100);
    // Clicking full size gives 100 % at position 13, makes the view scrollable and unchecks the
    // fit button. Clicking fit afterwards makes the view unscrollable again.
    v.form.ButtonFullsize()->click();
    QCOMPARE(v.form.CurrentZoom(), 100.0);
    QCOMPARE(v.form.TrackBarZoom()->value(), 13);
    QVERIFY(v.form.ButtonFullsize()->isChecked());
    QVERIFY(!v.form.ButtonFitImage()->isChecked());
    QVERIFY(v.form.ImgView32()->isScrollable());
    v.form.ButtonFitImage()->click();
    QVERIFY(v.form.IsFitMode());
    QVERIFY(!v.form.ImgView32()->isScrollable());
    // A resize refits in fit mode.
    const double before = v.form.CurrentZoom();
    // The refit happens through the event loop after the resize, so the check polls with
    // QTRY_VERIFY rather than reading the zoom once.
    v.form.resize(v.form.width() / 2, v.form.height() / 2);
    QTRY_VERIFY(v.form.CurrentZoom() < before);
}

void TImageZoomFormTest::dragScrollsWithTheGrabCursor()
{
    ShownView v(QSize(400, 300));
    v.setBitmap(2000, 1500);
    v.form.ScaleFullsize();
    QWidget* vp = v.form.ImgView32()->viewport();
    const QPoint start = v.form.ScrollPosition();
    // The grab cursor is shown as long as the button is held. The scroll position moves opposite
    // to the pointer, so the picture follows the hand. Moving from (200, 200) to (150, 180) is a
    // move of (-50, -20), which scrolls by (+50, +20).
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(vp->cursor().shape(), TImageZoomForm::GrabCursor().shape());
    QTest::mouseMove(vp, QPoint(150, 180));
    QCOMPARE(v.form.ScrollPosition(), start + QPoint(50, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(150, 180));
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);

    // With navigation off (the crop frame has the mouse) a drag does not scroll.
    v.form.MouseNavigation = false;
    const QPoint held = v.form.ScrollPosition();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(vp, QPoint(100, 100));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(v.form.ScrollPosition(), held);
}

void TImageZoomFormTest::syncCopiesZoomAndScrollPosition()
{
    ShownView editor(QSize(400, 300));
    editor.setBitmap(4000, 3000);
    editor.form.TrackBarZoom()->setValue(7); // 40 %
    QCOMPARE(editor.form.CurrentZoom(), 40.0);
    // The editor is scrolled halfway across and fully down. The preview must reproduce these as
    // fractions of its own scroll range.
    editor.form.ImgView32()->scrollBy(editor.form.ScrollRange().x() / 2, editor.form.ScrollRange().y());

    // The save preview of a 50 % output: factor 100 / 50 x 100.
    ShownView preview(QSize(400, 300));
    preview.setBitmap(2000, 1500);
    preview.form.ScaleFitImg();
    // The factor is 200, so the editor's 40 % becomes 40 * 200 / 100 = 80 %, which is position 11.
    // The horizontal position is checked to within 1 pixel because half of an odd range cannot be
    // exact.
    preview.form.SyncZoomAndScrollbars(editor.form, 200);
    QCOMPARE(preview.form.CurrentZoom(), 80.0);
    QCOMPARE(preview.form.TrackBarZoom()->value(), 11);
    QVERIFY(!preview.form.IsFitMode());
    QCOMPARE(preview.form.LabelScale()->text(), QStringLiteral("80%"));
    const QPoint range = preview.form.ScrollRange();
    QVERIFY(range.x() > 0 && range.y() > 0);
    QVERIFY(std::abs(preview.form.ScrollPosition().x() - range.x() / 2) <= 1);
    QCOMPARE(preview.form.ScrollPosition().y(), range.y());

    // A source in fit mode makes the other view fit.
    editor.form.ScaleFitImg();
    // When the source is in fit mode, the factor is not applied; the target is simply put into fit
    // mode as well.
    preview.form.SyncZoomAndScrollbars(editor.form, 200);
    QVERIFY(preview.form.IsFitMode());
}

void TImageZoomFormTest::reparentingFillsTheNewContainer()
{
    QWidget a, b;
    a.setLayout(new QVBoxLayout);
    a.resize(300, 200);
    b.resize(500, 400);
    auto* form = new TImageZoomForm(&a);
    a.layout()->addWidget(form);
    a.show();
    b.show();
    // A null parent is ignored and the form stays in a. Moving to the parent it already has
    // changes nothing. Moving to b makes the form visible, places it at b's origin and sizes it to
    // fill b; the size arrives through events, hence QTRY_COMPARE.
    form->ChangeParentTo(nullptr);
    QCOMPARE(form->parentWidget(), &a);
    form->ChangeParentTo(&a);
    QCOMPARE(form->parentWidget(), &a);
    form->ChangeParentTo(&b);
    QCOMPARE(form->parentWidget(), &b);
    QVERIFY(form->isVisible());
    QTRY_COMPARE(form->size(), b.size());
    QCOMPARE(form->pos(), QPoint(0, 0));
}

void TImageZoomFormTest::progressBarFollowsADevelopment()
{
    ShownView v(QSize(200, 100));
    QProgressBar* bar = v.form.ProgressBar();
    // Before any progress is reported, the bar is hidden and its maximum is 20. A value above the
    // maximum is clamped to 20, and any negative value hides the bar.
    QCOMPARE(bar->maximum(), 20);
    QVERIFY(!bar->isVisible());
    v.form.SetProgress(0, 20);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 0);
    v.form.SetProgress(7, 20);
    QCOMPARE(bar->value(), 7);
    v.form.SetProgress(25, 20);
    QCOMPARE(bar->value(), 20);
    v.form.SetProgress(-1, 20);
    QVERIFY(!bar->isVisible());
}

void TImageZoomFormTest::progressLeavesTheViewAndThePictureInPlace()
{
    // A re-development: progress shown, the same picture handed over again, progress hidden. The
    // photograph is larger than the view, so a view made smaller by the bar would refit it.
    ShownView v(QSize(300, 200));
    // Each call returns a new bitmap whose pixels vary with both x and y. Handing the same picture
    // over again therefore goes through SetBitmap in full, and any shift of the image would change
    // the grabbed pixels.
    const auto picture = [] {
        auto bmp = std::make_shared<dravik::imaging::Bitmap32>(900, 500);
        for (int y = 0; y < bmp->height(); ++y)
            for (int x = 0; x < bmp->width(); ++x)
                bmp->setPixel(x, y, 0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8
                    | uint32_t(((x + y) / 3) & 0xFF));
        return bmp;
    };
    v.form.SetBitmap(picture());
    v.form.ScaleFitImg();
    QVERIFY(v.form.IsFitMode());
    QVERIFY(v.form.CurrentZoom() < 100);
    auto* view = v.form.ImgView32();

    struct Geometry {
        QSize viewport;
        double zoom;
        QPointF origin; // the bitmap position under the viewport's corner
        bool operator==(const Geometry&) const = default;
    };
    // Records the viewport size, the zoom and the bitmap point under the viewport's top-left
    // corner. If any of these changed, the bar would have resized, refitted or scrolled the view.
    const auto geometry = [&] {
        return Geometry{view->viewport()->size(), v.form.CurrentZoom(), view->viewportToBitmap(QPointF(0, 0))};
    };
    const auto frame = [&] {
        // Pending events are processed first so the grab shows the current state and not a layout
        // or repaint that is still queued.
        QApplication::processEvents();
        return view->grab().toImage(); // the view with whatever lies over it
    };

    const Geometry before = geometry();
    const QImage first = frame();
    v.form.SetProgress(0, 20);
    QVERIFY(v.form.ProgressBar()->isVisible());
    v.form.SetBitmap(picture());
    v.form.SetProgress(10, 20);
    const QImage during = frame();
    QVERIFY(geometry() == before);
    // Over the view, along its bottom edge.
    const QRect bar = v.form.ProgressBar()->geometry();
    // The bar lies over the viewport, flush with its bottom edge and as wide as it, rather than
    // taking space from it. This is why the geometry stays equal while the bar is shown.
    QCOMPARE(bar.bottom(), view->viewport()->geometry().bottom());
    QCOMPARE(bar.width(), view->viewport()->width());

    v.form.SetProgress(-1, 20);
    QVERIFY(!v.form.ProgressBar()->isVisible());
    const QImage after = frame();
    QVERIFY(geometry() == before);

    QCOMPARE(after.size(), first.size());
    QCOMPARE(during.size(), first.size());
    int changed = 0, changedBesideTheBar = 0;
    // The grabbed image is in device pixels while the bar's geometry is in logical pixels, so the
    // top edge is scaled by the device pixel ratio. It is floored so that a partly covered row
    // counts as part of the bar.
    const int barTop = int(std::floor(bar.top() * first.devicePixelRatio()));
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            // After the bar is hidden, every pixel must match the first frame. While it is shown,
            // only the rows from the bar's top downward may differ.
            changed += after.pixel(x, y) != first.pixel(x, y);
            changedBesideTheBar += y < barTop && during.pixel(x, y) != first.pixel(x, y);
        }
    QCOMPARE(changed, 0);
    QCOMPARE(changedBesideTheBar, 0);
}

void TImageZoomFormTest::imageIsShownWithoutACopy()
{
    ShownView v(QSize(200, 100));
    v.setBitmap(64, 32);
    const QImage& image = v.form.ImgView32()->image();
    QCOMPARE(image.size(), QSize(64, 32));
    // The view's QImage points at the same pixel memory as the form's bitmap, so showing a bitmap
    // does not copy it.
    QCOMPARE(static_cast<const void*>(image.constBits()), static_cast<const void*>(v.form.Bitmap().bits()));
    // A null bitmap clears the view's image. A fit with no image keeps the previous zoom.
    v.form.SetBitmap(nullptr);
    QVERIFY(v.form.ImgView32()->image().isNull());
    // Fit on an empty bitmap changes nothing but the fit button.
    const double zoom = v.form.CurrentZoom();
    v.form.ScaleFitImg();
    QCOMPARE(v.form.CurrentZoom(), zoom);
}

void TImageZoomFormTest::pickerClickReportsBitmapPosition()
{
    ShownView v(QSize(400, 300));
    v.setBitmap(2000, 1500);
    // At 100 % scrolled to the top left, a viewport point equals the bitmap position. This is why
    // the reported pick at (30, 40) is expected to be (30, 40).
    v.form.ScaleFullsize(); // 100 %, scrolled to the top left
    QSignalSpy picks(&v.form, &TImageZoomForm::ColorPickRequested);
    QWidget* vp = v.form.ImgView32()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(picks.count(), 0); // no picker armed
    // A local picker whose two states are plain flags. Clicks report a pick only while it is
    // armed; the picker cursor appears only while it is down.
    struct Picker : dravik::app::ImagePicker {
        bool down = false;
        bool armed = false;
        bool pickerButtonDown() const override { return down; }
        bool pickerArmed() const override { return armed; }
    } picker;
    v.form.SetPicker(&picker);
    QTest::mouseMove(vp, QPoint(50, 50));
    QVERIFY(vp->cursor().shape() != Qt::BitmapCursor); // a picker that is not down
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(picks.count(), 0);
    picker.armed = true;
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(picks.count(), 1);
    QCOMPARE(picks.at(0).at(0).toPoint(), QPoint(30, 40));
    picker.down = true;
    QTest::mouseMove(vp, QPoint(60, 60));
    QCOMPARE(vp->cursor().shape(), Qt::BitmapCursor);
    // The picker lives on the stack and is destroyed before the form, so it is detached first to
    // leave the form no pointer to it.
    v.form.SetPicker(nullptr);
}

QTEST_MAIN(TImageZoomFormTest)
#include "TImageZoomFormTest.moc"
