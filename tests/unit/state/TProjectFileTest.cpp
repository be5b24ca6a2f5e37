#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "state/TProjectFile.h"

using dravik::state::ProjectFileError;
using dravik::state::TElementDocXML;
using dravik::state::TProjectFile;
using Reason = ProjectFileError::Reason;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// One block as the program stores it: count, UTF-16LE text, offset of the block.
QByteArray block(const QString& text, qint64 at = 0)
{
    QByteArray b(4, 0);
    qToLittleEndian<qint32>(qint32(text.size()), b.data());
    for (QChar c : text) {
        char u[2];
        qToLittleEndian<quint16>(c.unicode(), u);
        b.append(u, 2);
    }
    QByteArray t(8, 0);
    qToLittleEndian<qint64>(at, t.data());
    return b + t;
}

// Expects OpenFile to raise with the given reason and returns the message.
QString openError(TProjectFile& pf, Reason reason, bool readOnly = true, bool canCreate = false)
{
    try {
        pf.OpenFile(readOnly, canCreate);
    } catch (const ProjectFileError& e) {
        EXPECT_EQ(int(e.reason()), int(reason)) << e.what();
        return e.message();
    }
    ADD_FAILURE() << "OpenFile did not raise";
    return {};
}

class ProjectFile : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("ZelmarRAWParams.dat")) const { return dir_.filePath(name); }
    QStringList folderEntries() const
    {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(ProjectFile, StoresTheSmallPresetExampleByteForByte)
{
    TProjectFile pf;
    pf.SetFileName(path("x.dkpf"));
    ASSERT_TRUE(pf.OpenFile(false, true));
    TElementDocXML* root = pf.AddElementXML("Parameters");
    pf.WriteBoolean(root, "IsStandard", true);
    pf.FlushXML(false); // a new file: the block lands at offset 0
    pf.CloseFile();

    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Parameters><IsStandard>-1</IsStandard></Parameters>");
    ASSERT_EQ(text.size(), 91);
    const QByteArray bytes = readAll(path("x.dkpf"));
    EXPECT_EQ(bytes, block(text));
    EXPECT_EQ(bytes.size(), 4 + 182 + 8);
    EXPECT_EQ(bytes.left(4), QByteArray("\x5b\0\0\0", 4));
    EXPECT_EQ(bytes.right(8), QByteArray(8, 0));

    TProjectFile again;
    again.SetFileName(path("x.dkpf"));
    ASSERT_TRUE(again.OpenFile(true, false, 0, true));
    EXPECT_EQ(again.FileState(), dravik::state::pfsClosed); // AutoClose keeps the document only
    EXPECT_TRUE(again.ReadBoolean(nullptr, "isstandard", false));
    EXPECT_EQ(again.XML().AsString(), text);
}

TEST_F(ProjectFile, HeaderAndBlockErrors)
{
    TProjectFile pf;
    pf.SetFileName(path());
    EXPECT_FALSE(pf.OpenFile(false, false)); // missing and may not create: false, no file made
    EXPECT_TRUE(folderEntries().isEmpty());

    struct Case {
        QByteArray bytes;
        Reason reason;
        QString message; // checked when not empty
    };
    const Case cases[] = {
        {block("<xml>x</xml>"), Reason::InvalidHeader, "Invalid file header (<xml>x</xml>)"},
        {block(""), Reason::InvalidHeader, "Invalid file header ()"},
        {QByteArray("\xff\xff\xff\xff", 4) + block("").right(8), Reason::InvalidHeader, "Invalid file header ()"},
        {QByteArray(4, 0) + QByteArray("\x10\0\0\0\0\0\0\0", 8), Reason::ReadFailed, {}}, // trailer past the end
        {QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(8, 0), Reason::ReadFailed, {}}, // count past the end
        {QByteArray(9, '\xff'), Reason::ReadFailed, {}}, // negative offset
    };
    pf.AddElementXML("Kept");
    for (const Case& c : cases) {
        writeAll(path(), c.bytes);
        const QString message = openError(pf, c.reason);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(pf.FileState(), dravik::state::pfsClosed);
        EXPECT_EQ(pf.GetRoot()->Name(), QStringLiteral("Kept")); // a failed open leaves the document
    }

    // Eight bytes or fewer hold no block: an empty document.
    for (int size : {0, 1, 8}) {
        writeAll(path(), QByteArray(size, 'z'));
        pf.AddElementXML("Old");
        ASSERT_TRUE(pf.OpenFile(true, false));
        EXPECT_EQ(pf.GetRoot(), nullptr) << size;
        pf.CloseFile();
    }

    // A path below a regular file cannot be created; a folder is not a project file.
    TProjectFile bad;
    bad.SetFileName(path() + "/sub.dat");
    openError(bad, Reason::OpenFailed, false, true);
    bad.SetFileName(dir_.path());
    openError(bad, Reason::OpenFailed, true, false);
}

TEST_F(ProjectFile, TypedAccessorsAndLookupRules)
{
    TProjectFile pf;
    EXPECT_EQ(pf.WriteString(nullptr, "x", "y"), nullptr); // no root: nowhere to write
    EXPECT_EQ(pf.ReadString(nullptr, "x", "def"), QStringLiteral("def"));

    TElementDocXML* root = pf.AddElementXML("Parameters");
    pf.WriteString(root, "DisplayedName", "Портрет");
    pf.WriteInteger(root, "Gamma", -2147483647);
    pf.WriteDouble(nullptr, "Exposure", 0.5);
    pf.WriteBoolean(root, "HalfSize", false);
    pf.WriteString(root, "DisplayedName", "Second"); // found again, not duplicated
    EXPECT_EQ(root->Count(), 4);

    EXPECT_EQ(pf.ReadString(nullptr, "displayedname", ""), QStringLiteral("Second"));
    EXPECT_EQ(pf.GetElementXML("displayedname"), nullptr);
    EXPECT_NE(pf.GetElementXML("DisplayedName"), nullptr);
    EXPECT_EQ(pf.GetElementXML(""), nullptr);
    EXPECT_EQ(pf.ReadInteger(root, "GAMMA", 0), -2147483647);
    EXPECT_EQ(pf.ReadDouble(root, "exposure", 0), 0.5);
    EXPECT_TRUE(pf.TagExists(nullptr, "halfsize"));
    EXPECT_FALSE(pf.TagExists(nullptr, "Missing"));

    struct Case {
        QString text;
        bool boolean;
        qint64 integer;
        double real;
    };
    const Case cases[] = {
        {"-1", true, -1, -1},
        {"1", true, 1, 1},
        {"True", true, 7, 7},
        {"TRUE", true, 7, 7},
        {"0", false, 0, 0},
        {"false", false, 7, 7},
        {"yes", true, 7, 7}, // the default (true) comes back
        {"0,5", true, 7, 0.5},
        {"0.5", true, 7, 0.5},
    };
    for (const Case& c : cases) {
        pf.WriteString(root, "V", c.text);
        EXPECT_EQ(pf.ReadBoolean(root, "v", true), c.boolean) << c.text.toStdString();
        EXPECT_EQ(pf.ReadInteger(root, "v", 7), c.integer) << c.text.toStdString();
        EXPECT_EQ(pf.ReadDouble(root, "v", 7), c.real) << c.text.toStdString();
    }

    // Date-times are always appended; reading takes the first and drops the time of day.
    pf.WriteDateTime(root, "When", QDateTime(QDate(2017, 3, 5), QTime(9, 7, 3)));
    pf.WriteDateTime(root, "When", QDateTime(QDate(2018, 1, 1), QTime(0, 0)));
    EXPECT_EQ(root->ElementsByName("When").size(), 2);
    EXPECT_EQ(pf.ReadDateTime(root, "when", {}), QDateTime(QDate(2017, 3, 5), QTime(0, 0)));

    // A new root discards the whole previous document.
    pf.AddElementXML("Other");
    EXPECT_EQ(pf.GetRoot()->Count(), 0);
    EXPECT_EQ(pf.ReadString(nullptr, "DisplayedName", "gone"), QStringLiteral("gone"));
}

TEST_F(ProjectFile, RealsFollowTheUserLocaleOnDisk)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TProjectFile pf;
    pf.WriteDouble(pf.AddElementXML("P"), "Gamma", 0.25);
    EXPECT_TRUE(pf.XML().AsString().contains(QStringLiteral("<Gamma>0,25</Gamma>")));
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(pf.ReadDouble(nullptr, "Gamma", 0), 0.25);
    QLocale::setDefault(previous);
}

