// The crop dialog: where each mode puts the frame, the frame's drag rules with real mouse drags on
// the view, typed sizes, and the fractions handed back.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "widgets/TsKdSpinEdit.h"
#include "crop/CropGeometry.h"
#include "crop/CropImageView.h"
#include "crop/TFormCrop.h"

using namespace dravik;
using app::CropFrame;
using app::TFormCrop;

namespace {

// Builds a solid one-colour RGB32 image; only its width and height matter, because the dialog's
// frame geometry is derived from the image size alone.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 150));
    return image;
}

// Finds a named child widget of type T; a missing or renamed widget aborts the whole run through
// qFatal instead of handing a null pointer to the test.
template <typename T> T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Drags with the left button on the view from one image point to another.
void drag(TFormCrop& dialog, QPointF fromImage, QPointF toImage)
{
    app::CropImageView* view = dialog.view();
    // Image points are mapped to widget coordinates and rounded to whole pixels, so a drag can
    // land about a pixel off its target; later checks allow for that.
    const QPoint a = view->toScreen(fromImage).toPoint(), b = view->toScreen(toImage).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    // Eight intermediate moves give the view a real sequence of move events; the eighth step
    // equals b exactly, so the release happens where the last move ended.
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(view, a + (b - a) * i / 8);
    QTest::mouseRelease(view, Qt::LeftButton, {}, b);
}

char* describe(const CropFrame& f)
{
    return qstrdup(qPrintable(QStringLiteral("(%1, %2, %3, %4)").arg(f.Left).arg(f.Top).arg(f.Right).arg(f.Bottom)));
}

} // namespace

Q_DECLARE_METATYPE(dravik::imaging::TFloatRect)
Q_DECLARE_METATYPE(dravik::app::CropFrame)

namespace QTest {
// Specialising QTest::toString lets QCOMPARE print both frames as "(left, top, right, bottom)"
// when they differ.
template <> char* toString(const CropFrame& f)
{
    return describe(f);
}
} // namespace QTest

class CropDialogTest : public QObject {
    Q_OBJECT
private slots:
    void proportionPresets_data();
    void proportionPresets();
    void firstCropCoversTheImage();
    void typedSizes();
    void freeDragsGiveFractions();
    void movesStopAtTheEdges();
    void proportionalTopHandleAtTheTopEdgeIsRefused();
    void notChosenLocksTheCurrentProportions();
    void emptyRectangles_data();
    void emptyRectangles();
    void cancelAndApply();
};

void CropDialogTest::proportionPresets_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<CropFrame>("expected");
    // The expected frames are centred fits of the preset ratio. Here 4500 by 3000 is 1.5, and
    // (6000 - 4500) / 2 = 750. For the square row, (6000 - 3000) / 2 = 1500. For the golden
    // portrait row, the width is 1854 and (4000 - 1854) / 2 = 1073. For the 4:3 row, the height is
    // 2249 and the top is 875.
    QTest::newRow("6000x3000, 10 x 15") << QSize(6000, 3000) << 4 << false << CropFrame{750, 0, 5250, 3000};
    QTest::newRow("6000x3000, square") << QSize(6000, 3000) << 1 << false << CropFrame{1500, 0, 4500, 3000};
    QTest::newRow("4000x3000, golden, portrait") << QSize(4000, 3000) << 2 << true << CropFrame{1073, 0, 2927, 3000};
    QTest::newRow("3000x4000, 4:3 video") << QSize(3000, 4000) << 3 << false << CropFrame{0, 875, 3000, 3124}; // 4/3 as a float: 3000 / r truncates to 2249
}

void CropDialogTest::proportionPresets()
{
    QFETCH(QSize, image);
    QFETCH(int, preset);
    QFETCH(bool, portrait);
    QFETCH(CropFrame, expected);
    TFormCrop dialog(picture(image.width(), image.height()));
    dialog.SetPropPortrait(portrait);
    dialog.SetPropPreset(preset);
    dialog.SetCropMode(1);
    dialog.FormShow();
    // A stored crop is kept on showing; the preset applies when chosen.
    QCOMPARE(dialog.view()->frame().Location, (CropFrame{0, 0, double(image.width()), double(image.height())}));
    // Selecting index 0 and then the preset makes the combo box emit a change even when the preset
    // already matches, because setting the same index emits nothing.
    child<QComboBox>(dialog, "CB_PropPreset")->setCurrentIndex(0);
    child<QComboBox>(dialog, "CB_PropPreset")->setCurrentIndex(preset);
    QCOMPARE(dialog.view()->frame().Location, expected);
    // The fractions are the frame edge divided by the image width and stored as float. For
    // example, 750 / 6000 gives 0.125.
    QCOMPARE(dialog.CropRect.Left, float(expected.Left / image.width()));
    QCOMPARE(dialog.CropRect.Right, float(expected.Right / image.width()));
    QCOMPARE(child<app::TsKdSpinEdit>(dialog, "SpinEditW")->GetValue(), int(expected.width()));
    // The portrait checkbox is expected only for presets above 1, so the square preset shows no
    // orientation choice.
    QCOMPARE(child<QCheckBox>(dialog, "CheckBoxPropPortrait")->isVisibleTo(&dialog), preset > 1);
    QVERIFY(child<QWidget>(dialog, "PanelPropParams")->isVisibleTo(&dialog));
}

