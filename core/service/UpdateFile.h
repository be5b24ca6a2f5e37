#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dravik::service {

// What the update file says about this program's version.
struct UpdateAnswer {
    bool Newer = false;
    QString Version;   // line 1 as written, when Newer
    QStringList Notes; // "• " + lines 3 to 7, when Newer
};

// A version text as a number: the text, trimmed, read with "." as decimal separator; a text that
// does not read as a number counts as 99.99 (so "2.0.1" is always offered).
float VersionNumber(const QString& Version);

// Reads the update file: UTF-16LE with a byte order mark; line 1 the newest version, line 2 its
// date, lines 3 to 7 notes. Fewer than three lines, the same version string or a version that is not
// higher mean no newer version. nullopt, a failed check, when the body is no clean text (see
// DecodeUtf16Text), is empty, or its first line is not a version (digits and points, a digit at
// either end, at most 32 characters).
std::optional<UpdateAnswer> ParseUpdateFile(const QByteArray& Body, const QString& CurrentVersion);

} // namespace dravik::service
