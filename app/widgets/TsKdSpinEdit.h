#pragma once

#include <functional>

#include <QAbstractSpinBox>
#include <QString>

namespace dravik::app {

// The integer field with a unit suffix behind every numeric control.
//
// A QAbstractSpinBox subclass rather than a QSpinBox: QSpinBox brings its own range (no "maximum 0
// means no upper limit"), its own suffix and a validator that refuses what we must accept and read
// leniently. The abstract base gives the buttons, arrow keys, auto-repeat and styling, while the
// text of its line edit stays entirely ours.
//
// Events: changed() on every change of the text (typed or written by the program, never when a
// value is set to itself); exited() when the focus leaves the field, after the text was settled.
class TsKdSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TsKdSpinEdit(QWidget* parent = nullptr);

    // Value: reading parses the text leniently (never fails), writing clamps and writes the text.
    int GetValue();
    void SetValue(int v);

    QString AddChar() const { return FAddChar; }
    void SetAddChar(const QString& s);
    int MinValue() const { return FMinValue; }
    void SetMinValue(int v) { FMinValue = v; }
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int v) { FMaxValue = v; }
    int Increment() const { return FIncrement; }
    void SetIncrement(int v) { FIncrement = v; }
    bool AllowNegative() const { return FAllowNegative; }
    void SetAllowNegative(bool on) { FAllowNegative = on; }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool on);
    int LastGoodValue() const { return FLastGoodValue; }
    // At most this many characters in the text (the suffix included).
    void SetMaxLength(int chars);

    QString Text() const;
    // Writes the text as it is (no clamping, no suffix), as a program would set the field's text.
    void SetText(const QString& text);
    // The text cut at its first character that is not a digit, sign, "." or "," or the decimal point.
    QString TextTrim() const;
    // No limit when MinValue = MaxValue; otherwise at least MinValue and, when MaxValue > 0, at most MaxValue.
    int ClampValue(int v) const;

    // One step up or down: a beep when read-only, the OnUpClick/OnDownClick handler when one is set,
    // otherwise Value +/- Increment.
    void UpClick();
    void DownClick();
    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

    // The message of the last unparsable number that GetValue caught, e.g.
    // SpinEditHue.GetValue (Text="-"); empty when there was none.
    QString LastCastError() const { return FLastCastError; }

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed();
    void exited();

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Change();
    void Step(int direction, const std::function<void()>& handler);
    void SettleTextOnExit();
    void WriteNumber(int v);

    QString FAddChar;
    int FMinValue = 0;
    int FMaxValue = 0;
    int FLastGoodValue = 0;
    int FIncrement = 1;
    bool FAllowNegative = true;
    bool FEditorEnabled = true;
    QString FLastCastError;
};

} // namespace dravik::app
