/*
 * Turns downloaded UTF-16LE bytes into a QString, refusing anything that is not clean text, and
 * splits text into lines. DecodeUtf16Text checks the FF FE mark and the byte count first. It then
 * builds the string one code unit at a time, rejecting junk characters and overlong lines as it
 * goes. A second pass checks that surrogates are paired.
 */
#include "service/ServiceText.h"

namespace dravik::service {

namespace {

bool isJunk(char16_t c)
{
    if (c < 0x20)
        return c != u'\t' && c != u'\r' && c != u'\n';
    if (c >= 0x7F && c <= 0x9F)
        return true;
    return c == 0xFFFE || c == 0xFFFF;
}

} // namespace

std::optional<QString> DecodeUtf16Text(const QByteArray& Body, ByteOrderMark Bom)
{
    qsizetype start = 0;
    const bool hasBom = Body.size() >= 2 && uchar(Body[0]) == 0xFF && uchar(Body[1]) == 0xFE;
    if (hasBom)
        start = 2;
    else if (Bom == ByteOrderMark::Required)
        return std::nullopt;
    // Once the mark is skipped, an odd remainder would leave half a code unit: 5 bytes with a mark
    // leave 3.
    if ((Body.size() - start) % 2 != 0)
        return std::nullopt;

    QString text;
    text.reserve((Body.size() - start) / 2);
    int lineLength = 0;
    for (qsizetype i = start; i < Body.size(); i += 2) {
        // Low byte first, so the bytes 41 00 give 0x0041.
        const char16_t c = char16_t(uchar(Body[i]) | (uchar(Body[i + 1]) << 8));
        if (isJunk(c))
            return std::nullopt;
        text.append(QChar(c));
        // Either break character resets the count, so CR LF resets twice; a tab counts as one
        // character.
        lineLength = (c == u'\r' || c == u'\n') ? 0 : lineLength + 1;
        if (lineLength > kMaxLineLength)
            return std::nullopt;
    }
    // Surrogates must come in high-low pairs.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return std::nullopt;
            // Skips the low surrogate just checked, so it is not seen as unpaired.
            ++i;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

QStringList SplitLines(const QString& Text)
{
    QStringList lines;
    qsizetype begin = 0;
    qsizetype i = 0;
    while (i < Text.size()) {
        const QChar c = Text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(Text.mid(begin, i - begin));
            // CR LF is one break, so "a\r\nb" gives "a","b", while "a\n\nb" gives "a","","b".
            if (c == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n')
                ++i;
            begin = ++i;
        } else {
            ++i;
        }
    }
    // After a trailing break begin equals the size, so no empty last line is added.
    if (begin < Text.size())
        lines.append(Text.mid(begin));
    return lines;
}

} // namespace dravik::service
