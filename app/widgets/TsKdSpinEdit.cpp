#include "TsKdSpinEdit.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

namespace dravik::app {

namespace {

int saturated(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

// Keys that change the text without typing a character.
bool isEditingKey(QKeyEvent* event)
{
    return event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord)
        || event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine);
}

// Shortcuts that may carry a printable text on some platforms but are not typing.
bool isShortcut(QKeyEvent* event)
{
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::SelectAll)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
}

} // namespace

TsKdSpinEdit::TsKdSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
    FLastGoodValue = GetValue();
    connect(lineEdit(), &QLineEdit::textChanged, this, &TsKdSpinEdit::Change);
}

QString TsKdSpinEdit::Text() const
{
    return lineEdit()->text();
}

void TsKdSpinEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

int TsKdSpinEdit::GetValue()
{
    const QString text = lineEdit()->text();
    if (text.isEmpty())
        return FMinValue;

    QString number;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c))
            number += c;
        else if (isSign(c)) {
            if (i == 0 && FAllowNegative)
                number += c;
            // a sign anywhere else is skipped
        } else
            break;
    }
    if (number.isEmpty())
        return FMinValue;

    bool ok = false;
    const int v = number.toInt(&ok, 10);
    if (ok) {
        FLastGoodValue = v;
        return v;
    }
    // A lone sign or a number beyond 32 bits: fall back on the last good value, silently.
    FLastCastError = objectName() + QStringLiteral(".GetValue (Text=\"") + text + QStringLiteral("\")");
    const int c = ClampValue(FLastGoodValue);
    WriteNumber(c);
    return c;
}

void TsKdSpinEdit::SetValue(int v)
{
    if (v == GetValue())
        return;
    const int c = ClampValue(v);
    FLastGoodValue = c;
    WriteNumber(c);
}

void TsKdSpinEdit::WriteNumber(int v)
{
    lineEdit()->setText(QString::number(v) + FAddChar);
}

void TsKdSpinEdit::SetAddChar(const QString& s)
{
    if (s == FAddChar)
        return;
    if (s.size() == 1 && s.at(0).unicode() == 0) {
        FAddChar.clear();
        return;
    }
    // The text shows the new suffix the next time the value changes.
    const int v = GetValue();
    FAddChar = s;
    SetValue(v);
}

void TsKdSpinEdit::SetEditorEnabled(bool on)
{
    FEditorEnabled = on;
    // Keeps paste and the context menu from editing, too; typed keys are filtered in keyPressEvent.
    lineEdit()->setReadOnly(isReadOnly() || !on);
}

void TsKdSpinEdit::SetMaxLength(int chars)
{
    lineEdit()->setMaxLength(chars);
}

QString TsKdSpinEdit::TextTrim() const
{
    const QString text = lineEdit()->text();
    const QString decimalPoint = QLocale().decimalPoint();
    qsizetype end = 0;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (!(isAsciiDigit(c) || isSign(c) || c == QLatin1Char(',') || c == QLatin1Char('.')
                || decimalPoint.contains(c)))
            break;
        ++end;
    }
    return text.left(end);
}

int TsKdSpinEdit::ClampValue(int v) const
{
    if (FMinValue == FMaxValue)
        return v;
    if (v < FMinValue)
        return FMinValue;
    if (FMaxValue > 0 && v > FMaxValue)
        return FMaxValue;
    return v;
}

void TsKdSpinEdit::UpClick()
{
    Step(+1, OnUpClick);
}

void TsKdSpinEdit::DownClick()
{
    Step(-1, OnDownClick);
}

void TsKdSpinEdit::Step(int direction, const std::function<void()>& handler)
{
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    if (handler) {
        handler();
        return;
    }
    SetValue(saturated(qint64(GetValue()) + qint64(direction) * FIncrement));
}

// The base calls this from the buttons (with auto-repeat) and the arrow keys, one step at a time;
// Page Up and Page Down ask for ten.
void TsKdSpinEdit::stepBy(int steps)
{
    for (int i = 0; i < steps; ++i)
        UpClick();
    for (int i = 0; i > steps; --i)
        DownClick();
}

QAbstractSpinBox::StepEnabled TsKdSpinEdit::stepEnabled() const
{
    // Always both: a read-only field beeps instead of stepping.
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State TsKdSpinEdit::validate(QString&, int&) const
{
    // Whatever arrives in the text is read leniently; nothing is refused here.
    return QValidator::Acceptable;
}

void TsKdSpinEdit::Change()
{
    emit changed();
    if (!hasFocus() || FAddChar.isEmpty())
        return;
    const QString text = lineEdit()->text();
    if (text.isEmpty())
        return;
    if (!text.endsWith(FAddChar))
        lineEdit()->setText(text + FAddChar); // comes back here with the suffix in place
    const QString now = lineEdit()->text();
    if (now.endsWith(FAddChar))
        lineEdit()->setCursorPosition(int(now.size() - FAddChar.size()));
}

void TsKdSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter never reaches the text; it moves the focus on to the next control.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        focusNextPrevChild(true);
        return;
    }
    if (!FEditorEnabled && isEditingKey(event)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !isShortcut(event)) {
        const QChar c = text.at(0);
        const bool allowed = isAsciiDigit(c) || (isSign(c) && FAllowNegative);
        if (!allowed || !FEditorEnabled || text.size() > 1) {
            event->accept(); // discarded without a beep
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TsKdSpinEdit::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // Whole notches of 120 only; a partial notch adds nothing (truncation toward zero).
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0 || isReadOnly())
        return;
    SetValue(saturated(qint64(GetValue()) + qint64(notches) * FIncrement));
}

void TsKdSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // A popup menu or another window taking the focus does not leave the field.
    const bool leaving = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (leaving)
        SettleTextOnExit();
    QAbstractSpinBox::focusOutEvent(event);
    if (leaving)
        emit exited();
}

// Settled before the exit event, so that a handler of exited() reads the clamped value.
void TsKdSpinEdit::SettleTextOnExit()
{
    if (lineEdit()->text().isEmpty()) {
        SetValue(FLastGoodValue);
        WriteNumber(FLastGoodValue);
        return;
    }
    const int parsed = GetValue();
    const int c = ClampValue(parsed);
    if (c != parsed)
        SetValue(c);
    else if (lineEdit()->text() != QString::number(c))
        WriteNumber(c); // 007% becomes 7%; a bare 5 stays 5
}

QSize TsKdSpinEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(fontMetrics());
    const QString widest = QString::number(FMaxValue > 0 ? FMaxValue : 99999);
    int w = std::max(fm.horizontalAdvance(QString::number(FMinValue)), fm.horizontalAdvance(widest));
    w += fm.horizontalAdvance(FAddChar + QLatin1Char(' ')) + 2; // room for the caret
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, QSize(w, lineEdit()->sizeHint().height()), this);
}

QSize TsKdSpinEdit::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace dravik::app
