#include "state/NaturalCompare.h"

#include <cstdint>
#include <limits>

namespace dravik::state {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads the run of digits at pos; a run too long for int64 counts as the largest int64.
int64_t readNumber(const QString& s, qsizetype pos, qsizetype& length)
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

} // namespace

int NaturalCompare(const QString& A, const QString& B)
{
    QString a = A.toLower();
    QString b = B.toLower();
    if (a.trimmed() == b.trimmed())
        return 0;
    if (a.isEmpty())
        return -1;
    if (b.isEmpty())
        return 1;
    a.replace(u'_', u' ');
    b.replace(u'_', u' ');

    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype lenA = 0;
            qsizetype lenB = 0;
            const int64_t na = readNumber(a, i, lenA);
            const int64_t nb = readNumber(b, j, lenB);
            if (na != nb)
                return na < nb ? -1 : 1;
            const qsizetype step = std::min(lenA, lenB);
            i += step;
            j += step;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace dravik::state
