#pragma once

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

} // namespace dravik::state
