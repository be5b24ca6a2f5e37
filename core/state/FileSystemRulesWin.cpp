/*
 * Answers the file-system questions for Windows: drive-letter paths are full, names always ignore
 * case, hiding sets the file attribute, and entry problems are judged through QFileInfo.
 */
#include "state/FileSystemRules.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDir>
#include <QFileInfo>

namespace dravik::state {

bool IsFullPathName(const QString& FileName)
{
    // Only the third character is checked, so "C:\a" and "C:/a" are full and "abc" is not.
    return FileName.size() >= 3 && (FileName[2] == u'\\' || FileName[2] == u'/');
}

bool FileNamesIgnoreCase() { return true; }

void MarkHidden(const QString& Path)
{
    // The path is converted to backslashes first, as the Win32 call expects.
    SetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(Path).utf16()), FILE_ATTRIBUTE_HIDDEN);
}

QString EntryProblemText(const QString& Path)
{
    const QFileInfo info(Path);
    if (info.isFile() || info.isDir())
        return {};
    // Not a file or a folder, yet the link itself exists: its target does not.
    if (info.isSymLink())
        return QStringLiteral("ссылка указывает на несуществующий файл");
    return info.exists() ? QStringLiteral("не обычный файл: канал, устройство или сокет") : QString();
}

} // namespace dravik::state
