/*
 * Builds the place list for the combo above the folder tree, in a fixed order: home, the standard
 * user folders, the mounted volumes that are not system mounts, then the root. A local add lambda
 * normalises each path and skips anything that is not a directory. It also drops repeats, so the
 * first name given to a path wins.
 */
#include "browse/ShellPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include "browse/FolderListing.h"

namespace dravik::app {

namespace {

// System mounts a photographer never browses.
bool isSystemMount(const QString& root)
{
    static const char* const prefixes[] = {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var", "/tmp", "/etc", "/usr"};
    // Removable media under /run/media/ is let through before the /run prefix could reject it.
    if (root.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char* p : prefixes) {
        const QString prefix = QString::fromLatin1(p);
        // Matching the whole prefix, or the prefix followed by '/', keeps a mount like "/variety"
        // from matching "/var".
        if (root == prefix || root.startsWith(prefix + u'/'))
            return true;
    }
    return false;
}

} // namespace

QList<TShellPlace> ShellPlaces()
{
    QList<TShellPlace> places;
    auto add = [&](const QString& name, const QString& path) {
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return;
        // Cleaning and adding the slash makes "/home/u" and "/home/u/" both "/home/u/", so the
        // repeat check compares like with like.
        const QString p = browse::WithTrailingSlash(QDir::cleanPath(path));
        for (const TShellPlace& known : places) {
            if (known.Path == p)
                return;
        }
        places.append({name, p});
    };
    const QString home = QDir::homePath();
    add(QStringLiteral("Домашняя папка"), home);
    const struct {
        QStandardPaths::StandardLocation location;
        const char* name;
    } user[] = {
        {QStandardPaths::DesktopLocation, "Рабочий стол"}, {QStandardPaths::DocumentsLocation, "Документы"},
        {QStandardPaths::PicturesLocation, "Изображения"}, {QStandardPaths::DownloadLocation, "Загрузки"},
        {QStandardPaths::MoviesLocation, "Видео"},         {QStandardPaths::MusicLocation, "Музыка"},
    };
    for (const auto& u : user) {
        const QString path = QStandardPaths::writableLocation(u.location);
        // A user folder that resolves to home itself is skipped, so home is not listed again under
        // another name.
        if (QDir::cleanPath(path) != QDir::cleanPath(home))
            add(QString::fromUtf8(u.name), path);
    }
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // "/" is left out here because it is added last under its own name.
        if (!volume.isValid() || !volume.isReady() || root == QLatin1String("/") || isSystemMount(root))
            continue;
        // A volume without a label is named after the last part of its mount point.
        const QString name = volume.displayName().isEmpty() ? QFileInfo(root).fileName() : volume.displayName();
        add(name, root);
    }
    add(QStringLiteral("Файловая система"), QDir::rootPath());
    return places;
}

} // namespace dravik::app
