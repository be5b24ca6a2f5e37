/*
 * Tests the levels panel TLevelsForm: its named widgets and texts, gamma text parsing under comma
 * and dot locales, the gamma up-down, pointer work on the input and output bars, channel
 * switching, change notifications, auto and reset buttons, a histogram supplied from outside, the
 * colour pickers, and resizing. Most tests use ShownForm, which shows a panel bound to the shared
 * FImage gradient. Tests that write through the panel restore FImage afterwards. initTestCase
 * develops one RAW sample at half size into FDeveloped; the last two tests compare panel output
 * against the core ApplyLevels on it, or skip when no sample exists. cleanup restores the C locale
 * after each test. SliderPos reads the tool's slider pixel positions, which Drag and ValueAt work
 * against.
 */
#include <cmath>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "QtSampleSkip.h"
#include "TestSamples.h"
#include "editor/TLevelsForm.h"
#include "editor/levels/LevelsImage.h"
#include "editor/levels/UpDownButtons.h"
#include "imaging/LevelsApply.h"
#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"
#include "raw/TPyLibraw.h"
#include "widgets/ProgramCursors.h"

using dravik::app::LevelsImage;
using dravik::app::TLevelsForm;
using dravik::app::UpDownButtons;
using dravik::imaging::Bitmap32;
using dravik::imaging::makeColor;
using dravik::imaging::TLevelsParams;

namespace {

// A picture with every value in all channels: red across, green down, blue diagonal, alpha varied.
Bitmap32 Gradient(int w = 256, int h = 64)
{
    // Width and height must both be at least 2, since each channel divides by the size minus one.
    // With the default width of 256, red takes every value from 0 to 255 once per row.
    Bitmap32 bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.setPixel(x, y,
                makeColor(uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t((x + y) & 0xFF),
                    uint8_t(128 + (x & 127))));
    return bmp;
}

// Values 50..200 in every channel, each equally often.
Bitmap32 MidRange()
{
    // Each of the 151 columns has the value 50 + x in red, green and blue, and there are 4 rows.
    // Every value from 50 to 200 therefore occurs 4 times in each channel.
    Bitmap32 bmp(151, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 151; ++x)
            bmp.setPixel(x, y, makeColor(uint8_t(50 + x), uint8_t(50 + x), uint8_t(50 + x)));
    return bmp;
}

template <class T> T* Named(const QWidget& form, const char* name)
{
    // findChild searches recursively by object name. A missing name calls qFatal, which stops the
    // whole run rather than failing one test, so a renamed widget is reported at once.
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr)
        qFatal("no widget named %s", name);
    return w;
}

const dravik::imaging::TGimpLevelsTool32& Tool(const TLevelsForm& form) { return *form.LevelsTool(); }
// The slider indices used throughout are: 0 low input, 1 gamma, 2 high input, 3 low output and 4
// high output. Each value is a pixel x on its bar.
int SliderPos(const TLevelsForm& form, int slider) { return Tool(form).sliderPositions()[size_t(slider)]; }

// A left-button drag on a bar: press at x0, move through the given points, release at the last.
void Drag(QWidget* bar, int x0, std::initializer_list<int> moves)
{
    // Row 15 of the 20-pixel-high bars.
    const int y = 15;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x0, y));
    int last = x0;
    for (int x : moves) {
        QTest::mouseMove(bar, QPoint(x, y));
        last = x;
    }
    // With an empty move list the release is at x0, so the call becomes a press and release at a
    // single point.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(last, y));
}

void LeaveField(QWidget* w)
{
    // Sent directly to the field, so its on-exit handling runs without moving the real keyboard
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// The value channel's settings with one change.
TLevelsParams ValueLevels(int low, int high, double gamma = 1.0)
{
    // Changes only index 0, the value channel, and leaves every other channel at its defaults.
    TLevelsParams p;
    p.f_low_input[0] = low;
    p.f_high_input[0] = high;
    p.f_gamma[0] = gamma;
    return p;
}

} // namespace

class TLevelsFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void widgetsCarryNamesTextsAndHints();
    void gammaText_data();
    void gammaText();
    void gammaUpDownStepsByATenth();
    void gammaSliderFollowsThePointer_data();
    void gammaSliderFollowsThePointer();
    void pressPicksTheNearestSliderTiesToTheLower_data();
    void pressPicksTheNearestSliderTiesToTheLower();
    void inputSlidersClampAgainstEachOtherOutputsDoNot();
    void gammaDragWithLowAndHighTogetherKeepsGamma();
    void channelSwitchChangesNoImageAndReportsNothing();
    void notificationsOffNeverReport_data();
    void notificationsOffNeverReport();
    void autoLevelsAndResetButtons();
    void aGivenHistogramIsShownAndSetsTheLevelsWithoutPixelWork();
    void pickersAdjustByThePickedPixel();
    void defaultLevelsLeaveTheImageUnchanged();
    void updateLevelsEqualsCoreLevelsOnADevelopedSample();
    void histogramAndBarsFollowThePanelSize();

private:
    // A shown panel bound to FImage with notifications on.
    std::unique_ptr<TLevelsForm> ShownForm(QSize size = QSize(300, 420));
    // The slider value a pointer at x gives on a bar of the form (inverse of the slider drawing).
    static int ValueAt(const TLevelsForm& form, int x);
    // Sets high input so that the input sliders' span is a multiple of 4 pixels (gamma 1 then
    // sits on a whole pixel and both half-way points are whole pixels too).
    static void EvenInputSpan(TLevelsForm& form);

    // ShownForm passes this image's address to Init, so the panel writes into it. Tests that
    // change it put a fresh Gradient back, as later tests compare it against Gradient().
    Bitmap32 FImage;
    Bitmap32 FDeveloped; // a real photograph at half size
    QString FSampleName;
};

