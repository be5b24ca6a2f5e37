#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dravik::service {

inline const QString ProductName = QStringLiteral("Dravik");
// The program's own version, compared with the one the update file offers.
inline const QString ProgramVersion = QStringLiteral("2.0");

// What the program accepts from the network: the update file and the news text are small UTF-16
// texts, the news picture a small image. Anything larger is dropped unread.
constexpr qint64 kMaxTextBytes = 64 * 1024;
constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
// No line of a downloaded text is longer than this; a longer one marks a file as junk.
constexpr int kMaxLineLength = 4096;

enum class ByteOrderMark { Required, Optional };

// Decodes a downloaded UTF-16LE text. The byte order mark FF FE is skipped (and must be there when
// Required). The result is empty (nullopt) when the body is not clean text: a missing mark, an odd
// byte count, an unpaired surrogate, a control character other than tab, CR and LF, a non-character,
// or a line longer than kMaxLineLength.
std::optional<QString> DecodeUtf16Text(const QByteArray& Body, ByteOrderMark Bom);

// Splits a text into lines at CR LF, CR or LF. A line break at the very end does not start another
// line, so "a\nb\n" has two lines and an empty text none.
QStringList SplitLines(const QString& Text);

} // namespace dravik::service
