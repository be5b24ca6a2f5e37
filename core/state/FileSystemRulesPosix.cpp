#include "state/FileSystemRules.h"

namespace dravik::state {

bool IsFullPathName(const QString& FileName) { return FileName.startsWith(u'/'); }

bool FileNamesIgnoreCase()
{
#if defined(__APPLE__)
    return true; // the default macOS file system
#else
    return false;
#endif
}

void MarkHidden(const QString&) {}

} // namespace dravik::state
