#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "browse/TDirectoryNavigation.h"

using namespace dravik::browse;
using TSender = TDirectoryNavigation::TSender;

namespace {

// A stand-in for the folder tree and the page: selecting a folder in the "tree" runs the change
// handler as the page does (skip while HistoryJump, otherwise OpenPath from the tree).
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* n : {"A", "B", "C", "D"})
            ASSERT_TRUE(QDir(root.path()).mkdir(QString::fromUtf8(n)));
        nav = std::make_unique<TDirectoryNavigation>(
            [this](const QString& path) {
                if (path == treePath)
                    return; // the selection does not change: no change event
                treePath = path;
                treeChanged();
            },
            [this](bool back, bool next) {
                backEnabled = back;
                nextEnabled = next;
            },
            [this] {
                ++shown;
                return treePath;
            });
    }
    void treeChanged()
    {
        if (nav->HistoryJump) {
            nav->HistoryJump = false;
            return;
        }
        nav->OpenPath(treePath, TSender::Tree);
    }
    // The user clicks a folder in the tree.
    void click(const char* name)
    {
        treePath = dir(name);
        treeChanged();
    }
    QString dir(const char* name) const { return root.path() + u'/' + QString::fromUtf8(name) + u'/'; }

    QTemporaryDir root;
    std::unique_ptr<TDirectoryNavigation> nav;
    QString treePath;
    bool backEnabled = true;
    bool nextEnabled = true;
    int shown = 0;
};

TEST_F(NavigationTest, NewFolderAfterBackDropsTheForwardPart)
{
    EXPECT_FALSE(backEnabled);
    EXPECT_FALSE(nextEnabled);
    click("A");
    click("B");
    click("C");
    EXPECT_TRUE(backEnabled);
    nav->Back();
    nav->Back();
    EXPECT_EQ(treePath, dir("A"));
    EXPECT_FALSE(backEnabled);
    EXPECT_TRUE(nextEnabled);
    click("D");
    EXPECT_EQ(nav->NavigationList, (QStringList{dir("A"), dir("D")}));
    EXPECT_EQ(nav->NavigationIndex, 1);
    EXPECT_TRUE(backEnabled);
    EXPECT_FALSE(nextEnabled);
}

TEST_F(NavigationTest, BackAndNextNeverAddEntries)
{
    click("A");
    click("B");
    for (int i = 0; i < 3; ++i) {
        nav->Back();
        nav->Next();
    }
    nav->Next(); // at the end: nothing
    EXPECT_EQ(nav->NavigationList, (QStringList{dir("A"), dir("B")}));
    EXPECT_EQ(nav->NavigationIndex, 1);
    EXPECT_EQ(treePath, dir("B"));
    EXPECT_EQ(nav->CurrentFolder, dir("B"));
    EXPECT_FALSE(nav->WorkShell);
}

TEST_F(NavigationTest, SameFolderTwiceOrInOtherCaseAddsOneEntry)
{
    click("A");
    click("A");
    treePath = dir("A").toLower();
    treeChanged();
    EXPECT_EQ(nav->NavigationList.size(), 1);
    EXPECT_FALSE(backEnabled);
}

TEST_F(NavigationTest, MissingFolderIsShownButNotRecorded)
{
    click("A");
    treePath = root.path() + QStringLiteral("/gone/");
    treeChanged();
    EXPECT_EQ(nav->NavigationList, QStringList{dir("A")});
    EXPECT_EQ(nav->CurrentFolder, root.path() + QStringLiteral("/gone/"));
}

TEST_F(NavigationTest, JumpToTheFolderAlreadySelectedLeavesNoStaleJumpFlag)
{
    click("A");
    click("B");
    // Back to a folder the tree shows already (e.g. the tree was moved by hand meanwhile): the
    // tree fires no change, and the next real click must still be recorded.
    treePath = dir("A");
    nav->Back();
    EXPECT_FALSE(nav->HistoryJump);
    click("C");
    EXPECT_EQ(nav->NavigationList, (QStringList{dir("A"), dir("C")}));
}

TEST_F(NavigationTest, ClearEmptiesTheHistory)
{
    click("A");
    click("B");
    nav->Clear();
    EXPECT_TRUE(nav->NavigationList.isEmpty());
    EXPECT_FALSE(backEnabled);
    EXPECT_FALSE(nextEnabled);
}

} // namespace
