/*
 * Exercises TsKdSpinEdit, a spin box that keeps an integer as text with an optional suffix,
 * through Qt Test slots, most of them driven by data tables. The logic slots build a bare control
 * and call SetText, SetValue, ClampValue and the step methods directly. The interactive slots
 * build a Form, wait until its window is active, and then send keys, mouse clicks, wheel events
 * and focus changes through QTest. QSignalSpy counts the changed and exited signals, which pins
 * down exactly when a write or an exit is reported. The last two slots check the table of designed
 * fields and the helpers that create, apply and connect those fields by name.
 */
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>

#include "widgets/SpinEditDescription.h"
#include "widgets/TsKdSpinEdit.h"

using dravik::app::SpinEditDescription;
using dravik::app::TsKdSpinEdit;

namespace {

// A shown, active window with the field under test and a second control to move the focus to.
struct Form {
    // Declared first, so it outlives its two children: members are destroyed in reverse order, and
    // each child leaves its parent when destroyed, so the window does not delete them a second
    // time.
    QWidget window;
    TsKdSpinEdit edit{&window};
    // Created after the field, so it follows the field in the default tab order and receives the
    // focus when the field is left by Tab or Enter.
    QLineEdit next{&window};

    Form()
    {
        edit.setObjectName(QStringLiteral("SpinEditHue"));
        window.resize(240, 80);
        edit.setGeometry(10, 10, 120, 28);
        next.setGeometry(10, 44, 120, 28);
        window.show();
        // activateWindow only requests activation; ready() waits for it to take effect before any
        // key or focus event is sent.
        window.activateWindow();
    }
    bool ready()
    {
        // Until the window is active, key and focus events do not reach the field, so a run that
        // cannot get activation fails at QVERIFY instead of producing misleading values.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        edit.setFocus(Qt::OtherFocusReason);
        return edit.hasFocus();
    }
    // The spin box's inner editor; tests use it to place the caret and read its position back.
    QLineEdit* line() { return edit.findChild<QLineEdit*>(); }
    void configure(int min, int max, const QString& suffix, bool allowNegative = true)
    {
        edit.SetMinValue(min);
        edit.SetMaxValue(max);
        edit.SetAddChar(suffix);
        edit.SetAllowNegative(allowNegative);
    }
};

// Builds a vertical wheel event at the field's centre with no pixel delta, so only the angle delta
// counts; 120 units are one notch of a usual mouse wheel.
QWheelEvent wheelAt(const TsKdSpinEdit& w, int angleDelta)
{
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    return QWheelEvent(at, w.mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
}

// Types the characters one key event each; QTest::keyClicks only knows ASCII.
void typeText(QWidget* w, const QString& chars)
{
    // ASCII characters go through keyClick so they carry a key code; any other character is sent
    // as text with Qt::Key_unknown, so the widget sees only the character.
    for (const QChar c : chars) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Each slot with a matching _data slot runs once per row added there, and QFETCH reads that row's
// columns by name.
class TsKdSpinEditTest : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void unparsableNumberFallsBackToLastGoodValue();
    void clamping_data();
    void clamping();
    void settingAValue_data();
    void settingAValue();
    void changingTheSuffix();
    void steps();
    void stepsByButtonsAndKeys();
    void readOnlyAndEditorDisabled();
    void wheel_data();
    void wheel();
    void typing_data();
    void typing();
    void enterMovesTheFocusOn();
    void leavingTheField_data();
    void leavingTheField();
    void everyDesignedFieldIsConstructible();
    void descriptionConnectsOnlyItsEvents();
};

void TsKdSpinEditTest::reading_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("allowNegative");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("lastGood"); // the last good value was 42 before the read

    // Digits are read until the first character that is neither a digit nor a sign: "80%" stops at
    // the percent sign and "8x0" at the x, while "1-2" skips the inner minus and gives 12.
    QTest::newRow("suffix ignored") << 0 << 100 << true << "80%" << 80 << 80;
    QTest::newRow("scan ends at a letter") << 0 << 100 << true << "8x0" << 8 << 8;
    QTest::newRow("inner sign skipped") << 0 << 100 << true << "1-2" << 12 << 12;
    QTest::newRow("leading minus kept") << -100 << 100 << true << "-5" << -5 << -5;
    // When negative numbers are not allowed, the leading minus is skipped like an inner sign, so
    // "-5" reads as 5.
    QTest::newRow("leading minus dropped without sign") << 0 << 100 << false << "-5" << 5 << 5;
    QTest::newRow("leading plus") << 0 << 100 << true << "+7" << 7 << 7;
    QTest::newRow("unit with a space") << 1 << 99999 << false << QString::fromUtf8("2048 КБ") << 2048 << 2048;
    QTest::newRow("leading zeros") << 0 << 100 << true << "007%" << 7 << 7;
    // Reading does not clamp: 150 comes back even with a maximum of 100, and it becomes the last
    // good value.
    QTest::newRow("not clamped while reading") << 1 << 100 << true << "150%" << 150 << 150;
    // Text with no digit reads as the minimum and leaves the last good value at 42, since only a
    // number that was actually parsed replaces it.
    QTest::newRow("empty reads as minimum") << 10 << 100 << true << "" << 10 << 42;
    QTest::newRow("suffix alone reads as minimum") << 10 << 100 << true << "%" << 10 << 42;
    QTest::newRow("letters read as minimum") << -3 << 100 << true << "abc" << -3 << 42;
}

void TsKdSpinEditTest::reading()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, allowNegative);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(int, lastGood);

    TsKdSpinEdit e;
    e.SetMinValue(min);
    e.SetMaxValue(max);
    e.SetAllowNegative(allowNegative);
    // Gives a known last good value of 42, so each row can tell whether its read replaced it.
    e.SetText(QStringLiteral("42"));
    QCOMPARE(e.GetValue(), 42);
    e.SetText(text);
    QCOMPARE(e.GetValue(), value);
    QCOMPARE(e.LastGoodValue(), lastGood);
    QCOMPARE(e.Text(), text); // a successful read never rewrites the text
    // A read that finds digits, or finds none at all, leaves no cast error; only an unparsable
    // number sets one.
    QVERIFY(e.LastCastError().isEmpty());
}

