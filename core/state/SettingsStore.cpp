/*
 * Reads and writes named values in the program's settings store and works out the application-data
 * and installation-data folders. Every operation opens the store anew: an INI file when tests have
 * set one, otherwise the organisation/application store. Readers treat a store with an error
 * status as absent and return their defaults. The folders are computed once under a mutex in a
 * shared LocationState, which SetLocationsForTest can overwrite. DataFilePath joins them with the
 * kind's subfolder and can first copy the shipped files through a temporary file.
 */
#include "state/SettingsStore.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QtEndian>

#include "state/UserDataBaseDir.h"

namespace dravik::state {

namespace {

const QString kOrganisation = QStringLiteral("Zelmar Software");
const QString kApplication = QStringLiteral("Dravik");
// Day 0 of the stored date-time count; 1 January 1900 is day 2.
const QDate kDayZero(1899, 12, 30);

// Turns native separators into '/' and ensures one trailing '/', so names can be appended
// directly; an empty path becomes "/".
QString withSlash(QString path)
{
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString realAppDataDir()
{
    const QString base = UserDataBaseDir();
    return withSlash(base) + kOrganisation + u'/' + kApplication + u'/';
}

QString realInstallDataDir()
{
    QString exeDir;
    if (QCoreApplication::instance()) {
        exeDir = QCoreApplication::applicationDirPath();
    } else {
        // No application object (a tool or test): Linux still tells where the executable is.
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        // The symlink target of /proc/self/exe is the executable's path; where that link is
        // absent, the working directory is used instead.
        exeDir = self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath() : QDir::currentPath();
    }
    return withSlash(exeDir) + QStringLiteral("Data/");
}

struct LocationState {
    QMutex mutex;
    bool computed = false;
    SettingsStore::Locations current;
};

LocationState& locationState()
{
    static LocationState state;
    return state;
}

// Computes both folders on the first call and returns a copy afterwards; settingsFile stays empty
// unless SetLocationsForTest set it.
SettingsStore::Locations locations()
{
    LocationState& s = locationState();
    QMutexLocker lock(&s.mutex);
    if (!s.computed) {
        s.current.appDataDir = realAppDataDir();
        s.current.installDataDir = realInstallDataDir();
        s.computed = true;
    }
    return s.current;
}

// The settings key, opened anew for one operation.
std::unique_ptr<QSettings> openKey()
{
    const QString file = locations().settingsFile;
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(kOrganisation, kApplication);
}

// The key for reading, or null when it cannot be opened (unreadable or malformed store).
std::unique_ptr<QSettings> openKeyForReading()
{
    auto key = openKey();
    // A status other than NoError right after opening (an access or format error) makes every
    // reader fall back to its default.
    return key->status() == QSettings::NoError ? std::move(key) : nullptr;
}

bool writeValue(const QString& name, const QVariant& value)
{
    auto key = openKey();
    if (key->status() != QSettings::NoError)
        return false;
    key->setValue(name, value);
    // sync() writes at once, so the status checked after it reports a failed write instead of
    // hiding it.
    key->sync();
    return key->status() == QSettings::NoError;
}

// Copies src over dst through a temporary file, so dst is never left half-written: the copy takes
// dst's name only once every byte was read, written and flushed (a full disk fails at the flush
// of QSaveFile's buffer, and commit() alone would then put an empty file in dst's place).
bool copyReplacing(const QString& src, const QString& dst)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A read error or a short write cancels the save file, which leaves dst untouched.
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        copied += n;
    }
    // Compares the bytes read with src's size and with what the save file holds, so a source that
    // changed size during the copy is not committed.
    if (!out.flush() || out.error() != QFileDevice::NoError || copied != in.size() || out.size() != copied) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

void copyShippedData(DataKind kind)
{
    const SettingsStore::Locations where = locations();
    const QString folder = SettingsStore::DataKindFolder(kind);
    const QString target = where.appDataDir + folder;
    QDir().mkpath(target);
    const QDir shipped(where.installDataDir + folder);
    const QFileInfoList files = shipped.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : files)
        copyReplacing(f.absoluteFilePath(), target + f.fileName());
}

} // namespace

void SettingsStore::SetLocationsForTest(const Locations& where)
{
    LocationState& s = locationState();
    QMutexLocker lock(&s.mutex);
    s.current.settingsFile = where.settingsFile;
    s.current.appDataDir = where.appDataDir.isEmpty() ? realAppDataDir() : withSlash(where.appDataDir);
    s.current.installDataDir
        = where.installDataDir.isEmpty() ? realInstallDataDir() : withSlash(where.installDataDir);
    s.computed = true;
}

SettingsStore::Locations SettingsStore::CurrentLocations()
{
    return locations();
}

