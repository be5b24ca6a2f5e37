/*
 * Tests for the RAW-extension list and the folder-path helpers, and for how ListFolder and
 * ListSubfolders read a real folder. They cover which names count as RAW, how roots, parents and
 * trailing slashes are handled, and how the listings sort, filter, cap and fail. ListFolderTest
 * gives each test its own fresh temporary folder, and touch writes a one-byte file into it, so
 * every listing sees real directory entries.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FolderFixture.h"
#include "browse/FolderListing.h"
#include "browse/RawExtensions.h"

using namespace dravik::browse;
using dravik::test::writeFile;

namespace {

TEST(RawExtensions, IsRawFileByExtensionInAnyCase)
{
    struct Case {
        const char* name;
        bool raw;
    };
    // Only the last extension counts, in any case, and it must follow a dot: "cr2" alone,
    // ".cr2.bak" and "archive.cr2.zip" are not RAW. "a.rawx" shows that the match is exact rather
    // than a prefix.
    const Case cases[] = {
        {"IMG_0001.CR2", true},   {"a.cr3", true},        {"x.Pef", true},      {"/p/q/r.nef", true},
        {"shot.dng", true},       {"k.kdc", true},        {"m.3fr", true},      {"n.sr2", true},
        {"photo.jpg", false},     {"notes.txt", false},   {"cr2", false},       {".cr2.bak", false},
        {"archive.cr2.zip", false}, {"noext", false},     {"a.raw", true},      {"a.rawx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRawFile(QString::fromUtf8(c.name)), c.raw) << c.name;
}

TEST(RawExtensions, KeepsTheTwelveAndAddsCurrentFormats)
{
    const QStringList& list = RawExtensions();
    // Each listed extension must be present with its leading dot.
    for (const char* ext : {".cr2", ".raf", ".nef", ".orf", ".rw2", ".dng", ".srw", ".arw", ".crw", ".raw", ".kdc",
                            ".dcr", ".cr3", ".pef", ".nrw", ".rwl", ".iiq", ".3fr", ".erf", ".mef", ".mos", ".mrw",
                            ".sr2", ".srf"})
        EXPECT_TRUE(list.contains(QString::fromLatin1(ext))) << ext;
    // Every entry is kept in lower case.
    for (const QString& ext : list)
        EXPECT_EQ(ext, ext.toLower());
}

TEST(FolderPaths, RootsParentsAndTrailingSlash)
{
    struct Case {
        const char* path;
        bool root;
        const char* parent;
    };
    // The parent keeps a trailing slash whether or not the input has one. A root and the empty
    // path have an empty parent, and "D:" without a slash also counts as a root.
    const Case cases[] = {
        {"/", true, ""},
        {"/home/", false, "/"},
        {"/home/user/Photos/2013/", false, "/home/user/Photos/"},
        {"/home/user/Photos/2013", false, "/home/user/Photos/"},
        {"D:/", true, ""},
        {"D:", true, ""},
        {"C:/Photos/2013/", false, "C:/Photos/"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        const QString p = QString::fromUtf8(c.path);
        EXPECT_EQ(IsFolderRoot(p), c.root) << c.path;
        EXPECT_EQ(ParentFolder(p), QString::fromUtf8(c.parent)) << c.path;
    }
    EXPECT_EQ(WithTrailingSlash(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(WithTrailingSlash(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    // An empty path stays empty and does not become "/".
    EXPECT_EQ(WithTrailingSlash(QString()), QString());
}

class ListFolderTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test runs without its temporary folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QString& name) { return dir.filePath(name); }
    void touch(const QString& name) { ASSERT_TRUE(writeFile(file(name), "x")); }
    QTemporaryDir dir;
};

TEST_F(ListFolderTest, NaturalOrderWithMixedCaseAndUnderscore)
{
    // Six RAW names and one JPEG; the JPEG must not be listed.
    for (const char* n : {"img10.cr2", "img2.cr2", "IMG1.CR2", "a_b.nef", "a b.nef", "photo.jpg", ".hidden.dng"})
        touch(QString::fromUtf8(n));
    QStringList files;
    QStringList folders;
    // A limit of -1 lists every file, unlike the limit of 4 in the test below.
    ASSERT_TRUE(ListFolder(dir.path(), &folders, &files, -1));
    EXPECT_TRUE(folders.isEmpty());
    // Hidden files are listed; "a_b" and "a b" compare equal and both stay.
    ASSERT_EQ(files.size(), 6) << files.join(u',').toStdString();
    // Digit runs compare as numbers and case is ignored, so IMG1, img2 and img10 come right after
    // one another in that order.
    EXPECT_EQ(files.indexOf(QStringLiteral("IMG1.CR2")) + 1, files.indexOf(QStringLiteral("img2.cr2")));
    EXPECT_EQ(files.indexOf(QStringLiteral("img2.cr2")) + 1, files.indexOf(QStringLiteral("img10.cr2")));
    EXPECT_TRUE(files.contains(QStringLiteral("a_b.nef")));
    EXPECT_TRUE(files.contains(QStringLiteral("a b.nef")));
    EXPECT_TRUE(files.contains(QStringLiteral(".hidden.dng")));
}

TEST_F(ListFolderTest, JpegOnlyFolderHasNoFiles)
{
    touch(QStringLiteral("a.jpg"));
    touch(QStringLiteral("b.JPEG"));
    QStringList files;
    // The folder list may be null when only files are wanted; both JPEG spellings are filtered
    // out.
    ASSERT_TRUE(ListFolder(dir.path(), nullptr, &files, -1));
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(ListFolderTest, MaxFilesKeepsTheFirstFoundInNaturalOrder)
{
    for (int i = 1; i <= 9; ++i)
        touch(QStringLiteral("f%1.dng").arg(i));
    QStringList files;
    // With a limit of 4 out of 9 files, exactly four names come back, and the loop checks that
    // their numbers strictly increase.
    ASSERT_TRUE(ListFolder(dir.path(), nullptr, &files, 4));
    ASSERT_EQ(files.size(), 4);
    for (int i = 1; i < files.size(); ++i)
        EXPECT_LT(files[i - 1].mid(1).section(u'.', 0, 0).toInt(), files[i].mid(1).section(u'.', 0, 0).toInt());
}

TEST_F(ListFolderTest, MissingOrNonFolderPathFails)
{
    touch(QStringLiteral("plain.cr2"));
    QStringList files;
    // A missing path, a path to a plain file and an empty path all return false and add nothing to
    // the file list.
    EXPECT_FALSE(ListFolder(file(QStringLiteral("nope")), nullptr, &files, -1));
    EXPECT_FALSE(ListFolder(file(QStringLiteral("plain.cr2")), nullptr, &files, -1));
    EXPECT_FALSE(ListFolder(QString(), nullptr, &files, -1));
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(ListFolderTest, FolderNamedLikeRawFileGoesToFolders)
{
    // A directory whose name has a RAW extension goes to the folder list, not the file list.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("odd.cr2")));
    touch(QStringLiteral("real.cr2"));
    QStringList folders;
    QStringList files;
    ASSERT_TRUE(ListFolder(dir.path(), &folders, &files, -1));
    EXPECT_EQ(folders, QStringList{QStringLiteral("odd.cr2")});
    EXPECT_EQ(files, QStringList{QStringLiteral("real.cr2")});
}

TEST_F(ListFolderTest, SubfoldersSkipHiddenAndSurviveLinkLoops)
{
    QDir d(dir.path());
    for (const char* n : {"b10", "B2", "a", ".cache"})
        ASSERT_TRUE(d.mkdir(QString::fromUtf8(n)));
    // A link back to the folder itself: listed once as a sub-folder, never followed.
    ASSERT_TRUE(QFile::link(dir.path(), file(QStringLiteral("loop"))));
    QStringList names;
    QStringList paths;
    ListSubfolders(dir.path(), names, paths);
    // Sub-folders sort naturally and ignore case, "a" before "B2" before "b10", and the hidden
    // ".cache" is left out.
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("B2"), QStringLiteral("b10"), QStringLiteral("loop")}));
    ASSERT_EQ(paths.size(), names.size());
    // Each path is the folder path joined to the name with "/", without a trailing slash.
    EXPECT_EQ(paths[1], dir.path() + QStringLiteral("/B2"));

    QStringList none;
    QStringList nonePaths;
    // A folder that does not exist yields empty lists; nothing is returned to signal the failure.
    ListSubfolders(file(QStringLiteral("gone")), none, nonePaths);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