void TsKdSpinEditTest::unparsableNumberFallsBackToLastGoodValue()
{
    struct Case {
        const char* text;
        int lastGood;
        int value;
        const char* rewritten;
    };
    // Range 1..100, suffix "%": a lone sign or a number beyond 32 bits gives the clamped last good value.
    const Case cases[] = {
        {"-", 7, 7, "7%"},
        {"+", 7, 7, "7%"},
        {"-%", 7, 7, "7%"},
        {"99999999999%", 55, 55, "55%"},
        {"-", 150, 100, "100%"}, // the last good value may lie outside the range: it is clamped
    };
    // Each case gets a fresh control, so the last good value and the cast error of one case cannot
    // leak into the next.
    for (const Case& c : cases) {
        TsKdSpinEdit e;
        // The cast error text begins with this object name, as the last comparison shows.
        e.setObjectName(QStringLiteral("SpinEditHue"));
        e.SetMinValue(1);
        e.SetMaxValue(100);
        e.SetAddChar(QStringLiteral("%"));
        // Written without the suffix; the plain number read here becomes the last good value.
        e.SetText(QString::number(c.lastGood));
        QCOMPARE(e.GetValue(), c.lastGood);
        QSignalSpy changed(&e, &TsKdSpinEdit::changed);
        e.SetText(QString::fromUtf8(c.text));
        QCOMPARE(e.GetValue(), c.value);
        QCOMPARE(e.Text(), QString::fromUtf8(c.rewritten));
        QCOMPARE(changed.count(), 2); // the text written by the caller, then the rewrite
        // The error names the control, the method and the text that failed, in the form
        // Name.GetValue (Text="...").
        QCOMPARE(e.LastCastError(), QStringLiteral("SpinEditHue.GetValue (Text=\"") + QString::fromUtf8(c.text)
                + QStringLiteral("\")"));
    }
}

