/*
 * Checks timing rules kept in settings. WholeDaysBetween counts full days between two moments. The
 * update, news and review checks compare a given time with dates stored through SettingsStore, and
 * some of them update those dates. kNow is one fixed moment, so the results do not depend on the
 * clock.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "SettingsSandbox.h"
#include "service/ServiceSchedule.h"
#include "state/SettingsStore.h"

using namespace dravik::service;
using dravik::state::SettingsStore;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

class Schedule : public ::testing::Test {
protected:
    dravik::test::SettingsSandbox sandbox_;
};

} // namespace

TEST(WholeDays, CountsWholeDaysEitherWay)
{
    EXPECT_EQ(WholeDaysBetween(kNow, kNow), 0);
    // Five days less one second is 4 whole days, and the count is taken regardless of order, so a
    // future date counts the same.
    EXPECT_EQ(WholeDaysBetween(kNow.addSecs(-(5 * 86400 - 1)), kNow), 4);
    EXPECT_EQ(WholeDaysBetween(kNow.addDays(-5), kNow), 5);
    EXPECT_EQ(WholeDaysBetween(kNow.addDays(5), kNow), 5); // a clock set back counts too
}

TEST_F(Schedule, UpdateCheckEveryFiveDays)
{
    EXPECT_TRUE(UpdateCheckDue(kNow)); // never checked
    struct Case {
        QDateTime last;
        bool due;
    };
    // A check is due at five or more whole days either way. Five days less 60 s is only 4, so it
    // is not due, and a date 6 days ahead counts as 6, so it is.
    const Case cases[] = {
        {kNow.addDays(-4), false},
        {kNow.addSecs(-(5 * 86400 - 60)), false},
        {kNow.addDays(-5), true},
        {kNow.addDays(-30), true},
        {kNow.addDays(6), true}, // stored date in the future
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SettingsStore::RegWriteDateTime(values::kCheckUpdates, c.last));
        EXPECT_EQ(UpdateCheckDue(kNow), c.due) << c.last.toString().toStdString();
    }
    // Marking stores the given time, which restarts the five-day wait.
    MarkUpdateChecked(kNow);
    EXPECT_EQ(SettingsStore::RegReadDateTime(values::kCheckUpdates, {}), kNow);
    EXPECT_FALSE(UpdateCheckDue(kNow.addDays(4)));
}

TEST_F(Schedule, NewsCheckEveryTwoDaysFromTheLastDownload)
{
    // The call both tests and, when due, stores the time as the last download, so a second call at
    // the same moment is false. When not due, it leaves the stored date alone, and two days is
    // enough.
    EXPECT_TRUE(StartNewsCheckIfDue(kNow)); // never downloaded
    EXPECT_EQ(SettingsStore::RegReadDateTime(values::kNewsLast, {}), kNow);
    EXPECT_FALSE(StartNewsCheckIfDue(kNow)); // just started

    ASSERT_TRUE(SettingsStore::RegWriteDateTime(values::kNewsLast, kNow.addDays(-1)));
    EXPECT_FALSE(StartNewsCheckIfDue(kNow)); // yesterday
    EXPECT_EQ(SettingsStore::RegReadDateTime(values::kNewsLast, {}), kNow.addDays(-1)); // untouched

    ASSERT_TRUE(SettingsStore::RegWriteDateTime(values::kNewsLast, kNow.addDays(-2)));
    EXPECT_TRUE(StartNewsCheckIfDue(kNow));
    EXPECT_EQ(SettingsStore::RegReadDateTime(values::kNewsLast, {}), kNow);
}

TEST_F(Schedule, NewsSwitchedOffStaysOffUntilRestored)
{
    // Passing false switches news off while still storing the identifier, and then no check
    // starts, however late, and no date is written. RestoreHiddenDialogs removes the kNewsCheck
    // value and keeps the identifier.
    StoreNewsDialogResult(8, false);
    EXPECT_EQ(LastShownNewsId(), 8);
    EXPECT_FALSE(StartNewsCheckIfDue(kNow.addDays(100)));
    EXPECT_FALSE(SettingsStore::RegValueExists(values::kNewsLast)); // nothing started

    ASSERT_TRUE(RestoreHiddenDialogs());
    EXPECT_FALSE(SettingsStore::RegValueExists(values::kNewsCheck));
    EXPECT_TRUE(StartNewsCheckIfDue(kNow));
    EXPECT_EQ(LastShownNewsId(), 8); // the identifier survives
}

TEST_F(Schedule, ReviewRequestAfterFiveThenFourteenDays)
{
    // The first call only stores the start of the wait. Once the request is shown with false,
    // kReviewShow5Days is cleared and the next wait is 14 days from that showing; with true,
    // requests stop until RestoreHiddenDialogs.
    EXPECT_FALSE(ReviewDue(kNow)); // first start: the wait begins
    EXPECT_EQ(SettingsStore::RegReadDateTime(values::kLastReviewDate, {}), kNow);
    EXPECT_FALSE(ReviewDue(kNow.addDays(4)));
    EXPECT_TRUE(ReviewDue(kNow.addDays(5)));

    const QDateTime shown = kNow.addDays(5);
    MarkReviewShown(shown, false);
    EXPECT_FALSE(SettingsStore::RegReadBool(values::kReviewShow5Days, true));
    EXPECT_FALSE(ReviewDue(shown.addDays(5)));
    EXPECT_FALSE(ReviewDue(shown.addDays(13)));
    EXPECT_TRUE(ReviewDue(shown.addDays(14)));

    MarkReviewShown(shown.addDays(14), true);
    EXPECT_FALSE(ReviewDue(shown.addDays(100)));
    ASSERT_TRUE(RestoreHiddenDialogs());
    EXPECT_TRUE(ReviewDue(shown.addDays(100)));
}