TEST_F(ProjectFile, FlushFollowsTheTrailerAndKeepsWhatLiesBefore)
{
    // A block that is not at offset 0, and an offset from the end: the reader follows the trailer.
    const QString text = "<?xml?><R><A>1</A></R>";
    writeAll(path(), QByteArray("prefix") + block(text, 6) + QByteArray("tail"));
    TProjectFile pf;
    pf.SetFileName(path());
    ASSERT_TRUE(pf.OpenFile(false, false, 4));
    EXPECT_EQ(pf.ReadInteger(nullptr, "A", 0), 1);

    // Without Rewrite the new block goes right behind the text just read, over the old trailer.
    pf.WriteInteger(nullptr, "A", 2);
    pf.FlushXML(false);
    const QByteArray first = QByteArray("prefix") + block(text, 6).chopped(8);
    const QString second = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><R><A>2</A></R>";
    EXPECT_EQ(readAll(path()), first + block(second, first.size()));

    // Rewrite puts a single block at offset 0.
    pf.FlushXML(true);
    EXPECT_EQ(readAll(path()), block(second));
    pf.CloseFile();
    pf.FlushXML(true); // closed: nothing happens
    EXPECT_EQ(readAll(path()), block(second));
    EXPECT_EQ(folderEntries(), QStringList {"ZelmarRAWParams.dat"}); // no temporary left behind
}