void TsKdSpinEditTest::clamping_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("clamped");

    // A fresh control has 0 and 0 as limits, and equal limits turn clamping off in both
    // directions, so any value passes.
    QTest::newRow("fresh control: no limit below") << 0 << 0 << -5000 << -5000;
    QTest::newRow("fresh control: no limit above") << 0 << 0 << 123456789 << 123456789;
    QTest::newRow("equal limits are no limits") << 7 << 7 << 3 << 3;
    // A maximum below the minimum leaves only the lower limit: with 1..0, a value of 0 rises to 1
    // while a million passes unchanged.
    QTest::newRow("1..0 clamps below") << 1 << 0 << 0 << 1;
    QTest::newRow("1..0 has no upper limit") << 1 << 0 << 1000000 << 1000000;
    QTest::newRow("negative max is no upper limit") << 5 << -3 << 1000 << 1000;
    QTest::newRow("negative max still clamps below") << 5 << -3 << 2 << 5;
    // With a proper range both limits apply: -150 becomes -100 and 150 becomes 100.
    QTest::newRow("below range") << -100 << 100 << -150 << -100;
    QTest::newRow("above range") << -100 << 100 << 150 << 100;
    QTest::newRow("inside range") << 10 << 100 << 55 << 55;
    QTest::newRow("at the limits") << 10 << 100 << 100 << 100;
}

void TsKdSpinEditTest::clamping()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, v);
    QFETCH(int, clamped);

    TsKdSpinEdit e;
    e.SetMinValue(min);
    e.SetMaxValue(max);
    e.SetText(QStringLiteral("-999999")); // not any v of the table, so that SetValue writes
    // ClampValue only computes the result; SetValue must reach the same result and also store it
    // as the last good value.
    QCOMPARE(e.ClampValue(v), clamped);
    e.SetValue(v);
    QCOMPARE(e.GetValue(), clamped);
    QCOMPARE(e.LastGoodValue(), clamped);
}

void TsKdSpinEditTest::settingAValue_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("v");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");

    // Range 1..100, suffix "%".
    QTest::newRow("new value") << "80%" << 81 << "81%" << 1;
    // SetValue compares the clamped value with the value read from the current text; when they
    // match, it writes nothing and emits no change, so the text keeps its exact form.
    QTest::newRow("same value: no event, text kept") << "80%" << 80 << "80%" << 0;
    // "007%" reads as 7, so setting 7 leaves the leading zeros in place.
    QTest::newRow("same value with odd text kept") << "007%" << 7 << "007%" << 0;
    QTest::newRow("bare number kept when unchanged") << "5" << 5 << "5" << 0;
    // 150 clamps to 100, which the text already shows, so nothing is written.
    QTest::newRow("clamped onto the shown value: no event") << "100%" << 150 << "100%" << 0;
    QTest::newRow("clamped above") << "50%" << 150 << "100%" << 1;
    // -4 clamps to the minimum of 1 and is written with the suffix as "1%".
    QTest::newRow("clamped below") << "50%" << -4 << "1%" << 1;
    // Empty text reads as the minimum 1, so setting 1 counts as no change and the field stays
    // empty.
    QTest::newRow("empty text reads as the minimum") << "" << 1 << "" << 0;
}

void TsKdSpinEditTest::settingAValue()
{
    QFETCH(QString, before);
    QFETCH(int, v);
    QFETCH(QString, after);
    QFETCH(int, changes);

    TsKdSpinEdit e;
    e.SetMinValue(1);
    e.SetMaxValue(100);
    e.SetAddChar(QStringLiteral("%"));
    e.SetText(before);
    // The spy starts after the row's SetText, so it counts only what SetValue emits.
    QSignalSpy changed(&e, &TsKdSpinEdit::changed);
    e.SetValue(v);
    QCOMPARE(e.Text(), after);
    QCOMPARE(changed.count(), changes);
}

void TsKdSpinEditTest::changingTheSuffix()
{
    TsKdSpinEdit e;
    e.SetMinValue(0);
    e.SetMaxValue(100);
    e.SetText(QStringLiteral("80"));
    QSignalSpy changed(&e, &TsKdSpinEdit::changed);

    // SetAddChar only stores the suffix: it sends no signal and does not rewrite the current text.
    e.SetAddChar(QStringLiteral("%"));
    QCOMPARE(e.AddChar(), QStringLiteral("%"));
    QCOMPARE(e.Text(), QStringLiteral("80")); // shown from the next change of the value on
    QCOMPARE(changed.count(), 0);
    e.SetValue(81);
    QCOMPARE(e.Text(), QStringLiteral("81%"));

    e.SetAddChar(QString(QChar(0))); // the character with code 0 clears the suffix
    QCOMPARE(e.AddChar(), QString());
    e.SetValue(82);
    QCOMPARE(e.Text(), QStringLiteral("82"));
}