void TLevelsFormTest::initTestCase()
{
    // Samples are tried in order, with the preferred one moved to the front when present. The
    // first one that opens and develops to a non-empty bitmap is kept, along with its name.
    FImage = Gradient();
    // A daylight landscape first; any other sample will do.
    QStringList names = dravik::test::allSamples();
    const QString preferred = QStringLiteral("IMG_5952.CR2");
    if (names.contains(preferred)) {
        names.removeAll(preferred);
        names.prepend(preferred);
    }
    for (const QString& name : names) {
        dravik::raw::TPyLibraw decoder;
        if (!decoder.OpenRAWFile(dravik::test::samplePath(name), false))
            continue;
        // Half size is set before UpdateProcessedImage, so the development and the pixel
        // comparisons later run at that size.
        decoder.RAWParameters()->HalfSize = true;
        if (decoder.UpdateProcessedImage(&FDeveloped, 0, 0) && !FDeveloped.isEmpty()) {
            FSampleName = name;
            break;
        }
    }
}

// gammaText and gammaUpDownStepsByATenth change the default locale. Resetting it after each test
// keeps the dot separator for the tests that expect it.
void TLevelsFormTest::cleanup() { QLocale::setDefault(QLocale::c()); }

std::unique_ptr<TLevelsForm> TLevelsFormTest::ShownForm(QSize size)
{
    auto form = std::make_unique<TLevelsForm>();
    form->resize(size);
    form->show();
    // The panel is shown and exposed before Init, so the bars and histogram already have their
    // real widths. qFatal is used because a function that returns a value cannot use QVERIFY.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the panel was not shown");
    // The second argument false leaves change notifications on, so paramsChanged can be counted.
    form->Init(&FImage, false);
    return form;
}

int TLevelsFormTest::ValueAt(const TLevelsForm& form, int x)
{
    // The ramp leaves 3 pixels at each end, so its drawn width w is the bar width minus 6. Worked
    // example: a bar 286 pixels wide gives w = 280, and x = 143 maps to round(140 * 256 / 280) =
    // 128.
    const int w = Named<LevelsImage>(form, "ImageInputBar")->width() - 6;
    return int(std::lround((x - 3) * 256.0 / w));
}

void TLevelsFormTest::EvenInputSpan(TLevelsForm& form)
{
    // Lowers high input from 255 until the span from slider 0 to slider 2 divides by 4. If no high
    // input above 100 gives such a span, the run stops.
    for (int high = 255; high > 100; --high) {
        const TLevelsParams p = ValueLevels(0, high);
        form.SetLevelsParams(&p);
        if ((SliderPos(form, 2) - SliderPos(form, 0)) % 4 == 0)
            return;
    }
    qFatal("no high input gives an even slider span");
}

void TLevelsFormTest::widgetsCarryNamesTextsAndHints()
{
    TLevelsForm form;
    // The minimum size is fixed, and histogramAndBarsFollowThePanelSize resizes down to exactly
    // this size.
    QCOMPARE(form.minimumSize(), QSize(278, 300));

    struct Text {
        const char* name;
        QString text;
    };
    const Text labels[] = {
        { "LabelChannel", QStringLiteral("Канал") },
        { "LabelInputLevels", QStringLiteral("Уровни на входе") },
        { "LabelOutputLevels", QStringLiteral("Уровни на выходе") },
    };
    for (const Text& t : labels)
        QCOMPARE(Named<QLabel>(form, t.name)->text(), t.text);
    const Text buttons[] = {
        { "ButtonChReset", QStringLiteral("Сбросить канал") },
        { "ButtonAutoLevels", QStringLiteral("Автонастройка уровней") },
        { "ButtonResetLevels", QStringLiteral("Сброс уровней") },
    };
    for (const Text& t : buttons)
        QCOMPARE(Named<QPushButton>(form, t.name)->text(), t.text);

    auto* channels = Named<QComboBox>(form, "CBChannel");
    QCOMPARE(channels->count(), 4);
    const QStringList items { QStringLiteral("Яркость"), QStringLiteral("Красный"), QStringLiteral("Зелёный"),
        QStringLiteral("Синий") };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(channels->itemText(i), items[i]);
    QCOMPARE(channels->currentIndex(), 0);

    // The hidden toggles: hint, and which one is down.
    struct Toggle {
        const char* name;
        QString hint;
        bool checked;
    };
    const Toggle toggles[] = {
        { "ButtonHistogramLinear", QStringLiteral("Линейная гистограмма"), false },
        { "ButtonHistogramLogarithmic", QStringLiteral("Логарифмическая гистограмма"), true },
        { "ButtonBlackPicker", QStringLiteral("Отметить на изображении точку черного"), false },
        { "ButtonGrayPicker", QStringLiteral("Отметить на изображении точку серого"), false },
        { "ButtonWhitePicker", QStringLiteral("Отметить на изображении точку белого"), false },
    };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // These tool buttons must be checkable yet stay hidden after show. Of them, only the
    // logarithmic histogram button starts checked.
    for (const Toggle& t : toggles) {
        auto* b = Named<QToolButton>(form, t.name);
        QCOMPARE(b->toolTip(), t.hint);
        QVERIFY2(b->isCheckable() && !b->isVisible(), t.name);
        QCOMPARE(b->isChecked(), t.checked);
    }

    // Fields with their up-downs: range and start.
    struct Field {
        const char* upDown;
        const char* edit;
        int start;
    };
    const Field fields[] = {
        { "UpDownLowInput", "EditLowInput", 0 },
        { "UpDownHighInput", "EditHighInput", 255 },
        { "UpDownLowOutput", "EditLowOutput", 0 },
        { "UpDownHighOutput", "EditHighOutput", 255 },
    };
    // Each of the four level fields starts at its channel default and agrees with its spin box,
    // whose range is 0 to 255.
    for (const Field& f : fields) {
        auto* spin = Named<QSpinBox>(form, f.upDown);
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 255);
        QCOMPARE(spin->value(), f.start);
        QCOMPARE(Named<QLineEdit>(form, f.edit)->text(), QString::number(f.start));
        QVERIFY(Named<QLineEdit>(form, f.edit)->isVisible());
    }
    QCOMPARE(Named<QLineEdit>(form, "EditGamma")->text(), QStringLiteral("1"));
    auto* gammaUpDown = Named<UpDownButtons>(form, "UpDownGamma");
    // The gamma up-down counts tenths. Its range of 1 to 100 and its start at 10 stand for gamma 1
    // in the edit field.
    QCOMPARE(gammaUpDown->minimum(), 1);
    QCOMPARE(gammaUpDown->maximum(), 100);
    QCOMPARE(gammaUpDown->position(), 10);
    for (const char* name : { "ImageHistogram", "ImageInputBar", "ImageOutputBar" })
        QVERIFY2(Named<LevelsImage>(form, name)->isVisible(), name);
    QCOMPARE(Named<LevelsImage>(form, "ImageInputBar")->height(), 20);
    QCOMPARE(Named<LevelsImage>(form, "ImageOutputBar")->height(), 20);

    // The gamma group is centred in the inputs row, low pinned left and high right.
    auto* low = Named<QSpinBox>(form, "UpDownLowInput");
    auto* high = Named<QSpinBox>(form, "UpDownHighInput");
    auto* gamma = Named<QLineEdit>(form, "EditGamma");
    const int gammaLeft = gamma->mapTo(&form, QPoint(0, 0)).x();
    const int gammaRight = gammaUpDown->mapTo(&form, QPoint(gammaUpDown->width(), 0)).x();
    const int rowLeft = low->mapTo(&form, QPoint(0, 0)).x();
    const int rowRight = high->mapTo(&form, QPoint(high->width(), 0)).x();
    // The gap from the low spin box to the gamma group must equal the gap from the gamma group to
    // the high spin box, to within one pixel.
    QVERIFY(std::abs((gammaLeft - rowLeft) - (rowRight - gammaRight)) <= 1);
    // The two bottom buttons share the row.
    QVERIFY(std::abs(Named<QPushButton>(form, "ButtonAutoLevels")->width()
                - Named<QPushButton>(form, "ButtonResetLevels")->width())
        <= 1);
}