TEST_F(ProjectFile, ReadOnlyFilesAreNotWritten)
{
    writeAll(path(), block("<?xml?><R></R>"));
    TProjectFile pf;
    pf.SetFileName(path());
    ASSERT_TRUE(pf.OpenFile(true, false));
    EXPECT_FALSE(pf.TestWrite());
    EXPECT_THROW(pf.FlushXML(true), ProjectFileError);
    pf.CloseFile();
    EXPECT_FALSE(pf.TestWrite()); // nothing open

    // TestWrite on an empty new file makes a "Parameters" root and stores it.
    TProjectFile fresh;
    fresh.SetFileName(path("new.dat"));
    ASSERT_TRUE(fresh.OpenFile(false, true));
    EXPECT_TRUE(fresh.TestWrite());
    fresh.CloseFile();
    EXPECT_EQ(readAll(path("new.dat")),
        block("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Parameters></Parameters>"));
}

TEST_F(ProjectFile, AFailedWriteLeavesTheOldFileAndTheLock)
{
    TProjectFile pf;
    pf.SetFileName(path());
    ASSERT_TRUE(pf.OpenFile(false, true));
    TElementDocXML* dir = pf.AddElementXML("Parameters")->AddElement("CurrentDirectory");
    dir->AddElement("IMG_1.CR2")->SetText("x");
    pf.FlushXML(true);
    const QByteArray before = readAll(path());

    for (int i = 0; i < 20000; ++i)
        dir->AddElement(QStringLiteral("IMG_%1.CR2").arg(i));
    int64_t failedAt = -1;
    pf.SetWriteHookForTest([&](int64_t written) {
        if (written < 200000)
            return true;
        failedAt = written;
        return false; // the disk is full half way through
    });
    try {
        pf.FlushXML(true);
        ADD_FAILURE() << "the write did not fail";
    } catch (const ProjectFileError& e) {
        EXPECT_EQ(int(e.reason()), int(Reason::WriteFailed));
    }
    EXPECT_GE(failedAt, 200000);
    EXPECT_EQ(readAll(path()), before);
    EXPECT_EQ(folderEntries(), QStringList {"ZelmarRAWParams.dat"});
    EXPECT_FALSE(pf.TestWrite());

    // Still open and still held: once the disk has room again the same object writes.
    TProjectFile other;
    other.SetFileName(path());
    other.SetLockWaitMs(50);
    openError(other, Reason::Locked, false);
    pf.SetWriteHookForTest({});
    EXPECT_TRUE(pf.TestWrite());
    pf.CloseFile();
    ASSERT_TRUE(other.OpenFile(true, false));
    EXPECT_EQ(other.GetRoot()->Element(0)->Count(), 20001);
}

