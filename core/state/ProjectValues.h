#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

// Text forms of the values stored in project files, and the name matching used to look them up.
namespace dravik::state {

// Equal ignoring the case of the letters A to Z only; every other character, Cyrillic letters
// included, must match exactly.
bool sameTextAZ(QStringView a, QStringView b);

// "-1" for true, "0" for false.
QString formatBoolean(bool value);
// Decimal, "-" for negatives, no grouping.
QString formatInteger(qint64 value);
// General format with 15 significant digits: fixed-point for 0 and for magnitudes from 0.00001 with
// at most 15 digits before the separator, otherwise mantissa, "E" and exponent (1.5E-7, 1E20).
// The decimal separator is the one of the default QLocale (the user's, unless a test set another).
QString formatReal(double value);
// Day, month and year joined by ".", a blank, hour, minute and second joined by ":", no leading
// zeros: 5.3.2017 9:7:3.
QString formatDateTime(const QDateTime& value);

// A whole decimal integer that fits 64 bits; leading blanks and one sign allowed, nothing after it.
std::optional<qint64> parseInteger(QStringView text);
// Every "." and "," counts as the decimal separator, whatever the locale.
std::optional<double> parseReal(QStringView text);
// Any number (0 false, anything else true), or true/false in any letter case.
std::optional<bool> parseBoolean(QStringView text);
// The date part of a stored date-time (time ignored, midnight); parts that are not numbers keep the
// fallback's day, month or year. Empty when the text has two characters or fewer or the date is invalid.
std::optional<QDateTime> parseDate(QStringView text, const QDateTime& fallback);

} // namespace dravik::state