// The field accepts only the current locale's decimal separator; another separator is dropped. In
// the comma locale, for example, 1.5 becomes 15. Any value above 9.99 and an emptied field both
// fall back to gamma 1 with the text "1". A lone separator keeps the previous gamma. The up-down
// shows gamma times 10; 0.25 gives 2.
void TLevelsFormTest::gammaText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byKeys"); // one key at a time, or pasted as a whole
    QTest::addColumn<QString>("shown"); // the field while still in it
    QTest::addColumn<double>("gamma");
    QTest::addColumn<int>("upDown");
    QTest::addColumn<QString>("afterExit");

    // The panel starts each case at gamma 2.5.
    QTest::newRow("comma: twelve and a half is above 9.99") << "ru" << "12,5" << false << "1" << 1.0 << 10 << "1";
    QTest::newRow("comma: full stop dropped gives 15") << "ru" << "1.5" << false << "1" << 1.0 << 10 << "1";
    QTest::newRow("comma: one and a half typed") << "ru" << "1,5" << true << "1,5" << 1.5 << 15 << "1,5";
    QTest::newRow("comma: a half") << "ru" << "0,5" << false << "0,5" << 0.5 << 5 << "0,5";
    QTest::newRow("comma: the ceiling itself") << "ru" << "9,99" << false << "9,99" << 9.99 << 100 << "9,99";
    QTest::newRow("comma: just above the ceiling") << "ru" << "9,991" << false << "1" << 1.0 << 10 << "1";
    QTest::newRow("comma: letters only") << "ru" << "abc" << false << "1" << 1.0 << 10 << "1";
    QTest::newRow("comma: second separator dropped") << "ru" << "0,2,5" << false << "0,2,5" << 0.25 << 2 << "0,25";
    QTest::newRow("comma: lone separator keeps gamma") << "ru" << "," << false << "," << 2.5 << 25 << "2,5";
    QTest::newRow("dot: one and a half typed") << "C" << "1.5" << true << "1.5" << 1.5 << 15 << "1.5";
    QTest::newRow("dot: comma dropped gives 15") << "C" << "1,5" << false << "1" << 1.0 << 10 << "1";
    QTest::newRow("dot: twelve and a half") << "C" << "12.5" << false << "1" << 1.0 << 10 << "1";
    QTest::newRow("dot: leading separator") << "C" << ".5" << true << ".5" << 0.5 << 5 << "0.5";
    QTest::newRow("dot: lone separator keeps gamma") << "C" << "." << true << "." << 2.5 << 25 << "2.5";
    QTest::newRow("dot: emptied field") << "C" << "" << true << "1" << 1.0 << 10 << "1";
}

void TLevelsFormTest::gammaText()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, byKeys);
    QFETCH(QString, shown);
    QFETCH(double, gamma);
    QFETCH(int, upDown);
    QFETCH(QString, afterExit);

    // The locale must be set before the panel is created, so that the start value is written as
    // "2,5" or "2.5".
    QLocale::setDefault(locale == QLatin1String("ru") ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c());
    auto form = ShownForm();
    const TLevelsParams start = ValueLevels(0, 255, 2.5);
    form->SetLevelsParams(&start);
    auto* edit = Named<QLineEdit>(*form, "EditGamma");
    QCOMPARE(edit->text(), locale == QLatin1String("ru") ? QStringLiteral("2,5") : QStringLiteral("2.5"));
    QSignalSpy reported(form.get(), &TLevelsForm::paramsChanged);

    edit->setFocus();
    edit->selectAll();
    if (byKeys) {
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, typed);
    } else
        edit->insert(typed); // a paste: the whole text arrives in one change

    QCOMPARE(edit->text(), shown);
    QCOMPARE(Tool(*form).prty_Levels_Gamma(), gamma);
    QCOMPARE(Named<UpDownButtons>(*form, "UpDownGamma")->position(), upDown);
    // Any accepted gamma other than the start value of 2.5 reports a change; the lone separator,
    // which keeps 2.5, reports nothing.
    QCOMPARE(reported.isEmpty(), gamma == 2.5);
    LeaveField(edit);
    QCOMPARE(edit->text(), afterExit);
    QCOMPARE(Tool(*form).prty_Levels_Gamma(), gamma);
}

