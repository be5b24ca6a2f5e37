#include "state/UserDataBaseDir.h"

#include <QDir>

namespace dravik::state {

QString UserDataBaseDir()
{
    // Only an absolute $XDG_DATA_HOME counts; a relative one is to be ignored.
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        return QDir::homePath() + QStringLiteral("/.local/share");
    return base;
}

} // namespace dravik::state
