/*
 * Decides whether a downloaded news text should be shown. NewsEntries indexes its Name=Value lines
 * and NewsTextBlock cuts out the free text between two markers. EvaluateNews runs the checks in
 * order, returning nullopt at the first failure and otherwise a filled NewsItem.
 */
#include "service/NewsFile.h"

#include <algorithm>

#include "service/ServiceText.h"

namespace dravik::service {

namespace {

const QString kBeginMarker = QStringLiteral(">> BEGIN_NEWS_BLOCK");
const QString kEndMarker = QStringLiteral(">> END_NEWS_BLOCK");
const QString kEdition = QStringLiteral("full");

// Parses the whole string as an integer, giving fallback for empty or non-numeric text.
int toIntOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

bool isBlankOrBreak(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

NewsEntries::NewsEntries(const QStringList& Lines) : FLines(Lines) {}

qsizetype NewsEntries::indexOf(const QString& Name) const
{
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const QString& line = FLines.at(i);
        const qsizetype eq = line.indexOf(u'=');
        // Only the part before the first '=' is compared, so a line "title=x" matches Name
        // "Title".
        if (eq >= 0 && QStringView(line).left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool NewsEntries::contains(const QString& Name) const
{
    return indexOf(Name) >= 0;
}

QString NewsEntries::value(const QString& Name) const
{
    const qsizetype i = indexOf(Name);
    if (i < 0)
        return {};
    const QString& line = FLines.at(i);
    return line.mid(line.indexOf(u'=') + 1);
}

std::optional<QString> NewsTextBlock(const QString& Text)
{
    const qsizetype begin = Text.indexOf(kBeginMarker);
    if (begin < 0)
        return std::nullopt;
    const qsizetype from = begin + kBeginMarker.size();
    // The end marker is searched only after the begin marker, so an end marker placed before it is
    // ignored.
    const qsizetype end = Text.indexOf(kEndMarker, from);
    if (end < 0)
        return std::nullopt;
    qsizetype a = from;
    qsizetype b = end;
    while (a < b && isBlankOrBreak(Text.at(a)))
        ++a;
    while (b > a && isBlankOrBreak(Text.at(b - 1)))
        --b;
    return Text.mid(a, b - a);
}

bool NewsTargetMatches(const QString& Entry)
{
    const qsizetype comma = Entry.indexOf(u',');
    if (comma < 0)
        return false;
    // Only the first comma splits, and the edition part is not trimmed, so "Dravik, full" with a
    // space does not match.
    return Entry.left(comma).toLower() == ProductName.toLower() && Entry.mid(comma + 1).toLower() == kEdition;
}

std::optional<NewsItem> EvaluateNews(const QString& Text, int LastShownId)
{
    const NewsEntries entries(SplitLines(Text));
    if (entries.value(QStringLiteral("Active")) != QStringLiteral("1"))
        return std::nullopt;
    NewsItem item;
    // A missing or non-numeric NewsID falls back to LastShownId and is then rejected below. For
    // example, LastShownId 7 lets through only NewsID 8 or more.
    item.Id = toIntOr(entries.value(QStringLiteral("NewsID")), LastShownId);
    if (item.Id <= LastShownId)
        return std::nullopt;
    item.Title = entries.value(QStringLiteral("Title"));
    if (item.Title.isEmpty())
        return std::nullopt;
    item.ButtonCaption = entries.value(QStringLiteral("ButtonCaption"));
    if (item.ButtonCaption.isEmpty())
        return std::nullopt;
    const std::optional<QString> block = NewsTextBlock(Text);
    if (!block || block->isEmpty())
        return std::nullopt;
    item.Text = *block;
    // Stops at the first missing number: with IgnoreApp1 and IgnoreApp3 but no IgnoreApp2, only
    // IgnoreApp1 is checked.
    for (int k = 1;; ++k) {
        const QString name = QStringLiteral("IgnoreApp%1").arg(k);
        if (!entries.contains(name))
            break;
        if (NewsTargetMatches(entries.value(name)))
            return std::nullopt;
    }
    // Example: FormAddW=900 gives 400, -5 gives 0, and a missing or non-numeric value gives 0.
    item.AddWidth = std::clamp(toIntOr(entries.value(QStringLiteral("FormAddW")), 0), 0, kMaxFormAdd);
    item.AddHeight = std::clamp(toIntOr(entries.value(QStringLiteral("FormAddH")), 0), 0, kMaxFormAdd);
    return item;
}

} // namespace dravik::service