void TLevelsFormTest::gammaUpDownStepsByATenth()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto form = ShownForm();
    auto* upDown = Named<UpDownButtons>(*form, "UpDownGamma");
    auto* edit = Named<QLineEdit>(*form, "EditGamma");
    QSignalSpy reported(form.get(), &TLevelsForm::paramsChanged);

    struct Case {
        double start;
        bool up;
        double expected;
        const char* text;
    };
    // Each click moves gamma by 0.1, clamped to the range 0.1 to 9.9. The two clicks held at an
    // end change nothing and report nothing.
    const Case cases[] = {
        { 1.0, true, 1.1, "1,1" },
        { 1.0, false, 0.9, "0,9" },
        { 0.1, false, 0.1, "0,1" }, // the bottom of the range
        { 9.9, true, 9.9, "9,9" }, // 10 would be above what the field takes
        { 9.0, true, 9.1, "9,1" },
    };
    for (const Case& c : cases) {
        const TLevelsParams p = ValueLevels(0, 255, c.start);
        form->SetLevelsParams(&p);
        QTest::mouseClick(c.up ? upDown->upButton() : upDown->downButton(), Qt::LeftButton);
        QCOMPARE(Tool(*form).prty_Levels_Gamma(), c.expected);
        QCOMPARE(edit->text(), QString::fromUtf8(c.text));
        QCOMPARE(upDown->position(), int(std::lround(c.expected * 10)));
    }
    // SetLevelsParams reports once per call while notifications are on. That gives five reports,
    // plus three from the clicks that actually changed gamma.
    QCOMPARE(reported.count(), 5 + 3); // five SetLevelsParams, three effective clicks
}

void TLevelsFormTest::gammaSliderFollowsThePointer_data()
{
    // Gamma follows 10 raised to the power minus where, shown to two decimals. Worked examples:
    // -0.5 gives 3.16, 0.5 gives 0.32, and the ends give 10 and 0.1. A pointer past either input
    // slider stays at that end's value.
    QTest::addColumn<double>("where"); // -1 the low slider, 0 the middle, 1 the high slider
    QTest::addColumn<int>("beyond"); // pixels further out
    QTest::addColumn<double>("gamma");
    QTest::addColumn<QString>("text");

    QTest::newRow("onto the low slider") << -1.0 << 0 << 10.0 << "10";
    QTest::newRow("past the low slider") << -1.0 << -15 << 10.0 << "10";
    QTest::newRow("half-way to the low slider") << -0.5 << 0 << 3.16 << "3.16";
    QTest::newRow("middle") << 0.0 << 0 << 1.0 << "1";
    QTest::newRow("half-way to the high slider") << 0.5 << 0 << 0.32 << "0.32";
    QTest::newRow("onto the high slider") << 1.0 << 0 << 0.1 << "0.1";
    QTest::newRow("past the high slider") << 1.0 << 15 << 0.1 << "0.1";
}

void TLevelsFormTest::gammaSliderFollowsThePointer()
{
    QFETCH(double, where);
    QFETCH(int, beyond);
    QFETCH(double, gamma);
    QFETCH(QString, text);

    auto form = ShownForm();
    // The even span makes the gamma slider sit exactly midway, and places both quarter points,
    // where = ±0.5, on whole pixels.
    EvenInputSpan(*form);
    const int p0 = SliderPos(*form, 0), p1 = SliderPos(*form, 1), p2 = SliderPos(*form, 2);
    QCOMPARE(p1, (p0 + p2) / 2);
    const int target = p1 + int(where * (p2 - p0) / 2) + beyond;
    auto* bar = Named<LevelsImage>(*form, "ImageInputBar");
    QSignalSpy reported(form.get(), &TLevelsForm::paramsChanged);

    // Moving on the way shows the numbers live; the release reports once more.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(p1, 15));
    QVERIFY(form->IsDragging());
    QTest::mouseMove(bar, QPoint(target, 15));
    QCOMPARE(Named<QLineEdit>(*form, "EditGamma")->text(), text);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(target, 15));
    QVERIFY(!form->IsDragging());

    QCOMPARE(Tool(*form).prty_Levels_Gamma(), gamma);
    QCOMPARE(Named<QLineEdit>(*form, "EditGamma")->text(), text);
    QCOMPARE(Tool(*form).prty_Levels_Low_Input(), 0);
    // The release always reports. The move reports as well only when it changed gamma; in the
    // middle case gamma stays 1 and there is a single report.
    QCOMPARE(reported.count(), gamma == 1.0 ? 1 : 2);
    // The slider is drawn again where the gamma puts it, back under the pointer.
    if (beyond == 0)
        QVERIFY(std::abs(SliderPos(*form, 1) - target) <= 1);
}

void TLevelsFormTest::pressPicksTheNearestSliderTiesToTheLower_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("between"); // which two sliders the press is exactly between
    QTest::addColumn<int>("moved"); // the slider the press took

    // A press exactly midway between two sliders takes the lower-numbered one. A press to the
    // right of the rightmost slider takes that slider.
    QTest::newRow("low input and gamma") << "input" << "low-gamma" << 0;
    QTest::newRow("gamma and high input") << "input" << "gamma-high" << 1;
    QTest::newRow("right of high input") << "input" << "past-high" << 2;
    QTest::newRow("low and high output") << "output" << "low-high" << 3;
    QTest::newRow("right of high output") << "output" << "past-high" << 4;
}

