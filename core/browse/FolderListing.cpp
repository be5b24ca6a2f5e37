/*
 * Path helpers and folder listings for the browser, working on "/"-separated paths. ListFolder
 * keeps only entries whose names pass IsRawFile, and ListSubfolders keeps only directories; both
 * sort names through SortNatural. ListSubfolders builds full paths with WithTrailingSlash.
 */
#include "browse/FolderListing.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "browse/RawExtensions.h"
#include "state/NaturalCompare.h"

namespace dravik::browse {

QString WithTrailingSlash(const QString& Path)
{
    if (Path.isEmpty())
        return Path;
    QString p = QDir::fromNativeSeparators(Path);
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

bool IsFolderRoot(const QString& Path)
{
    if (Path.isEmpty())
        return false;
    const QString p = QDir::fromNativeSeparators(Path);
    if (p == QLatin1String("/"))
        return true;
    // "D:" or "D:/"
    return (p.size() == 2 || (p.size() == 3 && p[2] == u'/')) && p[0].isLetter() && p[1] == u':';
}

QString ParentFolder(const QString& Folder)
{
    QString p = QDir::fromNativeSeparators(Folder);
    if (p.isEmpty() || IsFolderRoot(p))
        return {};
    // Trailing slashes go, but a lone "/" is kept: "/a/b/" becomes "/a/b", the last slash is at
    // index 2, and the result is "/a/".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    // A bare name such as "photos" has no parent.
    if (slash < 0)
        return {};
    return p.left(slash + 1);
}

void SortNatural(QStringList& Names)
{
    // The stable sort keeps names that NaturalCompare treats as equal in the order the iterator
    // returned them.
    if (Names.size() > 1)
        std::stable_sort(Names.begin(), Names.end(),
                         [](const QString& a, const QString& b) { return state::NaturalCompare(a, b) < 0; });
}

bool ListFolder(const QString& Path, QStringList* Folders, QStringList* Files, int MaxFiles)
{
    const QFileInfo dirInfo(Path);
    if (Path.isEmpty() || !dirInfo.isDir())
        return false;
    // Names are tested first, so entries without a RAW extension are never looked at further.
    QDirIterator it(Path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // Directories are filtered by the same RAW-extension test as files.
        if (!IsRawFile(name))
            continue;
        if (it.fileInfo().isDir()) {
            if (Folders)
                Folders->append(name);
        } else if (Files) {
            // Once Files is full, the loop ends when no folders are wanted; otherwise it keeps
            // scanning so that folders are still collected.
            if (MaxFiles >= 0 && Files->size() >= MaxFiles) {
                if (!Folders)
                    break;
                continue;
            }
            Files->append(name);
        }
    }
    if (Folders)
        SortNatural(*Folders);
    if (Files)
        SortNatural(*Files);
    return true;
}

void ListSubfolders(const QString& Path, QStringList& Names, QStringList& Paths)
{
    QDir dir(Path);
    if (Path.isEmpty() || !dir.exists())
        return;
    // Without QDir::Hidden in the filter, hidden directories are left out.
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    SortNatural(names);
    const QString base = WithTrailingSlash(Path);
    for (const QString& name : names) {
        Names.append(name);
        // Base ends in "/", so each path is base plus name with no trailing slash.
        Paths.append(base + name);
    }
}

} // namespace dravik::browse
