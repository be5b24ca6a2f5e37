/*
 * Loads the program's font files into the process's font database, skipping files whose face the
 * system already has, and unloads them again by id. Face names come from a fixed table of file
 * names. Any other file maps to "none", so it is loaded unless "none" is among the installed
 * faces.
 */
#include "FontUtils.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace dravik::app {

namespace {

struct KnownFont {
    const char* file;
    const char* face;
};

// Two files can share one face: both Roboto files map to "Roboto", so an installed Roboto skips
// both of them.
constexpr KnownFont kKnownFonts[] = {
    {"Oswald-Medium.ttf", "Oswald Medium"},
    {"Oswald-Regular.ttf", "Oswald"},
    {"Roboto-Regular.ttf", "Roboto"},
    {"Roboto-Italic.ttf", "Roboto"},
    {"PF DinDisplay Pro.ttf", "PF DinDisplay Pro"},
};

} // namespace

QString FontFaceNameForFile(const QString& FileName)
{
    for (const KnownFont& f : kKnownFonts) {
        if (FileName == QLatin1String(f.file))
            return QString::fromLatin1(f.face);
    }
    return QStringLiteral("none");
}

QList<int> LoadPrivateFonts(const QString& Folder, const QStringList& InstalledFaces)
{
    QList<int> ids;
    const QDir dir(Folder);
    const QStringList files
        = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (InstalledFaces.contains(FontFaceNameForFile(file), Qt::CaseInsensitive))
            continue;
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // A negative id means the file could not be added, so it is left out of the returned list.
        if (id >= 0)
            ids.append(id);
    }
    return ids;
}

void UnloadPrivateFonts(QList<int>& Ids)
{
    for (int id : Ids) {
        for (int i = 0; i < 10 && QFontDatabase::removeApplicationFont(id); ++i) {
        }
    }
    Ids.clear();
}

QFont MainWindowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("PF DinDisplay Pro"), QStringLiteral("Roboto"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    return font;
}

} // namespace dravik::app