QString SettingsStore::RegReadString(const QString& Name)
{
    auto key = openKeyForReading();
    return key ? key->value(Name).toString() : QString();
}

bool SettingsStore::RegWriteString(const QString& Name, const QString& Value)
{
    return writeValue(Name, Value);
}

qint32 SettingsStore::RegReadInteger(const QString& Name, qint32 Default)
{
    auto key = openKeyForReading();
    if (!key)
        return Default;
    bool ok = false;
    const int v = key->value(Name).toInt(&ok);
    return ok ? v : Default;
}

bool SettingsStore::RegWriteInteger(const QString& Name, qint32 Value)
{
    return writeValue(Name, int(Value));
}

bool SettingsStore::RegReadBool(const QString& Name, bool Default)
{
    // A stored value that is not an integer yields the default's 0 or 1, so it reads back as
    // Default.
    return RegReadInteger(Name, Default ? 1 : 0) != 0;
}

bool SettingsStore::RegWriteBool(const QString& Name, bool Value)
{
    return RegWriteInteger(Name, Value ? 1 : 0);
}

QDateTime SettingsStore::RegReadDateTime(const QString& Name, const QDateTime& Default)
{
    auto key = openKeyForReading();
    if (!key)
        return Default;
    const QByteArray raw = key->value(Name).toByteArray();
    if (raw.size() != 8)
        return Default;
    // The 8 bytes are a little-endian IEEE double, and memcpy moves the bits into a double without
    // an aliasing cast; for example, 2.5 is 1 January 1900 at noon.
    const quint64 bits = qFromLittleEndian<quint64>(raw.constData());
    double days;
    std::memcpy(&days, &bits, sizeof days);
    const QDateTime v = FromDayCount(days);
    // A non-finite or out-of-range count gives an invalid date-time, which reads as Default.
    return v.isValid() ? v : Default;
}

bool SettingsStore::RegWriteDateTime(const QString& Name, const QDateTime& Value)
{
    const double days = ToDayCount(Value);
    quint64 bits;
    std::memcpy(&bits, &days, sizeof bits);
    QByteArray raw(8, Qt::Uninitialized);
    qToLittleEndian(bits, raw.data());
    return writeValue(Name, raw);
}

bool SettingsStore::RegValueExists(const QString& Name)
{
    auto key = openKeyForReading();
    return key && key->contains(Name);
}

bool SettingsStore::KeyReadable()
{
    return openKeyForReading() != nullptr;
}

bool SettingsStore::RegDeleteValue(const QString& Name)
{
    auto key = openKey();
    if (key->status() != QSettings::NoError)
        return false;
    key->remove(Name);
    key->sync();
    return key->status() == QSettings::NoError;
}

double SettingsStore::ToDayCount(const QDateTime& Value)
{
    const QDateTime local = Value.toLocalTime();
    // Converts to local time first, so the count holds the wall-clock date and time; for example,
    // 31 December 1899 at 18:00 local is 1 + 64800000/86400000 = 1.75.
    return double(kDayZero.daysTo(local.date())) + double(local.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime SettingsStore::FromDayCount(double Days)
{
    // Dates from 1 January 100 to 31 December 9999, as the stored format allows.
    if (!std::isfinite(Days) || Days < -657434.0 || Days >= 2958466.0)
        return {};
    // floor keeps negative counts right: -0.25 floors to -1 with fraction 0.75, which is 29
    // December 1899 at 18:00.
    const double whole = std::floor(Days);
    // The fraction is rounded to the millisecond, and a full day is carried into the date: Days =
    // 2.9999999999 gives ms 86400000, so day becomes 3 at 00:00:00.000.
    qint64 ms = std::llround((Days - whole) * 86400000.0);
    qint64 day = qint64(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    return QDateTime(kDayZero.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString SettingsStore::AppDataDir()
{
    return locations().appDataDir;
}

QString SettingsStore::InstallDataDir()
{
    return locations().installDataDir;
}

QString SettingsStore::DataKindFolder(DataKind Kind)
{
    switch (Kind) {
    case DataKind::Images:
        return QStringLiteral("Images/");
    case DataKind::Presets:
        return QStringLiteral("Presets/");
    case DataKind::SavePresets:
        return QStringLiteral("SavePresets/");
    }
    return {};
}

QString SettingsStore::DataFilePath(const QString& FileName, DataKind Kind, bool Ensure)
{
    const QString path = AppDataDir() + DataKindFolder(Kind) + FileName;
    // Copies when FileName is empty or the path is not a regular file, so a directory of that name
    // also counts as missing.
    if (Ensure && (FileName.isEmpty() || !QFileInfo(path).isFile()))
        copyShippedData(Kind);
    return path;
}

} // namespace dravik::state
