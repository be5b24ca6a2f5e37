/*
 * Keeps start counters in the settings store, and each function reads and updates its own value.
 */
#include "service/RunCounters.h"

#include <cmath>

#include <QDateTime>
#include <QString>

#include "state/SettingsStore.h"

namespace dravik::service {

bool IsFirstRun()
{
    using state::SettingsStore;
    if (!SettingsStore::KeyReadable())
        return false;
    if (SettingsStore::RegValueExists(QStringLiteral("NotFirstRun")))
        return false;
    SettingsStore::RegWriteBool(QStringLiteral("NotFirstRun"), true);
    return true;
}

int GetRunsCount()
{
    using state::SettingsStore;
    if (!SettingsStore::KeyReadable())
        return -1;
    const int stored = SettingsStore::RegReadInteger(QStringLiteral("Runs"), -1);
    // A missing value (-1) or a stored 0 or less restarts at 1; a stored 4 becomes 5.
    const int runs = stored <= 0 ? 1 : stored + 1;
    if (!SettingsStore::RegWriteInteger(QStringLiteral("Runs"), runs))
        return -1;
    return runs;
}

int GetSocialN()
{
    using state::SettingsStore;
    if (!SettingsStore::KeyReadable())
        return -1;
    int n = SettingsStore::RegReadInteger(QStringLiteral("SocDlgN"), -1);
    if (n < 0 || n > 1) {
        // An out-of-range or missing value is replaced by the parity of the whole minutes in the
        // current day count, e.g. 45000.5 days gives 64800720 minutes and so 0.
        const double minutes = std::trunc(SettingsStore::ToDayCount(QDateTime::currentDateTime()) * 1440.0);
        n = int(std::fmod(minutes, 2.0));
    }
    // Written even when the stored value was already valid, so a failed write still gives -1.
    if (!SettingsStore::RegWriteInteger(QStringLiteral("SocDlgN"), n))
        return -1;
    return n;
}

} // namespace dravik::service
