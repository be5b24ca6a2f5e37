/*
 * Tests the text conversions used in project files. Reals are written with up to 15 significant
 * digits and the locale's decimal separator, and read back with either separator in any locale.
 * Integers are read strictly and booleans loosely, names fold only A to Z, and dates run day
 * first. LocaleGuard changes the default locale for one scope and puts the previous one back in
 * its destructor.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QLocale>

#include "state/ProjectValues.h"

using namespace dravik::state;

namespace {

// Sets the default locale for one test and puts the previous one back.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(previous_); }

private:
    // A default-constructed QLocale takes the default locale in effect when it is built. Members
    // are built before the constructor body runs, so this holds the locale from before the change.
    QLocale previous_;
};

} // namespace

TEST(ProjectValues, RealsInGeneralFormatWithTheLocaleSeparator)
{
    struct Case {
        double value;
        const char* english;
    };
    // 1/3 shows the 15-digit limit, and 0.1 + 0.2 rounds to "0.3" at that precision. Exponent form
    // starts below 1e-5 (0.000015 stays fixed, 1.5e-6 does not) and from 16 integer digits on,
    // e.g. 1234567890123456 becomes 1.23456789012346E15.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.25, "0.25"},
        {-1.5, "-1.5"},
        {100.0, "100"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {0.0000015, "1.5E-6"},
        {1.5e-7, "1.5E-7"},
        {-1.5e-7, "-1.5E-7"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {0.1 + 0.2, "0.3"},
        {9.9999999999999999e14, "1E15"},
    };
    {
        LocaleGuard guard(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const Case& c : cases)
            EXPECT_EQ(formatReal(c.value).toStdString(), c.english) << c.value;
    }
    // Only the separator follows the locale; the exponent letter stays "E".
    LocaleGuard guard(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(formatReal(0.25), QStringLiteral("0,25"));
    EXPECT_EQ(formatReal(1.5e-7), QStringLiteral("1,5E-7"));
}

TEST(ProjectValues, RealsReadWithEitherSeparatorInAnyLocale)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Russian, QLocale::Russia)}) {
        LocaleGuard guard(locale);
        EXPECT_EQ(parseReal(u"0,5"), 0.5);
        EXPECT_EQ(parseReal(u"0.5"), 0.5);
        // Blanks around a real are accepted, unlike the trailing blank that parseInteger rejects
        // below.
        EXPECT_EQ(parseReal(u" -2.25 "), -2.25);
        EXPECT_EQ(parseReal(u"1.5E-7"), 1.5e-7);
        EXPECT_EQ(parseReal(u"1E20"), 1e20);
        EXPECT_FALSE(parseReal(u"1.000,5")); // two separators
        EXPECT_FALSE(parseReal(u"abc"));
        EXPECT_FALSE(parseReal(u""));
        // What we write reads back exactly enough for 15 digits.
        for (double v : {0.1, 1.0 / 3.0, -123.456, 1.5e-7, 6.02e23})
            EXPECT_NEAR(*parseReal(formatReal(v)), v, std::fabs(v) * 1e-14);
    }
}

TEST(ProjectValues, IntegersBooleansAndNames)
{
    struct IntCase {
        const char16_t* text;
        std::optional<qint64> value;
    };
    // Leading blanks and a plus sign are accepted. A trailing blank, a decimal point, hex and
    // INT64_MAX + 1 all give no value.
    for (const IntCase& c : {IntCase{u"42", 42}, {u"  -7", -7}, {u"+3", 3}, {u"-9223372036854775808", INT64_MIN},
             {u"9223372036854775807", INT64_MAX}, {u"9223372036854775808", std::nullopt}, {u"1.0", std::nullopt},
             {u"7 ", std::nullopt}, {u"-", std::nullopt}, {u"", std::nullopt}, {u"0x10", std::nullopt}})
        EXPECT_EQ(parseInteger(c.text), c.value) << QString::fromUtf16(c.text).toStdString();

    struct BoolCase {
        const char16_t* text;
        std::optional<bool> value;
    };
    // "0.0" gives false and "2,5" gives true, so numeric text counts by whether it is zero. Words
    // other than true and false, in any letter case, give no value.
    for (const BoolCase& c : {BoolCase{u"-1", true}, {u"1", true}, {u"True", true}, {u"TRUE", true}, {u"0", false},
             {u"false", false}, {u"0.0", false}, {u"2,5", true}, {u"yes", std::nullopt}, {u"", std::nullopt}})
        EXPECT_EQ(parseBoolean(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(formatBoolean(true), QStringLiteral("-1"));
    EXPECT_EQ(formatBoolean(false), QStringLiteral("0"));
    EXPECT_EQ(formatInteger(-2147483647), QStringLiteral("-2147483647"));

    EXPECT_TRUE(sameTextAZ(u"displayedname", u"DisplayedName"));
    // Cyrillic letters are not folded, so the two differ only by case and still compare unequal.
    EXPECT_FALSE(sameTextAZ(u"авто", u"Авто")); // only A to Z fold
    EXPECT_FALSE(sameTextAZ(u"ab", u"abc"));
}

TEST(ProjectValues, DateTimes)
{
    const QDateTime t(QDate(2017, 3, 5), QTime(9, 7, 3));
    // Day, month and year, then hour, minute and second, with no zero padding.
    EXPECT_EQ(formatDateTime(t), QStringLiteral("5.3.2017 9:7:3"));
    const QDateTime fallback(QDate(2001, 2, 3), QTime(4, 5, 6));
    // The time of day is dropped. A part that cannot be read keeps the fallback's part, an
    // impossible date such as 31 February gives no value, and text of two characters or fewer
    // gives none.
    EXPECT_EQ(parseDate(u"5.3.2017 9:7:3", fallback), QDateTime(QDate(2017, 3, 5), QTime(0, 0)));
    EXPECT_EQ(parseDate(u"5.x.2017", fallback), QDateTime(QDate(2017, 2, 5), QTime(0, 0))); // month kept
    EXPECT_EQ(parseDate(u"31.2.2017", fallback), std::nullopt);
    EXPECT_EQ(parseDate(u"1.1", fallback), QDateTime(QDate(2001, 1, 1), QTime(0, 0))); // year kept
    EXPECT_EQ(parseDate(u"12", fallback), std::nullopt); // two characters or fewer
}