void TsKdSpinEditTest::steps()
{
    TsKdSpinEdit e;
    e.SetMinValue(10);
    e.SetMaxValue(100);
    e.SetAddChar(QStringLiteral("%"));
    // Each click moves by 5, starting from the value read from the current text.
    e.SetIncrement(5);
    e.SetText(QStringLiteral("80%"));

    e.UpClick();
    QCOMPARE(e.Text(), QStringLiteral("85%"));
    e.DownClick();
    e.DownClick();
    QCOMPARE(e.GetValue(), 75);
    e.SetValue(98);
    // 98 + 5 gives 103, which is clamped to the maximum of 100.
    e.UpClick();
    QCOMPARE(e.GetValue(), 100); // clamped by SetValue
    QSignalSpy changed(&e, &TsKdSpinEdit::changed);
    // At the top, the step clamps back to the 100 already shown, so SetValue writes nothing.
    e.UpClick();
    QCOMPARE(changed.count(), 0); // already at the top: nothing written

    // A handler replaces the default step.
    int ups = 0;
    // Only the up step is replaced; DownClick keeps the default behaviour, as the 95 below shows.
    e.OnUpClick = [&ups] { ++ups; };
    e.UpClick();
    QCOMPARE(ups, 1);
    QCOMPARE(e.GetValue(), 100);
    e.DownClick();
    QCOMPARE(e.GetValue(), 95);

    // No upper limit and the largest 32-bit value: the step saturates instead of wrapping.
    TsKdSpinEdit big;
    big.SetMinValue(1);
    // Only a lower limit applies here: the minimum is 1 and the maximum stays 0, so there is no
    // upper bound to clamp against.
    big.SetValue(2147483647);
    big.UpClick();
    QCOMPARE(big.GetValue(), 2147483647);
}

void TsKdSpinEditTest::stepsByButtonsAndKeys()
{
    Form f;
    QVERIFY(f.ready());
    // Range -100..100 with no suffix, so the text is the bare number.
    f.configure(-100, 100, QString());
    f.edit.SetIncrement(10);
    f.edit.SetText(QStringLiteral("0"));

    // The Up and Down keys step by the increment, just as UpClick and DownClick do.
    QTest::keyClick(&f.edit, Qt::Key_Up);
    QCOMPARE(f.edit.GetValue(), 10);
    QTest::keyClick(&f.edit, Qt::Key_Down);
    QTest::keyClick(&f.edit, Qt::Key_Down);
    QCOMPARE(f.edit.GetValue(), -10);

    // Asks the current style where it draws the up and down buttons, so the clicks hit them
    // whatever style the platform uses.
    QStyleOptionSpinBox opt;
    opt.initFrom(&f.edit);
    opt.subControls = QStyle::SC_All;
    opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    const QRect up = f.edit.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, &f.edit);
    const QRect down = f.edit.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, &f.edit);
    // A style that draws no buttons would give empty rectangles; the test stops here rather than
    // clicking at a wrong spot.
    QVERIFY(up.isValid() && down.isValid());
    QTest::mouseClick(&f.edit, Qt::LeftButton, Qt::NoModifier, up.center());
    // Clicking up from -10 gives 0; the two clicks down that follow give -20.
    QCOMPARE(f.edit.GetValue(), 0);
    QTest::mouseClick(&f.edit, Qt::LeftButton, Qt::NoModifier, down.center());
    QTest::mouseClick(&f.edit, Qt::LeftButton, Qt::NoModifier, down.center());
    QCOMPARE(f.edit.GetValue(), -20);
}