void TLevelsFormTest::pressPicksTheNearestSliderTiesToTheLower()
{
    QFETCH(QString, bar);
    QFETCH(QString, between);
    QFETCH(int, moved);

    auto form = ShownForm();
    EvenInputSpan(*form);
    TLevelsParams p;
    form->GetLevelsParams(&p);
    // Outputs at 20 and 120: they are an even number of pixels apart on any bar of this width.
    p.f_low_output[0] = 20;
    p.f_high_output[0] = 120;
    form->SetLevelsParams(&p);
    // If the two output sliders are an odd number of pixels apart, moving high output by one value
    // makes the span even, so their midpoint is a whole pixel and a true tie.
    if ((SliderPos(*form, 4) - SliderPos(*form, 3)) % 2 != 0) {
        p.f_high_output[0] = 121;
        form->SetLevelsParams(&p);
    }
    QCOMPARE((SliderPos(*form, 4) - SliderPos(*form, 3)) % 2, 0);
    const TLevelsParams before = Tool(*form).levels().params();

    int x = 0;
    if (between == QLatin1String("low-gamma"))
        x = (SliderPos(*form, 0) + SliderPos(*form, 1)) / 2;
    else if (between == QLatin1String("gamma-high"))
        x = (SliderPos(*form, 1) + SliderPos(*form, 2)) / 2;
    else if (bar == QLatin1String("input"))
        x = SliderPos(*form, 2) + 4;
    else if (between == QLatin1String("low-high"))
        x = (SliderPos(*form, 3) + SliderPos(*form, 4)) / 2;
    else
        x = SliderPos(*form, 4) + 4;
    auto* image = Named<LevelsImage>(*form, bar == QLatin1String("input") ? "ImageInputBar" : "ImageOutputBar");
    // A press without movement jumps the chosen slider to x. Only that one value may change, and
    // the tool must record it as the active slider.
    Drag(image, x, {});

    const TLevelsParams after = Tool(*form).levels().params();
    const bool changed[5] = {
        after.f_low_input[0] != before.f_low_input[0],
        after.f_gamma[0] != before.f_gamma[0],
        after.f_high_input[0] != before.f_high_input[0],
        after.f_low_output[0] != before.f_low_output[0],
        after.f_high_output[0] != before.f_high_output[0],
    };
    for (int s = 0; s < 5; ++s)
        QVERIFY2(changed[s] == (s == moved), qPrintable(QStringLiteral("slider %1").arg(s)));
    QCOMPARE(Tool(*form).prty_Active_Slider(), moved);
    // For the low sliders, the new value must match ValueAt, the inverse of how the slider is
    // drawn at x.
    if (moved == 0)
        QCOMPARE(after.f_low_input[0], ValueAt(*form, x));
    if (moved == 3)
        QCOMPARE(after.f_low_output[0], ValueAt(*form, x));
}

void TLevelsFormTest::inputSlidersClampAgainstEachOtherOutputsDoNot()
{
    auto form = ShownForm();
    auto* input = Named<LevelsImage>(*form, "ImageInputBar");
    auto* output = Named<LevelsImage>(*form, "ImageOutputBar");
    const TLevelsParams start = ValueLevels(100, 150);
    form->SetLevelsParams(&start);

    // A press on a slider that does not move it leaves its value.
    Drag(input, SliderPos(*form, 0), {});
    QCOMPARE(Tool(*form).prty_Levels_Low_Input(), 100);
    Drag(input, SliderPos(*form, 2), {});
    QCOMPARE(Tool(*form).prty_Levels_High_Input(), 150);

    // Low dragged far past high stops at high, and high dragged below low stops at low.
    Drag(input, SliderPos(*form, 0), { SliderPos(*form, 2), input->width() - 1 });
    QCOMPARE(Tool(*form).prty_Levels_Low_Input(), 150);
    QCOMPARE(Named<QSpinBox>(*form, "UpDownLowInput")->value(), 150);
    form->SetLevelsParams(&start);
    Drag(input, SliderPos(*form, 2), { 0 });
    QCOMPARE(Tool(*form).prty_Levels_High_Input(), 100);
    QCOMPARE(Named<QLineEdit>(*form, "EditHighInput")->text(), QStringLiteral("100"));

    // The ends of the bar give 0 and 255.
    form->SetLevelsParams(&start);
    // Pointers well beyond the bar clamp to 0 and 255. The high drag runs after the low one, with
    // low already at 0.
    Drag(input, SliderPos(*form, 0), { -30 });
    Drag(input, SliderPos(*form, 2), { input->width() + 30 });
    QCOMPARE(Tool(*form).prty_Levels_Low_Input(), 0);
    QCOMPARE(Tool(*form).prty_Levels_High_Input(), 255);

    // The outputs pass each other freely (an inverted output range).
    TLevelsParams outputs = start;
    outputs.f_high_output[0] = 200;
    form->SetLevelsParams(&outputs);
    // Unlike the inputs, low output can pass high output, up to 255, and high output can go down
    // to 0. The result is an inverted output range.
    Drag(output, SliderPos(*form, 3), { output->width() - 1 });
    QCOMPARE(Tool(*form).prty_Levels_Low_Output(), 255);
    QCOMPARE(Tool(*form).prty_Levels_High_Output(), 200);
    Drag(output, SliderPos(*form, 4), { 0 });
    QCOMPARE(Tool(*form).prty_Levels_High_Output(), 0);
    QCOMPARE(Tool(*form).prty_Levels_Low_Output(), 255);
    QCOMPARE(Named<QLineEdit>(*form, "EditHighOutput")->text(), QStringLiteral("0"));
}

void TLevelsFormTest::gammaDragWithLowAndHighTogetherKeepsGamma()
{
    auto form = ShownForm();
    const TLevelsParams start = ValueLevels(0, 255, 0.5);
    form->SetLevelsParams(&start);
    auto* bar = Named<LevelsImage>(*form, "ImageInputBar");

    // The gamma slider is taken, then both inputs are typed to one value during the drag.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(SliderPos(*form, 1), 15));
    QCOMPARE(Tool(*form).prty_Active_Slider(), 1);
    auto* low = Named<QLineEdit>(*form, "EditLowInput");
    auto* high = Named<QLineEdit>(*form, "EditHighInput");
    low->selectAll();
    // Typing into the fields applies the values live while the drag is still held, and brings the
    // low and high sliders onto one pixel.
    QTest::keyClicks(low, QStringLiteral("120"));
    high->selectAll();
    QTest::keyClicks(high, QStringLiteral("120"));
    QCOMPARE(SliderPos(*form, 0), SliderPos(*form, 2));
    // With low and high input equal, the pointer position cannot define a gamma. Moves onto, left
    // of and right of the joined sliders must all leave gamma at 0.5.
    for (int x : { SliderPos(*form, 0), SliderPos(*form, 0) - 10, SliderPos(*form, 0) + 10 }) {
        QTest::mouseMove(bar, QPoint(x, 15));
        QCOMPARE(Tool(*form).prty_Levels_Gamma(), 0.5);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(SliderPos(*form, 0) + 10, 15));
    QCOMPARE(Tool(*form).prty_Levels_Gamma(), 0.5);
    QCOMPARE(Named<QLineEdit>(*form, "EditGamma")->text(), QStringLiteral("0.5"));
    // A press on the joined sliders takes the low one.
    Drag(bar, SliderPos(*form, 0), {});
    QCOMPARE(Tool(*form).prty_Active_Slider(), 0);
}