void CropDialogTest::firstCropCoversTheImage()
{
    TFormCrop dialog(picture(1200, 800));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Кадрирование"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.view()->frame().Location, (CropFrame{0, 0, 1200, 800}));
    QCOMPARE(child<app::TsKdSpinEdit>(dialog, "SpinEditW")->GetValue(), 1200);
    QCOMPARE(child<app::TsKdSpinEdit>(dialog, "SpinEditH")->GetValue(), 800);
    // In the dialog's starting mode the typed width cannot be edited; the next test enables it
    // with mode 2.
    QVERIFY(!child<app::TsKdSpinEdit>(dialog, "SpinEditW")->isEnabled());
    QCOMPARE(dialog.CropRect, (imaging::TFloatRect{0, 0, 1, 1}));
}

void CropDialogTest::typedSizes()
{
    TFormCrop dialog(picture(4000, 3000));
    // These fractions of 4000 by 3000 give a frame of (1000, 750, 3000, 2250), which the typed
    // sizes below start from.
    dialog.CropRect = {0.25f, 0.25f, 0.75f, 0.75f};
    dialog.SetCropMode(2);
    dialog.FormShow();
    auto* w = child<app::TsKdSpinEdit>(dialog, "SpinEditW");
    auto* h = child<app::TsKdSpinEdit>(dialog, "SpinEditH");
    QVERIFY(w->isEnabled());
    // Wider than the image: the field is clamped and the frame moves to the left edge.
    w->SetText(QStringLiteral("5000"));
    QCOMPARE(w->GetValue(), 4000);
    QCOMPARE(dialog.view()->frame().Location, (CropFrame{0, 750, 4000, 2250}));
    // Below the minimum: ignored while typing, raised to 64 on leaving the field.
    w->SetText(QStringLiteral("50"));
    QCOMPARE(dialog.view()->frame().Location, (CropFrame{0, 750, 4000, 2250}));
    // Emitting exited directly stands in for focus leaving the field, which is when a too-small
    // value is raised.
    emit w->exited();
    QCOMPARE(w->GetValue(), 64);
    QCOMPARE(dialog.view()->frame().Location.width(), 64.0);
    // A size that fits keeps the top-left corner.
    h->SetText(QStringLiteral("1000"));
    // With the frame width at 64 and the top kept at 750, a height of 1000 puts the bottom at
    // 1750, and 1750 / 3000 is the fraction expected below.
    QCOMPARE(dialog.view()->frame().Location, (CropFrame{0, 750, 64, 1750}));
    QCOMPARE(dialog.CropRect.Bottom, float(1750.0 / 3000));
}

void CropDialogTest::freeDragsGiveFractions()
{
    TFormCrop dialog(picture(1000, 500));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The bottom-right corner pulled to the middle.
    drag(dialog, {1000, 500}, {500, 250});
    const CropFrame f = dialog.view()->frame().Location;
    QVERIFY2(std::abs(f.Right - 500) <= 3 && std::abs(f.Bottom - 250) <= 3, describe(f));
    QCOMPARE(f.Left, 0.0);
    QCOMPARE(dialog.CropRect.Right, float(f.Right / 1000));
    QCOMPARE(dialog.CropRect.Bottom, float(f.Bottom / 500));
    QCOMPARE(child<app::TsKdSpinEdit>(dialog, "SpinEditW")->GetValue(), int(f.Right));
    // A side handle can never make the frame smaller than 64 pixels.
    drag(dialog, {f.Right, f.Bottom / 2}, {-200, f.Bottom / 2});
    QCOMPARE(dialog.view()->frame().Location.width(), 64.0);
}

