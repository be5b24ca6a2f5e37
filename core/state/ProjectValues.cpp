/*
 * Converts project-file values between text and typed form, and matches element names ignoring
 * ASCII case. Formatters and parsers come in pairs. Booleans are written as -1 or 0, and
 * parseBoolean accepts any number. Reals are written with the default QLocale's decimal separator,
 * and parseReal accepts "." or "," whatever the locale. Dates are written as day.month.year with
 * the time, and parseDate keeps only the date. Each parser returns an empty optional for text it
 * cannot read.
 */
#include "state/ProjectValues.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <QLocale>
#include <QStringList>

namespace dravik::state {

namespace {

char16_t upperAZ(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

// Falls back to "." when the locale reports an empty decimal point.
QString decimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QStringLiteral(".") : sep;
}

} // namespace

bool sameTextAZ(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    // Only a to z are folded, so "é" and "É" compare unequal.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (upperAZ(a[i].unicode()) != upperAZ(b[i].unicode()))
            return false;
    }
    return true;
}

QString formatBoolean(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString formatInteger(qint64 value)
{
    return QString::number(value);
}

QString formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Both +0 and -0 give "0", with no sign.
    if (value == 0.0)
        return QStringLiteral("0");

    // 15 significant digits in scientific form give the rounded digits and the decimal exponent.
    char buf[64];
    // The magnitude is formatted and the sign added later. "%.14e" gives one digit and 14
    // decimals: 1234.5 becomes "1.23450000000000e+03".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]xx
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    }
    // "e+03" gives 3 and "e-07" gives -7.
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // Trailing zeros are dropped, keeping at least one digit: 1234.5 leaves "12345".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const QString sep = decimalSeparator();
    QString out;
    if (value < 0)
        out += u'-';
    // Fixed form for exponents -5 to 14: 1234.5 has exponent 3, so intDigits is 4 and the output
    // is "1234", the separator, then "5".
    if (exponent >= -5 && exponent < 15) {
        const int intDigits = exponent + 1; // digits before the separator
        // Below 1: 0.00015 has exponent -4 and digits "15", so intDigits is -3, giving "0", the
        // separator, "000", "15".
        if (intDigits <= 0) {
            out += u'0';
            out += sep;
            out += QString(-intDigits, u'0');
            out += QString::fromLatin1(digits);
        } else if (size_t(intDigits) >= digits.size()) {
            out += QString::fromLatin1(digits);
            out += QString(intDigits - int(digits.size()), u'0');
        } else {
            out += QString::fromLatin1(digits.data(), intDigits);
            out += sep;
            out += QString::fromLatin1(digits.data() + intDigits, qsizetype(digits.size()) - intDigits);
        }
    } else {
        // Scientific form: 1.5e-7 gives "1", the separator, "5", "E-7"; 1e20 gives "1E20", with no
        // separator.
        out += QChar::fromLatin1(digits[0]);
        if (digits.size() > 1) {
            out += sep;
            out += QString::fromLatin1(digits.data() + 1, qsizetype(digits.size()) - 1);
        }
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}

QString formatDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

std::optional<qint64> parseInteger(QStringView text)
{
    qsizetype i = 0;
    // Only U+0020 blanks are skipped, and only before the sign; any trailing character makes the
    // text unreadable.
    while (i < text.size() && text[i].unicode() == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text, blanks only, or a lone sign yields nothing.
    if (i >= text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits.
    qint64 acc = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Checked before multiplying, so acc * 10 - digit never goes below the int64 minimum.
        if (acc < (kMin + digit) / 10)
            return std::nullopt;
        acc = acc * 10 - digit;
    }
    if (!negative) {
        // The positive counterpart of the most negative value does not fit, so
        // "9223372036854775808" yields nothing, while the same digits with "-" parse.
        if (acc == kMin)
            return std::nullopt;
        acc = -acc;
    }
    return acc;
}

std::optional<double> parseReal(QStringView text)
{
    const QString sep = decimalSeparator();
    // trimmed() removes all white space at both ends, unlike parseInteger's leading blanks only.
    QString s = text.trimmed().toString();
    if (s.isEmpty())
        return std::nullopt;
    QString normalised;
    normalised.reserve(s.size());
    for (QChar c : s) {
        // In a locale with "," as the separator, "1.5" becomes "1,5"; "1,234.5" becomes "1,234,5"
        // and fails, since group separators are rejected.
        if (c == u'.' || c == u',')
            normalised += sep;
        else
            normalised += c;
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(normalised, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Words come first, then integers, then reals, so "0.0" is false and "2" is true.
std::optional<bool> parseBoolean(QStringView text)
{
    if (sameTextAZ(text, u"true"))
        return true;
    if (sameTextAZ(text, u"false"))
        return false;
    if (const auto i = parseInteger(text))
        return *i != 0;
    if (const auto r = parseReal(text))
        return *r != 0.0;
    return std::nullopt;
}

std::optional<QDateTime> parseDate(QStringView text, const QDateTime& fallback)
{
    // Text of two characters or fewer is rejected before any parsing.
    if (text.size() <= 2)
        return std::nullopt;
    // Everything after the first blank, the time, is ignored.
    const qsizetype blank = text.indexOf(u' ');
    const QStringView datePart = blank < 0 ? text : text.left(blank);
    const QDate def = fallback.date();
    int parts[3] = {def.day(), def.month(), def.year()};
    const QList<QStringView> pieces = datePart.split(u'.');
    // Pieces that are missing or not numbers keep the fallback's value: "12..2020" with a fallback
    // in March gives 12 March 2020. Pieces beyond the third are ignored.
    for (int k = 0; k < 3 && k < pieces.size(); ++k) {
        if (const auto n = parseInteger(pieces[k]); n && *n >= std::numeric_limits<int>::min()
            && *n <= std::numeric_limits<int>::max())
            parts[k] = int(*n);
    }
    // QDate takes year, month, day, so the day-month-year parts are passed in reverse.
    const QDate date(parts[2], parts[1], parts[0]);
    // Impossible dates such as 31.2 are refused, as are years outside 1 to 9999.
    if (!date.isValid() || parts[2] < 1 || parts[2] > 9999)
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

} // namespace dravik::state
