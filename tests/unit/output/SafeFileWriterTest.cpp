#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "output/SafeFileWriter.h"

using namespace dravik::output;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string contentsOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// Names in the folder, temporaries included.
QStringList allNames(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void touch(const QString& path, const std::string& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

// Gives the file the time it was last written.
bool writtenAt(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

TEST(SafeFileWriter, NumberedNames)
{
    struct Case {
        const char* in;
        int n;
        const char* out;
    };
    const Case cases[] = {
        {"IMG_0001.jpg", 1, "IMG_0001(1).jpg"},
        {"IMG_0001.jpg", 2, "IMG_0001(2).jpg"},
        {"a", 1, "a(1)"},
        {"/x/y.z/a", 3, "/x/y.z/a(3)"},
        {"/x/a.b.tif", 12, "/x/a.b(12).tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberedFileName(QString::fromUtf8(c.in), c.n), QString::fromUtf8(c.out)) << c.in;
}

TEST(SafeFileWriter, TakenNamesAreNumberedAndNeverReplaced)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg"));
    touch(a, "first");
    touch(dir.filePath(QStringLiteral("a(1).jpg")), "second");
    EXPECT_EQ(writeFileSafely(a, bytesOf("third"), false), dir.filePath(QStringLiteral("a(2).jpg")));
    EXPECT_EQ(contentsOf(a), "first");
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("a(1).jpg"))), "second");
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("a(2).jpg"))), "third");

    const QString plain = dir.filePath(QStringLiteral("a"));
    touch(plain, "x");
    EXPECT_EQ(writeFileSafely(plain, bytesOf("y"), false), dir.filePath(QStringLiteral("a(1)")));

    // A folder holding the name counts as taken too.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("b.png")));
    EXPECT_EQ(writeFileSafely(dir.filePath(QStringLiteral("b.png")), bytesOf("z"), false),
              dir.filePath(QStringLiteral("b(1).png")));

    // Forced: replaced in place.
    EXPECT_EQ(writeFileSafely(a, bytesOf("forced"), true), a);
    EXPECT_EQ(contentsOf(a), "forced");
    for (const QString& n : allNames(dir.path()))
        EXPECT_FALSE(n.endsWith(QLatin1String(".part"))) << n.toStdString();
}

TEST(SafeFileWriter, FailuresLeaveNothingBehind)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain"));
    touch(file, "not a folder");
    // A path under a regular file, and a folder that does not exist.
    EXPECT_THROW(writeFileSafely(file + QStringLiteral("/x.jpg"), bytesOf("data"), false), WriteError);
    EXPECT_THROW(writeFileSafely(dir.filePath(QStringLiteral("missing/x.jpg")), bytesOf("data"), false), WriteError);

    // A failure after the bytes are written (as a full disk would give at the end).
    setBeforeClaimHookForTests([](const QString&) { throw WriteError("injected failure"); });
    EXPECT_THROW(writeFileSafely(dir.filePath(QStringLiteral("y.jpg")), bytesOf("data"), false), WriteError);
    EXPECT_THROW(writeFileSafely(dir.filePath(QStringLiteral("y.jpg")), bytesOf("data"), true), WriteError);
    setBeforeClaimHookForTests(nullptr);
    EXPECT_EQ(allNames(dir.path()), QStringList{QStringLiteral("plain")});
}

TEST(SafeFileWriter, ConcurrentWritersNeverOverwriteEachOther)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("same.jpg"));
    constexpr int kWriters = 8;
    std::vector<QString> written(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] { written[size_t(i)] = writeFileSafely(name, bytesOf("writer " + std::to_string(i)), false); });
    for (auto& t : threads)
        t.join();
    std::set<QString> distinct(written.begin(), written.end());
    EXPECT_EQ(distinct.size(), size_t(kWriters));
    for (int i = 0; i < kWriters; ++i)
        EXPECT_EQ(contentsOf(written[size_t(i)]), "writer " + std::to_string(i));
    EXPECT_EQ(allNames(dir.path()).size(), kWriters);
}

TEST(SafeFileWriter, TheFirstWriteIntoAFolderRemovesWhatAKilledWriterLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
    struct Case {
        const char* name;
        bool stale; // last written two minutes ago
        bool removed;
    };
    const Case cases[] = {
        {".dravik-a1B2c3.part", true, true},     // a killed writer's complete file
        {".dravik-Zz9yY8.part", false, false},   // a writer at work in another process
        {".dravik-a1B2c3d4.part", true, false},  // not a name the writer makes
        {"photo.part", true, false},
        {".dravik-a1B2c3.jpg", true, false},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        touch(path, "left over");
        if (c.stale) {
            ASSERT_TRUE(writtenAt(path, old));
        }
    }
    writeFileSafely(dir.filePath("out.jpg"), bytesOf("picture"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed);
    }
    EXPECT_EQ(contentsOf(dir.filePath("out.jpg")), "picture");

    // Once a folder is cleared, later writes into it in the same run do not list it again; an
    // explicit call still clears it (the program's start does that for its last folders).
    const QString later = dir.filePath(".dravik-q1W2e3.part");
    touch(later, "left over");
    ASSERT_TRUE(writtenAt(later, old));
    writeFileSafely(dir.filePath("out.jpg"), bytesOf("again"), true);
    EXPECT_TRUE(QFileInfo::exists(later));
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(later));
}