void CropDialogTest::movesStopAtTheEdges()
{
    TFormCrop dialog(picture(1000, 500));
    // On 1000 by 500 this is (400, 200, 600, 300). The drag below moves it by (+1500, -1150), so
    // it is clamped to Right 1000 and Top 0, and its 200 by 100 size is kept, giving Left 800 and
    // Bottom 100.
    dialog.CropRect = {0.4f, 0.4f, 0.6f, 0.6f};
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    drag(dialog, {500, 250}, {2000, -900});
    const CropFrame f = dialog.view()->frame().Location;
    QVERIFY2(std::abs(f.Left - 800) < 1e-3 && f.Top == 0 && f.Right == 1000 && std::abs(f.Bottom - 100) < 1e-3, describe(f));
}

void CropDialogTest::proportionalTopHandleAtTheTopEdgeIsRefused()
{
    TFormCrop dialog(picture(6000, 3000));
    dialog.SetPropPreset(4);
    dialog.SetCropMode(1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Because the stored crop is kept on showing, switching away and back is what applies preset
    // 4, the 1.5 ratio seen in the data rows.
    child<QComboBox>(dialog, "CB_PropPreset")->setCurrentIndex(1);
    child<QComboBox>(dialog, "CB_PropPreset")->setCurrentIndex(4);
    const CropFrame before = dialog.view()->frame().Location;
    QCOMPARE(before, (CropFrame{750, 0, 5250, 3000}));
    // The frame already touches the top edge, so pulling the top handle further up must leave the
    // frame unchanged.
    drag(dialog, {3000, 0}, {3000, -400});
    QCOMPARE(dialog.view()->frame().Location, before);
    // The top-left corner pulled up and out is refused too (a fitted frame would grow leftwards).
    drag(dialog, {750, 0}, {400, -400});
    QCOMPARE(dialog.view()->frame().Location, before);
    // Pulled down, the top handle works and the proportions hold.
    drag(dialog, {3000, 0}, {3000, 600});
    const CropFrame after = dialog.view()->frame().Location;
    QVERIFY2(after.Top > 0 && std::abs(after.width() / after.height() - 1.5) < 0.01, describe(after));
}

void CropDialogTest::notChosenLocksTheCurrentProportions()
{
    TFormCrop dialog(picture(1000, 1000));
    // On a 1000 by 1000 image these fractions give (100, 100, 500, 300), a ratio of 2.
    dialog.CropRect = {0.1f, 0.1f, 0.5f, 0.3f}; // 400 x 200
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Switching to proportions without choosing a preset locks the ratio of the current frame
    // rather than replacing the frame.
    child<QRadioButton>(dialog, "RB_ModeProportions")->setChecked(true);
    const CropFrame kept = dialog.view()->frame().Location; // fractions times the size, as floats
    QVERIFY2(std::abs(kept.Left - 100) < 1e-3 && std::abs(kept.Right - 500) < 1e-3 && std::abs(kept.Bottom - 300) < 1e-3,
             describe(kept));
    QVERIFY(dialog.view()->frame().Proportional);
    // The bottom-right corner is pulled outward; the frame must grow wider than 400 while keeping
    // the 2:1 ratio within 0.02.
    drag(dialog, {500, 300}, {800, 800});
    const CropFrame f = dialog.view()->frame().Location;
    QVERIFY2(f.width() > 400 && std::abs(f.width() / f.height() - 2.0) < 0.02, describe(f));
}

void CropDialogTest::emptyRectangles_data()
{
    QTest::addColumn<imaging::TFloatRect>("rect");
    QTest::addColumn<bool>("empty");
    // A rectangle counts as empty when it has zero width, is all zero, or has its bottom above its
    // top; only the whole-image rectangle is not empty.
    QTest::newRow("zero width") << imaging::TFloatRect{0.2f, 0.2f, 0.2f, 0.8f} << true;
    QTest::newRow("whole image") << imaging::TFloatRect{0, 0, 1, 1} << false;
    QTest::newRow("all zero") << imaging::TFloatRect{} << true;
    QTest::newRow("upside down") << imaging::TFloatRect{0.1f, 0.8f, 0.9f, 0.2f} << true;
}

void CropDialogTest::emptyRectangles()
{
    QFETCH(imaging::TFloatRect, rect);
    QFETCH(bool, empty);
    QCOMPARE(TFormCrop::IsCropRectEmpty(rect), empty);
}

void CropDialogTest::cancelAndApply()
{
    TFormCrop dialog(picture(800, 600));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    child<QPushButton>(dialog, "ButtonCancel")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A fresh dialog is used because the first one has already finished with Rejected.
    TFormCrop again(picture(800, 600));
    again.SetCropMode(2);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    child<QPushButton>(again, "ButtonApply")->click();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    // After Apply, the mode set before showing is still reported as 2.
    QCOMPARE(again.CropMode(), 2);
}

QTEST_MAIN(CropDialogTest)
#include "CropDialogTest.moc"
