/*
 * Checks the installation: the data folder must exist and a LibRaw probe must obtain a handle. The
 * message text is for when either check fails.
 */
#include "InstallationCheck.h"

#include <QDir>

#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"

namespace dravik::app {

QString MissingComponentsMessage()
{
    return QStringLiteral("Отсутствуют необходимые компоненты или файлы данных.\r\nПожалуйста, переустановите программу.");
}

bool InstallationComplete()
{
    if (!QDir(state::SettingsStore::InstallDataDir()).exists())
        return false;
    raw::TPyLibraw probe;
    probe.RAWParametersApply(nullptr, false); // creates a LibRaw handle
    return probe.HasHandle();
}

} // namespace dravik::app
