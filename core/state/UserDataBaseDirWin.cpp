/*
 * Gives %APPDATA% when it is set, else AppData/Roaming under the home folder.
 */
#include "state/UserDataBaseDir.h"

#include <QDir>

namespace dravik::state {

QString UserDataBaseDir()
{
    const QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        return QDir::homePath() + QStringLiteral("/AppData/Roaming");
    return base;
}

} // namespace dravik::state
