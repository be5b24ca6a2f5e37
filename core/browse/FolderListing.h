#pragma once

#include <QString>
#include <QStringList>

namespace dravik::browse {

// Path with "/" separators and a trailing "/"; an empty path stays empty.
QString WithTrailingSlash(const QString& Path);

// True for a file-system root ("/", or a drive root such as "D:/" on Windows): no parent cell.
bool IsFolderRoot(const QString& Path);

// The parent of Folder with a trailing "/", or an empty string for a root or an empty path.
QString ParentFolder(const QString& Folder);

// Lists Path's entries whose names end in a RAW extension, hidden ones included, without reading
// any file: directories go to Folders, anything else to Files (either may be null). Files stops
// growing at MaxFiles names (-1: no limit). Both lists come back in NaturalCompare order, names
// only. False when Path is not an existing directory.
bool ListFolder(const QString& Path, QStringList* Folders, QStringList* Files, int MaxFiles);

// The visible (not hidden) sub-folders of Path in NaturalCompare order: names into Names and full
// paths, without a trailing "/", into Paths. Links to folders count; nothing is followed further.
void ListSubfolders(const QString& Path, QStringList& Names, QStringList& Paths);

// Sorts names in place with NaturalCompare.
void SortNatural(QStringList& Names);

} // namespace dravik::browse
