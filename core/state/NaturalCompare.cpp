#include "state/NaturalCompare.h"

#include <cstdint>
#include <limits>

namespace dravik::state {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The character as the walk sees it: lower case, "_" read as a blank.
char16_t walkChar(QChar c)
{
    if (c == u'_')
        return u' ';
    return c.toLower().unicode();
}

// Reads the run of digits at pos; a run too long for int64 counts as the largest int64.
int64_t readNumber(QStringView s, qsizetype pos, qsizetype& length)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    bool overflow = false;
    length = 0;
    while (pos + length < s.size() && isDigit(s[pos + length])) {
        const int digit = s[pos + length].unicode() - u'0';
        if (!overflow) {
            if (value > (kMax - digit) / 10)
                overflow = true;
            else
                value = value * 10 + digit;
        }
        ++length;
    }
    return overflow ? kMax : value;
}

// Without blanks (U+0020) at either end; other white space (tabs, line breaks, no-break spaces)
// belongs to the name.
QStringView trimBlanks(QStringView s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s[from] == u' ')
        ++from;
    while (to > from && s[to - 1] == u' ')
        --to;
    return s.mid(from, to - from);
}

} // namespace

// Works on the strings in place (no lower-cased copies): file lists sort thousands of names.
int NaturalCompare(const QString& A, const QString& B)
{
    const QStringView ta = trimBlanks(A);
    const QStringView tb = trimBlanks(B);
    if (ta.size() == tb.size()) {
        qsizetype k = 0;
        while (k < ta.size() && ta[k].toLower() == tb[k].toLower())
            ++k;
        if (k == ta.size())
            return 0;
    }
    if (A.isEmpty())
        return -1;
    if (B.isEmpty())
        return 1;

    const QStringView a(A);
    const QStringView b(B);
    qsizetype i = 0;
    while (i < a.size() && i < b.size()) {
        if (isDigit(a[i]) && isDigit(b[i])) {
            qsizetype lenA = 0;
            qsizetype lenB = 0;
            const int64_t na = readNumber(a, i, lenA);
            const int64_t nb = readNumber(b, i, lenB);
            if (na != nb)
                return na < nb ? -1 : 1;
            i += std::min(lenA, lenB);
            continue;
        }
        const char16_t ca = walkChar(a[i]);
        const char16_t cb = walkChar(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
    }
    if (i < a.size())
        return 1;
    if (i < b.size())
        return -1;
    return 0;
}

} // namespace dravik::state