void TsKdSpinEditTest::readOnlyAndEditorDisabled()
{
    Form f;
    QVERIFY(f.ready());
    f.configure(0, 100, QStringLiteral("%"));
    f.edit.SetText(QStringLiteral("50%"));

    // Typing off: digits, signs, Backspace and Delete do nothing, but buttons, arrows and wheel step.
    f.edit.SetEditorEnabled(false);
    // Puts the caret between the digits and the suffix, where typing would normally insert.
    f.line()->setCursorPosition(2);
    QTest::keyClicks(&f.edit, QStringLiteral("7"));
    QTest::keyClick(&f.edit, Qt::Key_Backspace);
    QTest::keyClick(&f.edit, Qt::Key_Delete);
    QCOMPARE(f.edit.Text(), QStringLiteral("50%"));
    QTest::keyClick(&f.edit, Qt::Key_Up);
    // The Up key still steps: 50 becomes 51 and the suffix is kept.
    QCOMPARE(f.edit.Text(), QStringLiteral("51%"));
    f.edit.UpClick();
    QCOMPARE(f.edit.GetValue(), 52);
    // A one-notch wheel event steps like the buttons, taking 52 to 53.
    QWheelEvent notch = wheelAt(f.edit, 120);
    QApplication::sendEvent(&f.edit, &notch);
    QCOMPARE(f.edit.GetValue(), 53);

    // Read-only: no step at all (the step beeps), no wheel, no typing.
    f.edit.SetEditorEnabled(true);
    // The editor is enabled again, so only the read-only setting is in effect.
    f.edit.setReadOnly(true);
    f.edit.UpClick();
    QTest::keyClick(&f.edit, Qt::Key_Up);
    QWheelEvent again = wheelAt(f.edit, 120);
    QApplication::sendEvent(&f.edit, &again);
    QTest::keyClicks(&f.edit, QStringLiteral("1"));
    // The step call, the Up key, the wheel notch and the typed digit all leave "53%" in place.
    QCOMPARE(f.edit.Text(), QStringLiteral("53%"));
}

void TsKdSpinEditTest::wheel_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("increment");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("changes");

    // Range -100..100, starting at 0.
    QTest::newRow("one notch away") << 120 << 1 << 1 << 1;
    QTest::newRow("two notches in one event") << 240 << 1 << 2 << 1;
    QTest::newRow("half a notch adds nothing") << 60 << 1 << 0 << 0;
    QTest::newRow("just under a notch") << 119 << 1 << 0 << 0;
    // 200 / 120 truncates to 1 notch.
    QTest::newRow("a notch and a bit") << 200 << 1 << 1 << 1;
    QTest::newRow("one notch toward the user") << -120 << 1 << -1 << 1;
    QTest::newRow("half a notch back truncates to zero") << -60 << 1 << 0 << 0;
    // -360 is three notches down; times 5, that gives -15.
    QTest::newRow("notches times the increment") << -360 << 5 << -15 << 1;
    // 1200 is ten notches of 50, which makes 500, clamped to the maximum of 100.
    QTest::newRow("clamped at the top") << 1200 << 50 << 100 << 1;
}

void TsKdSpinEditTest::wheel()
{
    QFETCH(int, delta);
    QFETCH(int, increment);
    QFETCH(int, value);
    QFETCH(int, changes);

    Form f;
    QVERIFY(f.ready());
    f.configure(-100, 100, QString());
    f.edit.SetIncrement(increment);
    f.edit.SetText(QStringLiteral("0"));
    QSignalSpy changed(&f.edit, &TsKdSpinEdit::changed);
    QWheelEvent e = wheelAt(f.edit, delta);
    QApplication::sendEvent(&f.edit, &e);
    // The event is accepted even when it moves less than a notch, so it does not pass on to the
    // parent widget.
    QVERIFY(e.isAccepted());
    QCOMPARE(f.edit.GetValue(), value);
    QCOMPARE(changed.count(), changes);
}

void TsKdSpinEditTest::typing_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("allowNegative");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");

    // Typed into an emptied field.
    QTest::newRow("digit gets the suffix, caret before it") << "%" << true << "9" << "9%" << 1;
    QTest::newRow("more digits go before the suffix") << "%" << true << "12" << "12%" << 2;
    QTest::newRow("multi-character suffix") << QString::fromUtf8(" КБ") << false << "2048" << QString::fromUtf8("2048 КБ")
                                            << 4;
    QTest::newRow("no suffix") << "" << true << "15" << "15" << 2;
    // Only digits, and signs where they are allowed, get in; the space, point and comma are
    // dropped like letters.
    QTest::newRow("letters, space, point and comma swallowed") << "%" << true << "a1 .,b2" << "12%" << 2;
    QTest::newRow("minus with sign allowed") << "" << true << "-5" << "-5" << 2;
    QTest::newRow("minus and plus swallowed without sign") << "" << false << "-+5" << "5" << 1;
    // Only ASCII digits count, so the non-ASCII digit is dropped.
    QTest::newRow("non-ASCII digit swallowed") << "" << true << QString::fromUtf8("٣4") << "4" << 1;
}

