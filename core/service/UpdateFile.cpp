/*
 * Decides whether the downloaded update file offers a newer version than the running one.
 * ParseUpdateFile decodes the body through DecodeUtf16Text with the mark required and splits it
 * with SplitLines. It then checks the first line's shape and compares it with the current version,
 * both as strings and as numbers through VersionNumber, before collecting the notes.
 */
#include "service/UpdateFile.h"

#include "service/ServiceText.h"

namespace dravik::service {

namespace {

constexpr int kMaxVersionLength = 32;
constexpr int kFirstNoteLine = 2; // zero-based: the third line
constexpr int kMaxNotes = 5;

bool looksLikeVersion(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxVersionLength || !text.front().isDigit() || !text.back().isDigit())
        return false;
    for (const QChar c : text) {
        // isDigit alone also accepts other scripts' digits; the < 0x80 test keeps only 0–9.
        if (!(c.isDigit() && c.unicode() < 0x80) && c != u'.')
            return false;
    }
    return true;
}

} // namespace

float VersionNumber(const QString& Version)
{
    bool ok = false;
    const double value = Version.trimmed().toDouble(&ok);
    // "2.0" gives 2.0, but "2.0.1" does not parse and gives 99.99.
    return ok ? float(value) : 99.99f;
}

std::optional<UpdateAnswer> ParseUpdateFile(const QByteArray& Body, const QString& CurrentVersion)
{
    const std::optional<QString> text = DecodeUtf16Text(Body, ByteOrderMark::Required);
    // A non-empty text always yields at least one line, so lines.at(0) is valid.
    if (!text || text->isEmpty())
        return std::nullopt;
    const QStringList lines = SplitLines(*text);
    const QString offered = lines.at(0).trimmed();
    if (!looksLikeVersion(offered))
        return std::nullopt;
    UpdateAnswer answer;
    // A valid version with fewer than three lines gives an answer with Newer false, not nullopt.
    if (lines.size() < 3)
        return answer;
    // Current "2.0" and offered "2.1" give 2.0 < 2.1, so newer; an unparsable current version
    // (99.99) is never lower than an offer.
    if (offered == CurrentVersion || !(VersionNumber(CurrentVersion) < VersionNumber(offered)))
        return answer;
    answer.Newer = true;
    // Kept untrimmed, as written.
    answer.Version = lines.at(0);
    for (int k = 0; k < kMaxNotes && kFirstNoteLine + k < lines.size(); ++k)
        answer.Notes.append(QStringLiteral("• ") + lines.at(kFirstNoteLine + k));
    return answer;
}

} // namespace dravik::service
