#pragma once

#include <QDir>
#include <QString>

// How the platform's file system names and marks files; each platform has its own file
// (FileSystemRulesPosix.cpp, FileSystemRulesWin.cpp).

namespace dravik::state {

// True for a full path ("C:\..." or "C:/..." on Windows, "/..." elsewhere), false for a bare name.
bool IsFullPathName(const QString& FileName);

// True where the file system ignores letter case in names (Windows, and macOS by default);
// elsewhere Case and case are two different folders.
bool FileNamesIgnoreCase();

// Gives the file the hidden attribute where the file system has one (Windows); elsewhere the
// file is left as it is.
void MarkHidden(const QString& Path);

// Why an existing entry Path cannot be opened as a file or a folder, in Russian, for a message
// that names it ("петля символических ссылок", "не обычный файл: канал, устройство или сокет");
// empty for a regular file, a folder, and a name with nothing behind it (the callers' own "not found").
QString EntryProblemText(const QString& Path);

// The message for a Path that cannot be opened: NotFound (the caller's own words) when nothing is
// behind the name, otherwise "Не удалось открыть «Path»: <why>.".
inline QString EntryProblemMessage(const QString& Path, const QString& NotFound)
{
    const QString problem = EntryProblemText(Path);
    if (problem.isEmpty())
        return NotFound;
    return QStringLiteral("Не удалось открыть «%1»: %2.").arg(QDir::toNativeSeparators(Path), problem);
}

} // namespace dravik::state