TEST_F(ProjectFile, OnlyItsOwnLeftoverTemporariesAreCleared)
{
    writeAll(path(), block("<?xml?><R></R>"));
    const QStringList others {".Other.dat.abc.tmp", ".ZelmarRAWParams.dat.abc.tmp.bak", ".ZelmarRAWParams.dat.x.y.tmp",
        "ZelmarRAWParams.dat.abc.tmp"};
    for (const QString& name : others + QStringList {".ZelmarRAWParams.dat.k3x9.tmp"})
        writeAll(path(name), "left over");
    TProjectFile pf;
    pf.SetFileName(path());
    ASSERT_TRUE(pf.OpenFile(true, false));
    EXPECT_EQ(folderEntries().size(), others.size() + 2); // reading clears nothing
    ASSERT_TRUE(pf.OpenFile(false, false));
    QStringList expected = others + QStringList {"ZelmarRAWParams.dat"};
    expected.sort();
    EXPECT_EQ(folderEntries(), expected);
}

TEST_F(ProjectFile, WritersWaitForEachOtherAndReadersForNobody)
{
    TProjectFile holder;
    holder.SetFileName(path());
    ASSERT_TRUE(holder.OpenFile(false, true));
    holder.AddElementXML("Parameters")->AddElement("First");
    holder.FlushXML(true); // the file is replaced by a new one; the lock must move with it
    holder.GetRoot()->AddElement("Unstored"); // in the holder's memory only

    // A reader gets the last stored version at once, however long the writer holds the file.
    {
        TProjectFile reader;
        reader.SetFileName(path());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(reader.OpenFile(true, false));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        ASSERT_NE(reader.GetRoot(), nullptr);
        EXPECT_EQ(reader.GetRoot()->Count(), 1);
    }

    // A second writer waits its whole allowance, then gives up with Locked.
    TProjectFile second;
    second.SetFileName(path());
    second.SetLockWaitMs(300);
    const auto start = std::chrono::steady_clock::now();
    const QString message = openError(second, Reason::Locked, false);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    EXPECT_TRUE(message.contains(path())) << message.toStdString();
    holder.FlushXML(true);
    holder.CloseFile();

    // A holder that lets go during the wait is waited for.
    ASSERT_TRUE(holder.OpenFile(false, false));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder.CloseFile();
    });
    second.SetLockWaitMs(TProjectFile::kLockWaitMs);
    EXPECT_TRUE(second.OpenFile(false, false));
    release.join();
    ASSERT_NE(second.GetRoot(), nullptr);
    EXPECT_EQ(second.GetRoot()->Count(), 2);
}