void TLevelsFormTest::channelSwitchChangesNoImageAndReportsNothing()
{
    auto form = ShownForm();
    TLevelsParams p;
    // Indices 1 to 3 are the red, green and blue channels; only red is changed here.
    p.f_low_input[1] = 60; // red only
    p.f_gamma[1] = 1.8;
    p.f_high_output[1] = 200;
    form->SetLevelsParams(&p);
    form->UpdateLevels();
    const Bitmap32 corrected = FImage;
    const Bitmap32 histogramBefore = Named<LevelsImage>(*form, "ImageHistogram")->bitmap();
    const Bitmap32 barBefore = Named<LevelsImage>(*form, "ImageInputBar")->bitmap();
    QSignalSpy reported(form.get(), &TLevelsForm::paramsChanged);

    auto* channels = Named<QComboBox>(*form, "CBChannel");
    channels->setFocus();
    // Switching channel by keyboard loads red's values into the fields and redraws the histogram
    // and input bar for that channel.
    QTest::keyClick(channels, Qt::Key_Down);
    QCOMPARE(channels->currentIndex(), 1);
    QCOMPARE(Tool(*form).prty_Channel(), 1);
    QCOMPARE(Named<QSpinBox>(*form, "UpDownLowInput")->value(), 60);
    QCOMPARE(Named<QLineEdit>(*form, "EditGamma")->text(), QStringLiteral("1.8"));
    QCOMPARE(Named<QSpinBox>(*form, "UpDownHighOutput")->value(), 200);
    QVERIFY(!(Named<LevelsImage>(*form, "ImageHistogram")->bitmap() == histogramBefore));
    QVERIFY(!(Named<LevelsImage>(*form, "ImageInputBar")->bitmap() == barBefore));

    // Switching to blue, which has defaults, shows low input 0. Neither switch reports, touches
    // the image or changes the parameters.
    form->ChangeLevelsChannelByIndex(3);
    QCOMPARE(channels->currentIndex(), 3);
    QCOMPARE(Named<QSpinBox>(*form, "UpDownLowInput")->value(), 0);
    QCOMPARE(reported.count(), 0);
    QVERIFY(FImage == corrected);
    TLevelsParams now;
    form->GetLevelsParams(&now);
    QVERIFY(now == p);
    // UpdateLevels wrote the red correction into the shared FImage, so it is restored for later
    // tests.
    FImage = Gradient();
}

void TLevelsFormTest::notificationsOffNeverReport_data()
{
    QTest::addColumn<bool>("notificationsOff");
    QTest::newRow("batch instance") << true;
    QTest::newRow("editor instance") << false;
}

void TLevelsFormTest::notificationsOffNeverReport()
{
    QFETCH(bool, notificationsOff);
    // Never shown, as the batch worker's instance.
    TLevelsForm form;
    Bitmap32 image = MidRange();
    // true disables change notifications, as for a panel used without being shown. Both settings
    // run the same seven actions below.
    form.Init(&image, notificationsOff);
    QCOMPARE(form.ChangeNotifierDisabled(), notificationsOff);
    QSignalSpy reported(&form, &TLevelsForm::paramsChanged);

    const TLevelsParams preset = ValueLevels(10, 240, 1.2);
    form.SetLevelsParams(&preset);
    form.UpdateLevels();
    Named<QPushButton>(form, "ButtonAutoLevels")->click();
    Named<QPushButton>(form, "ButtonChReset")->click();
    Named<QLineEdit>(form, "EditLowOutput")->setText(QStringLiteral("30"));
    Named<QLineEdit>(form, "EditGamma")->setText(QStringLiteral("2"));
    form.ResetLevelsTool();

    QVERIFY(!form.isVisible());
    // With notifications on, the seven actions give six reports in all; with them off, none of the
    // actions reports.
    QCOMPARE(reported.count(), notificationsOff ? 0 : 6);
}

void TLevelsFormTest::autoLevelsAndResetButtons()
{
    auto form = ShownForm();
    Bitmap32 image = MidRange();
    form->Init(&image, false);
    QSignalSpy reported(form.get(), &TLevelsForm::paramsChanged);

    Named<QPushButton>(*form, "ButtonAutoLevels")->click();
    TLevelsParams p;
    form->GetLevelsParams(&p);
    for (int c = 1; c <= 3; ++c) {
        // Auto levels on values 50 to 200 give 51 and 199 in each colour channel, with a single
        // report for the click.
        QCOMPARE(p.f_low_input[c], 51);
        QCOMPARE(p.f_high_input[c], 199);
    }
    QCOMPARE(reported.count(), 1);

    form->ChangeLevelsChannelByIndex(1);
    QCOMPARE(Named<QSpinBox>(*form, "UpDownLowInput")->value(), 51);
    // Resetting the channel affects only the channel shown, here red, and its fields. Green keeps
    // the auto value of 51.
    Named<QPushButton>(*form, "ButtonChReset")->click();
    form->GetLevelsParams(&p);
    QCOMPARE(p.f_low_input[1], 0);
    QCOMPARE(p.f_high_input[1], 255);
    QCOMPARE(p.f_low_input[2], 51);
    QCOMPARE(Named<QSpinBox>(*form, "UpDownHighInput")->value(), 255);

    Named<QPushButton>(*form, "ButtonResetLevels")->click();
    form->GetLevelsParams(&p);
    QVERIFY(p == TLevelsParams {});
    // Each of the three buttons reports once.
    QCOMPARE(reported.count(), 3);
}

