#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace dravik::service {

// The Name=Value entries of a news text: names compared without regard to case, the first line with
// a name wins, the value is everything after the first "=". Lines without "=" are no entries.
class NewsEntries {
public:
    explicit NewsEntries(const QStringList& Lines);
    bool contains(const QString& Name) const;
    QString value(const QString& Name) const;

private:
    qsizetype indexOf(const QString& Name) const;
    QStringList FLines;
};

// An item of the news as the dialog shows it.
struct NewsItem {
    int Id = -1;
    QString Title;
    QString ButtonCaption;
    QString Text;
    int AddWidth = 0;  // FormAddW, limited to 0..kMaxFormAdd
    int AddHeight = 0; // FormAddH, likewise
};

// A news text may widen or heighten its dialog by no more than this many pixels.
constexpr int kMaxFormAdd = 400;

// The text between the lines ">> BEGIN_NEWS_BLOCK" and ">> END_NEWS_BLOCK" (the first of each, in
// this order), with surrounding blanks and line breaks trimmed; nullopt when a marker is missing.
std::optional<QString> NewsTextBlock(const QString& Text);

// An IgnoreApp entry: "product,edition"; true when it names this installation (Dravik, full).
bool NewsTargetMatches(const QString& Entry);

// Whether the news text is an item to show to this installation, given the identifier of the last
// item shown (-1 for none): "Active" is "1", "NewsID" an integer above LastShownId, "Title" and
// "ButtonCaption" non-empty, the text block there and non-empty, and no IgnoreApp1, IgnoreApp2, …
// (numbered without gaps) names this installation.
std::optional<NewsItem> EvaluateNews(const QString& Text, int LastShownId);

} // namespace dravik::service