void TsKdSpinEditTest::typing()
{
    QFETCH(QString, suffix);
    QFETCH(bool, allowNegative);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, caret);

    Form f;
    QVERIFY(f.ready());
    f.configure(-100000, 100000, suffix, allowNegative);
    // Emptied first, so every row starts from the same empty text and caret position.
    f.edit.SetText(QString());
    typeText(&f.edit, keys);
    QCOMPARE(f.edit.Text(), text);
    // The caret must sit after the typed digits and before the suffix.
    QCOMPARE(f.line()->cursorPosition(), caret);
}

void TsKdSpinEditTest::enterMovesTheFocusOn()
{
    Form f;
    QVERIFY(f.ready());
    f.configure(0, 100, QStringLiteral("%"));
    // "150%" is out of range but is not settled while the field keeps the focus.
    f.edit.SetText(QStringLiteral("150%"));
    QSignalSpy changed(&f.edit, &TsKdSpinEdit::changed);
    QSignalSpy exited(&f.edit, &TsKdSpinEdit::exited);
    // Return counts as leaving the field: the focus moves on, exited is emitted, and the text is
    // clamped to "100%" with one change.
    QTest::keyClick(&f.edit, Qt::Key_Return);
    QVERIFY(f.next.hasFocus());
    QCOMPARE(exited.count(), 1);
    QCOMPARE(f.edit.Text(), QStringLiteral("100%")); // left through Enter, settled like any exit
    QCOMPARE(changed.count(), 1);

    // Enter with the focus on a field without a next control: still swallowed, text untouched.
    f.edit.setFocus();
    QTest::keyClick(&f.edit, Qt::Key_Enter);
    QCOMPARE(f.edit.Text(), QStringLiteral("100%"));
}

void TsKdSpinEditTest::leavingTheField_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<QString>("typed"); // the last good value is 42 before this text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("changes");

    // Range min..100 with suffix "%".
    QTest::newRow("leading zeros dropped") << 1 << "007%" << "7%" << 1;
    QTest::newRow("above the range") << 1 << "150%" << "100%" << 1;
    QTest::newRow("below the range") << 10 << "3%" << "10%" << 1;
    // A bare 5 is in range and is left as typed with no change; leaving the field does not add the
    // suffix.
    QTest::newRow("bare number stays bare") << 1 << "5" << "5" << 0;
    QTest::newRow("suffix already right") << 1 << "64%" << "64%" << 0;
    // Empty text settles to the last good value 42, not to the minimum it would read as.
    QTest::newRow("empty: last good value") << 1 << "" << "42%" << 1;
    // Even when 42 is also the minimum, the empty text is replaced, so one change is emitted.
    QTest::newRow("empty: last good value equal to the minimum") << 42 << "" << "42%" << 1;
    QTest::newRow("lone minus: last good value") << 1 << "-" << "42%" << 1;
    // Letters settle to the minimum, "1%", whereas a lone minus settles to the last good value.
    QTest::newRow("letters: the minimum") << 1 << "abc" << "1%" << 1;
}

void TsKdSpinEditTest::leavingTheField()
{
    QFETCH(int, min);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, changes);

    Form f;
    f.configure(min, 100, QStringLiteral("%"));
    f.edit.SetText(QStringLiteral("42%"));
    QCOMPARE(f.edit.GetValue(), 42);
    f.edit.SetText(typed); // written before the field has the focus, so no suffix is added
    // The focus arrives after the text was written, so entering the field leaves that text
    // unchanged, as the next comparison checks.
    QVERIFY(f.ready());
    QCOMPARE(f.edit.Text(), typed);

    QSignalSpy changed(&f.edit, &TsKdSpinEdit::changed);
    QString textSeenOnExit;
    // Records the text at the moment exited fires, to show that settling happens before the
    // signal.
    connect(&f.edit, &TsKdSpinEdit::exited, this, [&] { textSeenOnExit = f.edit.Text(); });
    // Moving the focus by Tab to the other control is what counts as leaving the field.
    f.next.setFocus(Qt::TabFocusReason);
    QVERIFY(f.next.hasFocus());
    QCOMPARE(f.edit.Text(), text);
    QCOMPARE(textSeenOnExit, text); // the exit event sees the settled text
    QCOMPARE(changed.count(), changes);
}