// The editor's panel: no working image, the histogram counted elsewhere.
void TLevelsFormTest::aGivenHistogramIsShownAndSetsTheLevelsWithoutPixelWork()
{
    Bitmap32 image = MidRange();
    auto counting = ShownForm();
    counting->Init(&image, false);
    // A panel that counts its own image supplies the reference drawing for the histogram given
    // below.
    const Bitmap32 countedHere = Named<LevelsImage>(*counting, "ImageHistogram")->bitmap();

    auto form = ShownForm();
    form->Init(nullptr, false);
    QSignalSpy reported(form.get(), &TLevelsForm::paramsChanged);
    TLevelsParams p;

    dravik::imaging::TGimpHistogram32 given;
    given.gimp_histogram_calculate(image);
    form->SetSourceHistogram(&given);
    // A histogram counted elsewhere must draw exactly as the one this panel would have counted
    // from the same pixels. Switching to linear and back to logarithmic redraws from the same
    // counts.
    QVERIFY(Named<LevelsImage>(*form, "ImageHistogram")->bitmap() == countedHere);
    // The scale switch redraws the same counts.
    Named<QToolButton>(*form, "ButtonHistogramLinear")->click();
    QVERIFY(!(Named<LevelsImage>(*form, "ImageHistogram")->bitmap() == countedHere));
    Named<QToolButton>(*form, "ButtonHistogramLogarithmic")->click();
    QVERIFY(Named<LevelsImage>(*form, "ImageHistogram")->bitmap() == countedHere);

    // With no working image, auto levels work from the given histogram alone and reach the same
    // values as a panel that counts its own image.
    Named<QPushButton>(*form, "ButtonAutoLevels")->click();
    form->GetLevelsParams(&p);
    for (int c = 1; c <= 3; ++c) {
        QCOMPARE(p.f_low_input[c], 51);
        QCOMPARE(p.f_high_input[c], 199);
    }
    QCOMPARE(reported.count(), 1);
    QVERIFY(form->ProcessedBitmap().isEmpty()); // no picture was touched

    // None given: an empty histogram again.
    form->SetSourceHistogram(nullptr);
    QVERIFY(!(Named<LevelsImage>(*form, "ImageHistogram")->bitmap() == countedHere));
}

void TLevelsFormTest::pickersAdjustByThePickedPixel()
{
    auto form = ShownForm();
    QSignalSpy armed(form.get(), &TLevelsForm::activePickerChanged);
    QSignalSpy reported(form.get(), &TLevelsForm::paramsChanged);
    Bitmap32 picked(2, 1);
    picked.setPixel(0, 0, makeColor(30, 40, 50));

    // Nothing armed: a click on the image changes nothing.
    form->ColorPick(&picked, 0, 0);
    QVERIFY(Tool(*form).levels().params() == TLevelsParams {});

    auto* black = Named<QToolButton>(*form, "ButtonBlackPicker");
    auto* white = Named<QToolButton>(*form, "ButtonWhitePicker");
    black->click();
    QVERIFY(form->IsPickerActive());
    white->click(); // another picker takes over
    QVERIFY(white->isChecked() && !black->isChecked());
    black->click();
    // activePickerChanged fires only when the panel goes between no picker armed and some picker
    // armed. Handing over from black to white and back adds nothing.
    QCOMPARE(armed.count(), 1);
    form->ColorPick(&picked, 0, 0);
    TLevelsParams p;
    form->GetLevelsParams(&p);
    // The black picker sets each colour channel's low input to the picked pixel's component, then
    // disarms itself. This gives one report and a second change signal.
    QCOMPARE(p.f_low_input[1], 30);
    QCOMPARE(p.f_low_input[2], 40);
    QCOMPARE(p.f_low_input[3], 50);
    QVERIFY(!form->IsPickerActive() && !black->isChecked());
    QCOMPARE(armed.count(), 2);
    QCOMPARE(reported.count(), 1);

    // Disarmed by the main window, or by clicking the pressed button again.
    white->click();
    form->ResetPicker();
    QVERIFY(!form->IsPickerActive() && !white->isChecked());
    white->click();
    white->click();
    QVERIFY(!form->IsPickerActive());
    // Arming white, resetting it from outside, then clicking white on and off again adds four more
    // signals, for six in all.
    QCOMPARE(armed.count(), 6);

    // The cursor the view shows meanwhile: drawn, with transparent surroundings and its hot spot
    // on the drawing.
    for (qreal dpr : { 1.0, 2.0 }) {
        const QCursor cursor = dravik::app::EyedropperCursor(dpr);
        const QImage image = cursor.pixmap().toImage();
        // The cursor's pixmap is 32 logical pixels square at each ratio, and its bottom-right
        // corner is transparent.
        QCOMPARE(image.size(), QSize(int(32 * dpr), int(32 * dpr)));
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
        // The hot spot is in logical pixels, so it is scaled to find the drawn tip. At least one
        // pixel within 2 * dpr of the tip must be mostly opaque.
        const QPoint hot = cursor.hotSpot() * dpr;
        int opaqueNearTip = 0;
        for (int dy = -2 * int(dpr); dy <= 2 * int(dpr); ++dy)
            for (int dx = -2 * int(dpr); dx <= 2 * int(dpr); ++dx)
                if (image.rect().contains(hot + QPoint(dx, dy)) && qAlpha(image.pixel(hot + QPoint(dx, dy))) > 128)
                    ++opaqueNearTip;
        QVERIFY(opaqueNearTip > 0);
    }
}

void TLevelsFormTest::defaultLevelsLeaveTheImageUnchanged()
{
    auto form = ShownForm();
    form->UpdateLevels();
    // With default levels the working image and the processed bitmap both stay equal to the
    // gradient, alpha included.
    QVERIFY(FImage == Gradient());
    QVERIFY(form->ProcessedBitmap() == Gradient());

    // Moved and reset again: back to no change, alpha included.
    const TLevelsParams moved = ValueLevels(40, 200, 0.7);
    form->SetLevelsParams(&moved);
    form->UpdateLevels();
    QVERIFY(!(FImage == Gradient()));
    FImage = Gradient();
    form->ResetLevelsTool();
    form->UpdateLevels();
    QVERIFY(FImage == Gradient());

    // An emptied working image stays empty (the engine keeps its last picture).
    FImage = Bitmap32();
    form->UpdateLevels();
    QVERIFY(FImage.isEmpty());
    FImage = Gradient();
}

