#include "state/FileSystemRules.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDir>

namespace dravik::state {

bool IsFullPathName(const QString& FileName)
{
    return FileName.size() >= 3 && (FileName[2] == u'\\' || FileName[2] == u'/');
}

bool FileNamesIgnoreCase() { return true; }

void MarkHidden(const QString& Path)
{
    SetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(Path).utf16()), FILE_ATTRIBUTE_HIDDEN);
}

} // namespace dravik::state
