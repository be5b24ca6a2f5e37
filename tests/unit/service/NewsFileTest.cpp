/*
 * Checks the news file rules. NewsEntries looks up Name=value lines, and NewsTextBlock cuts the
 * text between two markers. NewsTargetMatches tests one ignore entry against this installation.
 * EvaluateNews combines all of these with the last shown identifier to decide whether an item is
 * shown and what it holds. newsText builds a file that passes every rule, so each case breaks
 * exactly one.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "service/NewsFile.h"

using namespace dravik::service;

namespace {

// A news text that passes every rule, with Extra lines inserted before the text block.
QString newsText(const QString& extra = {}, int id = 8)
{
    // Lines end in CRLF, and the block carries leading spaces, trailing spaces and a blank last
    // line so that trimming is visible; the default identifier 8 is one above the 7 most cases
    // pass as last shown.
    return QStringLiteral("Active=1\r\nNewsID=%1\r\nTitle=Новая версия\r\nButtonCaption=Подробнее\r\n").arg(id) + extra
        + QStringLiteral(">> BEGIN_NEWS_BLOCK\r\n  Скидка 30% на всё.\r\nДо пятницы.  \r\n\r\n>> END_NEWS_BLOCK\r\n");
}

} // namespace

TEST(NewsFile, EntriesAreFoundByNameIgnoringCaseFirstLineWins)
{
    // The first matching line wins whatever its case, and the value is everything after the first
    // '=', so "a=b" stays whole. A line without '=' is no entry, while "Empty=" exists with an
    // empty value.
    const NewsEntries e({"title=first", "TITLE=second", "Url=a=b", "no entry here", "Empty="});
    EXPECT_EQ(e.value("Title"), QStringLiteral("first"));
    EXPECT_EQ(e.value("url"), QStringLiteral("a=b"));
    EXPECT_TRUE(e.contains("empty"));
    EXPECT_EQ(e.value("Empty"), QString());
    EXPECT_FALSE(e.contains("no entry here"));
    EXPECT_FALSE(e.contains("Missing"));
}

TEST(NewsFile, TextBlockIsTakenBetweenTheMarkersAndTrimmed)
{
    // Only the outer whitespace of the block goes, including the blank line before the end marker;
    // the inner CRLF stays.
    EXPECT_EQ(NewsTextBlock(newsText()), QStringLiteral("Скидка 30% на всё.\r\nДо пятницы."));
    // An end marker before the begin marker, or a begin marker without an end, gives no block. A
    // block of only whitespace gives an empty string, not an empty optional.
    EXPECT_FALSE(NewsTextBlock(">> END_NEWS_BLOCK\n>> BEGIN_NEWS_BLOCK\ntext").has_value());
    EXPECT_FALSE(NewsTextBlock(">> BEGIN_NEWS_BLOCK\ntext").has_value());
    EXPECT_EQ(NewsTextBlock(">> BEGIN_NEWS_BLOCK\n \n>> END_NEWS_BLOCK"), QString());
}

TEST(NewsFile, TargetEntries)
{
    struct Case {
        QString entry;
        bool matches;
    };
    // An entry matches only as exactly two comma-separated parts, compared without case but with
    // no trimming, so a space or a third part spoils it.
    const Case cases[] = {
        {"Dravik,FULL", true}, {"dravik,full", true}, {"Other,full", false}, {"Dravik,lite", false},
        {"Dravik", false}, {"Dravik,full,x", false}, {"Dravik ,full", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewsTargetMatches(c.entry), c.matches) << c.entry.toStdString();
}

TEST(NewsFile, WhichItemsAreShown)
{
    struct Case {
        const char* what;
        QString text;
        int lastShown;
        bool shown;
    };
    // An item is shown only when its identifier exceeds the last shown one: 8 > 7 passes, 7 and 3
    // do not, and -1 lets 0 pass. Active must be exactly "1", the identifier a plain integer,
    // Title and ButtonCaption non-empty, and the block present. Ignore entries are read from
    // IgnoreApp1 upward, and the first missing number ends the list, so a lone IgnoreApp2 is not
    // read.
    const Case cases[] = {
        {"a new item", newsText(), 7, true},
        {"the item shown last", newsText({}, 7), 7, false},
        {"an older item", newsText({}, 3), 7, false},
        {"first item ever", newsText({}, 0), -1, true},
        {"switched off", QString(newsText()).replace("Active=1", "Active=0"), -1, false},
        {"Active not exactly 1", QString(newsText()).replace("Active=1", "Active=1 "), -1, false},
        {"identifier not a number", QString(newsText()).replace("NewsID=8", "NewsID=8a"), -1, false},
        {"no title", QString(newsText()).replace("Title=Новая версия", "Title="), -1, false},
        {"no button caption", QString(newsText()).replace("ButtonCaption=Подробнее", "Caption=x"), -1, false},
        {"no text block", QString(newsText()).replace(">> END_NEWS_BLOCK", ""), -1, false},
        {"this installation ignored", newsText("IgnoreApp1=Dravik,FULL\r\n"), -1, false},
        {"another product ignored", newsText("IgnoreApp1=Other,full\r\n"), -1, true},
        {"second of two ignores matches", newsText("IgnoreApp1=Other,full\r\nIgnoreApp2=dravik,full\r\n"), -1, false},
        {"gap in the numbering ends the list", newsText("IgnoreApp2=Dravik,full\r\n"), -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateNews(c.text, c.lastShown).has_value(), c.shown) << c.what;

    // Besides the decision, the item carries the parsed identifier, the two captions and the
    // trimmed block text.
    const std::optional<NewsItem> item = EvaluateNews(newsText(), 7);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->Id, 8);
    EXPECT_EQ(item->Title, QStringLiteral("Новая версия"));
    EXPECT_EQ(item->ButtonCaption, QStringLiteral("Подробнее"));
    EXPECT_EQ(item->Text, QStringLiteral("Скидка 30% на всё.\r\nДо пятницы."));
}

TEST(NewsFile, DialogSizeAdditionsAreBounded)
{
    struct Case {
        QString extra;
        int w;
        int h;
    };
    // A non-numeric or negative addition becomes 0, and one above kMaxFormAdd is cut to it.
    const Case cases[] = {
        {"", 0, 0},
        {"FormAddH=40\r\n", 0, 40},
        {"FormAddW=25\r\nFormAddH=x\r\n", 25, 0},
        {"FormAddW=100000\r\nFormAddH=-50\r\n", kMaxFormAdd, 0},
    };
    for (const Case& c : cases) {
        const std::optional<NewsItem> item = EvaluateNews(newsText(c.extra), -1);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->AddWidth, c.w) << c.extra.toStdString();
        EXPECT_EQ(item->AddHeight, c.h) << c.extra.toStdString();
    }
}
