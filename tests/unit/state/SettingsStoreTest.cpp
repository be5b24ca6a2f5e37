#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#ifdef __linux__
#include <sys/mount.h>
#endif

#include <QDir>
#include <QFile>
#include <QSettings>

#include "SettingsSandbox.h"
#include "state/SettingsStore.h"

using dravik::state::DataKind;
using dravik::state::SettingsStore;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own settings file and data folders; the previous ones come back after.
class Settings : public ::testing::Test {
protected:
    QString iniFile() const { return sandbox_.settingsFile(); }
    QString shipped(const QString& rel) const { return sandbox_.installDataDir() + rel; }
    QString user(const QString& rel) const { return sandbox_.appDataDir() + rel; }
    QString scratch(const QString& rel) const { return sandbox_.root() + u'/' + rel; }
    dravik::test::SettingsSandbox sandbox_;
};

} // namespace

TEST_F(Settings, ValuesRoundTripWithTheirStoredTypes)
{
    EXPECT_EQ(SettingsStore::RegReadString("LastPath"), QString());
    EXPECT_EQ(SettingsStore::RegReadInteger("MF_PosX", 17), 17);
    EXPECT_FALSE(SettingsStore::RegValueExists("LastPath"));

    EXPECT_TRUE(SettingsStore::RegWriteString("LastPath", "/фото/2017"));
    EXPECT_TRUE(SettingsStore::RegWriteInteger("MF_PosX", -8));
    EXPECT_TRUE(SettingsStore::RegWriteBool("NotFirstRun", true));
    EXPECT_TRUE(SettingsStore::RegWriteBool("CheckUpdates_Off", false));
    const QDateTime when(QDate(2017, 3, 5), QTime(9, 7, 3, 250));
    EXPECT_TRUE(SettingsStore::RegWriteDateTime("CheckUpdates", when));

    EXPECT_EQ(SettingsStore::RegReadString("LastPath"), QStringLiteral("/фото/2017"));
    EXPECT_EQ(SettingsStore::RegReadInteger("MF_PosX", 0), -8);
    EXPECT_TRUE(SettingsStore::RegReadBool("NotFirstRun", false));
    EXPECT_FALSE(SettingsStore::RegReadBool("CheckUpdates_Off", true));
    EXPECT_EQ(SettingsStore::RegReadDateTime("CheckUpdates", {}), when);
    EXPECT_EQ(SettingsStore::RegReadInteger("LastPath", 5), 5); // not an integer: the default

    // Booleans are the integers 0 and 1; the date is the 8-byte day count.
    QSettings raw(iniFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("NotFirstRun").toString(), QStringLiteral("1"));
    EXPECT_EQ(raw.value("CheckUpdates_Off").toString(), QStringLiteral("0"));
    const QByteArray date = raw.value("CheckUpdates").toByteArray();
    ASSERT_EQ(date.size(), 8);
    double days;
    std::memcpy(&days, date.constData(), 8);
    EXPECT_NEAR(days, 42799.0 + (9 * 3600 + 7 * 60 + 3.25) / 86400.0, 1e-9); // 5.3.2017 is day 42799

    EXPECT_TRUE(SettingsStore::RegDeleteValue("LastPath"));
    EXPECT_FALSE(SettingsStore::RegValueExists("LastPath"));
}

TEST_F(Settings, AKeyThatCannotBeWrittenGivesFalseAndDefaults)
{
    writeFile(scratch("blocker"), "a file, not a folder");
    SettingsStore::SetLocationsForTest({scratch("blocker/settings.ini"), scratch("user"), {}});
    EXPECT_FALSE(SettingsStore::RegWriteString("LastPath", "x"));
    EXPECT_FALSE(SettingsStore::RegWriteInteger("MF_PosX", 1));
    EXPECT_EQ(SettingsStore::RegReadString("LastPath"), QString());
    EXPECT_EQ(SettingsStore::RegReadInteger("MF_PosX", 3), 3);
}