TEST_F(ProjectFile, AKeptDocumentStandsOnlyForTheVersionItWasReadFrom)
{
    auto store = [&](const QString& text) {
        TProjectFile writer;
        writer.SetFileName(path());
        ASSERT_TRUE(writer.OpenFile(false, true));
        writer.AddElementXML("R")->SetText(text);
        writer.FlushXML(true);
    };
    store("one");
    TProjectFile kept;
    kept.SetFileName(path());
    kept.SetKeepDocument(true);
    ASSERT_TRUE(kept.OpenFile(true, false, 0, true));
    EXPECT_EQ(kept.GetRoot()->Text(), "one");

    // Unchanged on disk: the document in memory is kept (a mark put on it shows that).
    kept.GetRoot()->SetName("Mark");
    ASSERT_TRUE(kept.OpenFile(true, false, 0, true));
    EXPECT_EQ(kept.GetRoot()->Name(), "Mark");
    kept.ForgetDocument();
    ASSERT_TRUE(kept.OpenFile(true, false, 0, true));
    EXPECT_EQ(kept.GetRoot()->Name(), "R");

    // Replaced by another writer with as many bytes: read again.
    store("two");
    ASSERT_TRUE(kept.OpenFile(false, false));
    EXPECT_EQ(kept.GetRoot()->Text(), "two");
    kept.GetRoot()->SetText("six");
    kept.FlushXML(true); // what it wrote itself is its document
    kept.GetRoot()->SetName("Mark");
    ASSERT_TRUE(kept.OpenFile(true, false, 0, true));
    EXPECT_EQ(kept.GetRoot()->Name(), "Mark");

    // A write that failed leaves the document standing for nothing.
    ASSERT_TRUE(kept.OpenFile(false, false));
    kept.GetRoot()->SetText("ten");
    kept.SetWriteHookForTest([](int64_t) { return false; });
    EXPECT_THROW(kept.FlushXML(true), ProjectFileError);
    kept.SetWriteHookForTest({});
    ASSERT_TRUE(kept.OpenFile(true, false, 0, true));
    EXPECT_EQ(kept.GetRoot()->Text(), "six");
}

#ifndef _WIN32
namespace {

// Runs body in a child process and gives its exit status.
template <typename F>
int inChild(F body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace

TEST_F(ProjectFile, AnotherProcessSeesTheLockAndAKilledWriterLosesNothing)
{
    TProjectFile pf;
    pf.SetFileName(path());
    ASSERT_TRUE(pf.OpenFile(false, true));
    pf.AddElementXML("Parameters")->AddElement("Kept");
    pf.FlushXML(true);
    const QByteArray before = readAll(path());

    const QString file = path();
    auto tryOpen = [file](bool readOnly) {
        return [file, readOnly] {
            TProjectFile other;
            other.SetFileName(file);
            other.SetLockWaitMs(100);
            try {
                return other.OpenFile(readOnly, false) ? 0 : 1;
            } catch (const ProjectFileError& e) {
                return e.reason() == Reason::Locked ? 2 : 3;
            }
        };
    };
    EXPECT_EQ(inChild(tryOpen(false)), 2);
    EXPECT_EQ(inChild(tryOpen(true)), 0); // readers are never locked out
    pf.FlushXML(true);
    EXPECT_EQ(inChild(tryOpen(false)), 2);
    pf.CloseFile();
    EXPECT_EQ(inChild(tryOpen(false)), 0);

    // A writer killed half way through its write: the old file is intact and free.
    const int killed = inChild([file] {
        TProjectFile writer;
        writer.SetFileName(file);
        writer.OpenFile(false, false);
        TElementDocXML* root = writer.GetRoot();
        for (int i = 0; i < 50000; ++i)
            root->AddElement(QStringLiteral("IMG_%1.CR2").arg(i));
        writer.SetWriteHookForTest([](int64_t written) {
            if (written > 300000)
                _exit(42);
            return true;
        });
        writer.FlushXML(true);
        return 0;
    });
    EXPECT_EQ(killed, 42);
    EXPECT_EQ(readAll(path()), before);
    EXPECT_EQ(inChild(tryOpen(true)), 0);

    // The dead writer's temporary file is cleared away by the next one to open the file for writing.
    EXPECT_EQ(folderEntries().size(), 2);
    ASSERT_TRUE(pf.OpenFile(false, false));
    EXPECT_EQ(folderEntries(), QStringList {"ZelmarRAWParams.dat"});
}
#endif