void TsKdSpinEditTest::everyDesignedFieldIsConstructible()
{
    QWidget host;
    QStringList names;
    // Each designed description becomes a live control under host; the loop checks that names are
    // unique and that looking up a name returns that very description.
    for (const SpinEditDescription& d : dravik::app::spinEditDescriptions()) {
        TsKdSpinEdit* e = dravik::app::createSpinEdit(d, host);
        const QString name = QString::fromUtf8(d.name);
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
        // host owns each created control, so they are deleted with it at the end of the test.
        QCOMPARE(e->parent(), &host);
        QCOMPARE(e->objectName(), name);
        QCOMPARE(dravik::app::findSpinEditDescription(name), &d);
        QCOMPARE(e->Text(), QString::fromUtf8(d.text));
        QCOMPARE(e->AddChar(), QString::fromUtf8(d.addChar));
        // A newly created field has parsed its designed text, so its last good value equals the
        // value it reads.
        QCOMPARE(e->LastGoodValue(), e->GetValue());
        QCOMPARE(e->ClampValue(e->GetValue()), e->GetValue()); // the designed text lies in range
        QVERIFY(QString::fromUtf8(d.text).endsWith(e->AddChar()));
    }
    // There are 21 designed fields in all, and an unknown name yields no description.
    QCOMPARE(names.size(), 21);
    QCOMPARE(dravik::app::findSpinEditDescription(u"SpinEditNothing"), nullptr);

    // A few designed settings that hosts rely on.
    TsKdSpinEdit quality;
    // applySpinEditDescription configures an existing control; the quality field starts at 80, its
    // range begins at 10, it uses the "%" suffix and allows no negative numbers.
    dravik::app::applySpinEditDescription(quality, *dravik::app::findSpinEditDescription(u"SpinEditJPEGQuality"));
    QCOMPARE(quality.GetValue(), 80);
    QCOMPARE(quality.ClampValue(5), 10);
    quality.SetValue(100);
    QCOMPARE(quality.Text(), QStringLiteral("100%"));
    QVERIFY(!quality.AllowNegative());

    TsKdSpinEdit kb;
    dravik::app::applySpinEditDescription(kb, *dravik::app::findSpinEditDescription(u"SpinEditJPEGSizeKB"));
    QCOMPARE(kb.GetValue(), 2048);
    kb.SetValue(99999);
    QCOMPARE(kb.Text(), QString::fromUtf8("99999 КБ")); // eight characters fit

    TsKdSpinEdit crop;
    dravik::app::applySpinEditDescription(crop, *dravik::app::findSpinEditDescription(u"SpinEditW"));
    QCOMPARE(crop.ClampValue(5000), 5000); // no limits until the dialog sets the image width
    QCOMPARE(crop.ClampValue(-5), -5);
}

void TsKdSpinEditTest::descriptionConnectsOnlyItsEvents()
{
    struct Case {
        const char16_t* name;
        int changes, exits;
    };
    // Each description chooses which events it forwards: the size field only exits, the hue field
    // only changes, and the width field does both.
    const Case cases[] = {{u"SpinEditJPEGSizeKB", 0, 1}, {u"SpinEditHue", 1, 0}, {u"SpinEditW", 1, 1}};
    for (const Case& c : cases) {
        Form f;
        QVERIFY(f.ready());
        const SpinEditDescription* d = dravik::app::findSpinEditDescription(c.name);
        QVERIFY(d);
        dravik::app::applySpinEditDescription(f.edit, *d);
        int changes = 0, exits = 0;
        TsKdSpinEdit* seen = nullptr;
        // Both callbacks receive the control that raised the event, which must be the field
        // itself.
        dravik::app::connectSpinEditEvents(
            f.edit, *d, this, [&](TsKdSpinEdit* s) { ++changes, seen = s; }, [&](TsKdSpinEdit* s) { ++exits, seen = s; });
        // The step up raises a change, then moving the focus raises an exit; the counters show
        // which of the two the description connected.
        f.edit.SetValue(f.edit.GetValue() + 1);
        f.next.setFocus(Qt::TabFocusReason);
        QCOMPARE(changes, c.changes);
        QCOMPARE(exits, c.exits);
        QCOMPARE(seen, &f.edit);
    }
}

// QTEST_MAIN creates the application object the widgets need and runs the private slots in
// declaration order; the moc include supplies the meta-object code for the test class.
QTEST_MAIN(TsKdSpinEditTest)
#include "TsKdSpinEditTest.moc"