TEST_F(Settings, DataFilePathCopiesShippedDataOnlyWhenAsked)
{
    writeFile(shipped("Presets/_Default.dkpf"), "default");
    writeFile(shipped("Presets/Portrait.dkpf"), "portrait");
    writeFile(shipped("SavePresets/Web.dkpf"), "web");
    writeFile(shipped("SavePresets/Print.dkpf"), "print");
    writeFile(shipped("Images/folder.png"), "png");

    EXPECT_EQ(SettingsStore::DataFilePath("x.dkpf", DataKind::Presets, false), user("Presets/x.dkpf"));
    EXPECT_FALSE(QFileInfo::exists(user("Presets"))); // no Ensure: nothing copied
    EXPECT_EQ(SettingsStore::DataFilePath("", DataKind::SavePresets, false), user("SavePresets/"));

    // Start-up: the marker preset with Ensure, then the save-presets folder itself with Ensure.
    auto start = [] {
        SettingsStore::DataFilePath("_Default.dkpf", DataKind::Presets, true);
        SettingsStore::DataFilePath("", DataKind::SavePresets, true);
    };
    start();
    EXPECT_EQ(readFile(user("Presets/Portrait.dkpf")), QByteArray("portrait"));
    EXPECT_EQ(readFile(user("SavePresets/Web.dkpf")), QByteArray("web"));

    // A deleted shipped save preset comes back at the next start; a user's own preset stays.
    QFile::remove(user("SavePresets/Web.dkpf"));
    writeFile(user("SavePresets/1500000000123.dkpf"), "mine");
    // A deleted shipped editor preset does not, while the marker is there...
    QFile::remove(user("Presets/Portrait.dkpf"));
    start();
    EXPECT_TRUE(QFileInfo::exists(user("SavePresets/Web.dkpf")));
    EXPECT_EQ(readFile(user("SavePresets/1500000000123.dkpf")), QByteArray("mine"));
    EXPECT_FALSE(QFileInfo::exists(user("Presets/Portrait.dkpf")));
    // ...but it does once the marker is gone too; shipped files replace same-named ones.
    QFile::remove(user("Presets/_Default.dkpf"));
    writeFile(user("SavePresets/Print.dkpf"), "edited by hand");
    start();
    EXPECT_EQ(readFile(user("Presets/Portrait.dkpf")), QByteArray("portrait"));
    EXPECT_EQ(readFile(user("SavePresets/Print.dkpf")), QByteArray("print"));

    // Pictures are asked for one by one: one missing copies the images folder.
    EXPECT_EQ(SettingsStore::DataFilePath("folder.png", DataKind::Images, true), user("Images/folder.png"));
    EXPECT_EQ(readFile(user("Images/folder.png")), QByteArray("png"));
    // A name the installation does not ship stays missing, without complaint.
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::DataFilePath("crop.png", DataKind::Images, true)));
    EXPECT_EQ(QDir(user("Images")).entryList(QDir::Files | QDir::Hidden), QStringList {"folder.png"});
}

#ifdef __linux__
// A shipped save preset copied over its user copy on a disk that is full: the copy fails at
// the flush of its buffer and the user copy is kept whole, not replaced by an empty file.
TEST_F(Settings, AFullDiskKeepsTheCopiesOfShippedPresets)
{
    const QString mountPoint = scratch("small-disk");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount {QFile::encodeName(mountPoint)};

    const QString userData = mountPoint + u'/';
    SettingsStore::Locations where = SettingsStore::CurrentLocations();
    where.appDataDir = userData;
    SettingsStore::SetLocationsForTest(where);
    // A preset that fits in the file's write buffer fails only at the flush; a larger one already
    // while it is written.
    for (const int size : {1000, 40000}) {
        SCOPED_TRACE(size);
        const QByteArray shippedBytes(size, 'n');
        writeFile(shipped("SavePresets/Web.dkpf"), shippedBytes);
        writeFile(userData + "SavePresets/Web.dkpf", "the user's copy");
        {
            QFile filler(userData + "filler");
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }

        SettingsStore::DataFilePath("", DataKind::SavePresets, true);
        EXPECT_EQ(readFile(userData + "SavePresets/Web.dkpf"), QByteArray("the user's copy"));
        EXPECT_EQ(QDir(userData + "SavePresets").entryList(QDir::Files | QDir::Hidden), QStringList {"Web.dkpf"})
            << "no temporary file left behind";

        // With room again, the shipped preset replaces the copy.
        QFile::remove(userData + "filler");
        SettingsStore::DataFilePath("", DataKind::SavePresets, true);
        EXPECT_EQ(readFile(userData + "SavePresets/Web.dkpf"), shippedBytes);
    }
}
#endif

#ifndef _WIN32
TEST_F(Settings, RealLocationsFollowXdgAndTheExecutable)
{
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", scratch("xdg").toUtf8());
    SettingsStore::SetLocationsForTest({iniFile(), {}, {}});
    EXPECT_EQ(SettingsStore::AppDataDir(), scratch("xdg") + "/Zelmar Software/Dravik/");
    qputenv("XDG_DATA_HOME", "relative/path");
    SettingsStore::SetLocationsForTest({iniFile(), {}, {}});
    EXPECT_EQ(SettingsStore::AppDataDir(), QDir::homePath() + "/.local/share/Zelmar Software/Dravik/");
    if (had)
        qputenv("XDG_DATA_HOME", previous);
    else
        qunsetenv("XDG_DATA_HOME");

    // The build copies data/ to bin/Data beside the executables, this test binary included.
    const QString install = SettingsStore::InstallDataDir();
    EXPECT_TRUE(install.endsWith("/bin/Data/")) << install.toStdString();
    EXPECT_TRUE(QFileInfo(install).isDir()) << install.toStdString();
}
#endif

// A test's next sandbox is often made before its last one goes (a member assigned anew in each
// test's set-up): the settings then stay in the newest sandbox alive, never in one already gone
// or in the real user's.
TEST(SettingsSandbox, OverlappingSandboxesLeaveTheNewestInForce)
{
    const QString before = SettingsStore::CurrentLocations().settingsFile;
    auto first = std::make_unique<dravik::test::SettingsSandbox>();
    auto second = std::make_unique<dravik::test::SettingsSandbox>();
    const QString secondFile = second->settingsFile();
    first = std::make_unique<dravik::test::SettingsSandbox>(); // the old first goes after the new is made
    const QString thirdFile = first->settingsFile();
    EXPECT_EQ(SettingsStore::CurrentLocations().settingsFile.toStdString(), thirdFile.toStdString());
    first.reset();
    EXPECT_EQ(SettingsStore::CurrentLocations().settingsFile.toStdString(), secondFile.toStdString());
    second.reset();
    EXPECT_EQ(SettingsStore::CurrentLocations().settingsFile.toStdString(), before.toStdString());
}
