#pragma once

#include <QDateTime>
#include <QString>

namespace dravik::state {

// Value names of the settings key used by the window placement; other parts keep their own names
// next to their code and store them through the same SettingsStore operations.
namespace settings {
inline const QString kMF_State = QStringLiteral("MF_State");
inline const QString kMF_SizeW = QStringLiteral("MF_SizeW");
inline const QString kMF_SizeH = QStringLiteral("MF_SizeH");
inline const QString kMF_PosX = QStringLiteral("MF_PosX");
inline const QString kMF_PosY = QStringLiteral("MF_PosY");
inline const QString kMF_ShellPanelW = QStringLiteral("MF_ShellPanelW");
inline const QString kMF_ThumbSize = QStringLiteral("MF_ThumbSize");
inline const QString kLastPath = QStringLiteral("LastPath");
inline const QString kBatchOutputDir = QStringLiteral("BatchOutputDir");
} // namespace settings

// The three kinds of data kept in the application-data directory, each in its own subfolder.
enum class DataKind { Images, Presets, SavePresets };

// The program's settings key and data locations.
//
// The key is QSettings("Zelmar Software", "Dravik"): HKEY_CURRENT_USER\Software\Zelmar Software\Dravik
// on Windows, the platform's per-user settings file elsewhere. Every operation opens it anew and
// closes it before returning. Booleans are stored as the integers 0 and 1, date-times as 8 bytes
// holding the day count since 30 December 1899 with the time as fraction (little-endian double).
//
// The application-data directory is %APPDATA%/Zelmar Software/Dravik/ on Windows and
// $XDG_DATA_HOME (default ~/.local/share)/Zelmar Software/Dravik/ elsewhere; the installation data
// folder is Data/ beside the executable. Both are worked out once and end with "/".
class SettingsStore {
public:
    // The value's text; empty when the key cannot be opened or the value is missing.
    static QString RegReadString(const QString& Name);
    // False when the key cannot be opened, created or written.
    static bool RegWriteString(const QString& Name, const QString& Value);
    // The value, or Default when it is missing, not an integer or the key cannot be opened.
    static qint32 RegReadInteger(const QString& Name, qint32 Default);
    static bool RegWriteInteger(const QString& Name, qint32 Value);
    // Stored as the integer 0 or 1; any non-zero integer reads as true.
    static bool RegReadBool(const QString& Name, bool Default);
    static bool RegWriteBool(const QString& Name, bool Value);
    // Stored as 8 bytes (see above); local time, millisecond precision.
    static QDateTime RegReadDateTime(const QString& Name, const QDateTime& Default);
    static bool RegWriteDateTime(const QString& Name, const QDateTime& Value);
    static bool RegValueExists(const QString& Name);
    // Whether the key can be opened for reading (a missing key counts as readable and empty).
    static bool KeyReadable();
    static bool RegDeleteValue(const QString& Name);

    static QString AppDataDir();
    static QString InstallDataDir();
    // AppDataDir() + the kind's subfolder + FileName. With Ensure, when no file exists there (an
    // empty FileName names the folder, which never counts), the kind's shipped files are first
    // copied from the installation data folder, replacing files of the same names. Copy errors are
    // not reported: a file still missing afterwards is its user's business.
    static QString DataFilePath(const QString& FileName, DataKind Kind, bool Ensure);
    static QString DataKindFolder(DataKind Kind);

    // Tests point the key at an INI file and both folders at scratch places, so they never touch
    // the real user's settings or data. Empty strings restore the real locations.
    struct Locations {
        QString settingsFile;
        QString appDataDir;
        QString installDataDir;
    };
    static void SetLocationsForTest(const Locations& locations);
    // The locations in force (settingsFile empty: the real key).
    static Locations CurrentLocations();

    // Days since 30 December 1899 with the time of day as fraction, and back (local time).
    static double ToDayCount(const QDateTime& Value);
    static QDateTime FromDayCount(double Days);
};

} // namespace dravik::state
