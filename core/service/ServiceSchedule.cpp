/*
 * Decides when the update check, the news download and the review request are due, from date-times
 * and flags kept in the settings store. UpdateCheckDue only reads, while StartNewsCheckIfDue
 * writes when due and ReviewDue writes on its first call. The Mark and Store functions record what
 * happened afterwards.
 */
#include "service/ServiceSchedule.h"

#include <cstdlib>

#include "state/SettingsStore.h"

namespace dravik::service {

using state::SettingsStore;

namespace {

constexpr int kUpdateIntervalDays = 5;
constexpr int kNewsIntervalDays = 2;
constexpr int kFirstReviewWaitDays = 5;
constexpr int kNextReviewWaitDays = 14;
constexpr qint64 kMsPerDay = 86400000;

// Days since the stored moment, or Missing when the value is not there.
int daysSince(const QString& name, const QDateTime& now, int missing)
{
    if (!SettingsStore::RegValueExists(name))
        return missing;
    const QDateTime then = SettingsStore::RegReadDateTime(name, QDateTime());
    // A stored date that cannot be read as valid also counts as missing.
    return then.isValid() ? WholeDaysBetween(then, now) : missing;
}

} // namespace

int WholeDaysBetween(const QDateTime& A, const QDateTime& B)
{
    // The distance is absolute and truncated: 4 days 23 hours gives 4, and a stored moment in the
    // future counts the same as one in the past.
    return int(std::llabs(A.msecsTo(B)) / kMsPerDay);
}

bool UpdateCheckDue(const QDateTime& Now)
{
    if (!SettingsStore::KeyReadable())
        return false;
    // A missing date yields the interval itself, so the check is due at once.
    return daysSince(values::kCheckUpdates, Now, kUpdateIntervalDays) >= kUpdateIntervalDays;
}

void MarkUpdateChecked(const QDateTime& Now)
{
    SettingsStore::RegWriteDateTime(values::kCheckUpdates, Now);
}

bool StartNewsCheckIfDue(const QDateTime& Now)
{
    if (!SettingsStore::KeyReadable())
        return false;
    if (SettingsStore::RegValueExists(values::kNewsCheck) && !SettingsStore::RegReadBool(values::kNewsCheck, true))
        return false;
    if (daysSince(values::kNewsLast, Now, kNewsIntervalDays) < kNewsIntervalDays)
        return false;
    // Stored before the download starts, so a failed download still waits 2 days.
    SettingsStore::RegWriteDateTime(values::kNewsLast, Now);
    return true;
}

int LastShownNewsId()
{
    return SettingsStore::RegReadInteger(values::kNewsLastId, -1);
}

void StoreNewsDialogResult(int LastShownId, bool NewsWanted)
{
    SettingsStore::RegWriteInteger(values::kNewsLastId, LastShownId);
    SettingsStore::RegWriteBool(values::kNewsCheck, NewsWanted);
}

bool ReviewDue(const QDateTime& Now)
{
    if (!SettingsStore::KeyReadable())
        return false;
    if (SettingsStore::RegReadBool(values::kReviewNoShow, false))
        return false;
    const int missing = -1;
    const int days = daysSince(values::kLastReviewDate, Now, missing);
    // The first call only starts the wait. After that, firstWait selects 5 days, and after
    // MarkReviewShown it selects 14.
    if (days == missing) {
        SettingsStore::RegWriteDateTime(values::kLastReviewDate, Now);
        SettingsStore::RegWriteBool(values::kReviewShow5Days, true);
        return false;
    }
    const bool firstWait = SettingsStore::RegReadBool(values::kReviewShow5Days, true);
    return days >= (firstWait ? kFirstReviewWaitDays : kNextReviewWaitDays);
}

void MarkReviewShown(const QDateTime& Now, bool NeverAgain)
{
    SettingsStore::RegWriteDateTime(values::kLastReviewDate, Now);
    SettingsStore::RegWriteBool(values::kReviewShow5Days, false);
    if (NeverAgain)
        SettingsStore::RegWriteBool(values::kReviewNoShow, true);
}

bool RestoreHiddenDialogs()
{
    if (!SettingsStore::KeyReadable())
        return false;
    // Both deletions always run, as separate statements, before their results are combined.
    const bool review = SettingsStore::RegDeleteValue(values::kReviewNoShow);
    const bool news = SettingsStore::RegDeleteValue(values::kNewsCheck);
    return review && news;
}

} // namespace dravik::service