void TLevelsFormTest::updateLevelsEqualsCoreLevelsOnADevelopedSample()
{
    // The test skips when there are no samples at all. It fails when samples exist but none could
    // be developed.
    if (FDeveloped.isEmpty() && dravik::test::allSamples().isEmpty())
        DRAVIK_QSKIP_FOR_SAMPLE("no RAW sample");
    if (FDeveloped.isEmpty())
        QFAIL(qPrintable(QStringLiteral("no RAW sample could be developed from ") + dravik::test::samplesDir()));
    qInfo("%s at half size: %d x %d", qPrintable(FSampleName), FDeveloped.width(), FDeveloped.height());

    TLevelsParams p;
    // Five entries each: index 0 is the value channel and 1 to 3 are the colour channels.
    p.f_low_input = { 12, 5, 0, 20, 0 };
    p.f_high_input = { 240, 250, 230, 255, 255 };
    p.f_gamma = { 1.3, 0.8, 1.0, 1.6, 1.0 };
    p.f_low_output = { 0, 10, 0, 0, 0 };
    p.f_high_output = { 255, 255, 235, 245, 255 };

    struct Case {
        const char* name;
        TLevelsParams params;
    };
    const Case cases[] = { { "default", TLevelsParams {} }, { "all channels moved", p } };
    for (const Case& c : cases) {
        Bitmap32 viaPanel = FDeveloped;
        Bitmap32 viaCore = FDeveloped;
        TLevelsForm form;
        form.Init(&viaPanel, true);
        form.SetLevelsParams(&c.params);
        form.UpdateLevels();
        // The panel's UpdateLevels must match the core ApplyLevels pixel for pixel. Only the
        // default parameters leave the photograph unchanged.
        dravik::imaging::ApplyLevels(viaCore, c.params);
        QVERIFY2(viaPanel == viaCore, c.name);
        QCOMPARE(viaPanel == FDeveloped, c.params == TLevelsParams {});
    }
}

void TLevelsFormTest::histogramAndBarsFollowThePanelSize()
{
    if (FDeveloped.isEmpty() && dravik::test::allSamples().isEmpty())
        DRAVIK_QSKIP_FOR_SAMPLE("no RAW sample");
    if (FDeveloped.isEmpty())
        QFAIL(qPrintable(QStringLiteral("no RAW sample could be developed from ") + dravik::test::samplesDir()));
    Bitmap32 photo = FDeveloped;
    auto form = std::make_unique<TLevelsForm>();
    form->resize(300, 420);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->Init(&photo, false);
    form->UpdateLevels();

    auto* histogram = Named<LevelsImage>(*form, "ImageHistogram");
    auto* inputBar = Named<LevelsImage>(*form, "ImageInputBar");
    auto* outputBar = Named<LevelsImage>(*form, "ImageOutputBar");
    for (QSize size : { QSize(300, 420), QSize(278, 300), QSize(640, 560) }) {
        form->resize(size);
        QTRY_COMPARE(form->size(), size);
        QCoreApplication::processEvents();
        // After each resize the histogram and both bars redraw to their widget sizes. The
        // histogram lines up with the 3-pixel-inset ramp of the input bar.
        QCOMPARE(histogram->bitmap().width(), histogram->width());
        QCOMPARE(histogram->bitmap().height(), histogram->height());
        QCOMPARE(inputBar->bitmap().width(), inputBar->width());
        QCOMPARE(outputBar->bitmap().width(), outputBar->width());
        QVERIFY(histogram->width() >= form->width() - 20);
        QCOMPARE(histogram->width(), inputBar->width() - 6); // the histogram lines up with the ramp
        // High input and high output sit at the right end of the current width.
        const int w = inputBar->width() - 6;
        // High input and high output are drawn at 3 + round(w * 255 / 256), the same mapping that
        // ValueAt inverts.
        QCOMPARE(SliderPos(*form, 2), 3 + int(std::lround(w * 255 / 256.0)));
        QCOMPARE(SliderPos(*form, 4), 3 + int(std::lround(w * 255 / 256.0)));

        // The photograph's histogram: black bars on the grey background, in every column's
        // reach of the bins the photograph fills.
        const Bitmap32& map = histogram->bitmap();
        int bars = 0, background = 0;
        for (int x = 0; x < map.width(); ++x) {
            // A column counts as a bar when its bottom pixel is black, and as background when its
            // top pixel has the background colour. More than half the columns must be both.
            const uint32_t bottom = map.pixel(x, map.height() - 1) & 0xFFFFFF;
            bars += bottom == 0;
            background += (map.pixel(x, 0) & 0xFFFFFF) == 0xA4A0A0;
        }
        QVERIFY(bars > map.width() / 2);
        QVERIFY(background > map.width() / 2);
        // Bar colour under the sliders, the ramp above them.
        QCOMPARE(inputBar->bitmap().pixel(w / 4 + 3, 16) & 0xFFFFFF, 0x313439u);
        QCOMPARE(inputBar->bitmap().pixel(1, 5) & 0xFFFFFF, 0x313439u);
        QCOMPARE(outputBar->bitmap().pixel(w / 2 + 3, 2) & 0xFFFFFF, inputBar->bitmap().pixel(w / 2 + 3, 8) & 0xFFFFFF);
    }

    // Only when this environment variable is set are the panel, its red channel view and two
    // cursor pixmaps saved to files for inspection.
    const QByteArray grabPath = qgetenv("DRAVIK_LEVELS_GRAB");
    if (!grabPath.isEmpty()) {
        form->resize(320, 460);
        QCoreApplication::processEvents();
        QVERIFY(form->grab().save(QString::fromLocal8Bit(grabPath)));
        // And with the red channel moved and shown.
        TLevelsParams red;
        red.f_low_input[1] = 40;
        red.f_high_input[1] = 210;
        red.f_gamma[1] = 1.6;
        red.f_high_output[1] = 230;
        form->SetLevelsParams(&red);
        form->ChangeLevelsChannelByIndex(1);
        QCoreApplication::processEvents();
        QVERIFY(form->grab().save(QString::fromLocal8Bit(grabPath + "-red.png")));
        QVERIFY(dravik::app::EyedropperPixmap(2.0).save(QString::fromLocal8Bit(grabPath + "-cursor.png")));
        QVERIFY(dravik::app::GrabPixmap(2.0).save(QString::fromLocal8Bit(grabPath + "-grab.png")));
    }
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(TLevelsFormTest)
#include "TLevelsFormTest.moc"
