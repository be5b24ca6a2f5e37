#pragma once

#include <QDateTime>
#include <QString>

namespace dravik::service {

// Values of the settings key kept by the update check, the news and the review request.
namespace values {
inline const QString kCheckUpdates = QStringLiteral("CheckUpdates");       // date-time of the last good check
inline const QString kNewsCheck = QStringLiteral("ZelmarNewsCheck");       // Boolean, news wanted (default yes)
inline const QString kNewsLast = QStringLiteral("ZelmarNewsLast");         // date-time of the last news download
inline const QString kNewsLastId = QStringLiteral("ZelmarNewsLastId");     // NewsID of the last item shown
inline const QString kReviewNoShow = QStringLiteral("ReviewNoShow");       // Boolean, review request switched off
inline const QString kLastReviewDate = QStringLiteral("LastReviewDate");   // date-time the review wait started
inline const QString kReviewShow5Days = QStringLiteral("ReviewShow5Days"); // Boolean, the first (5-day) wait runs
} // namespace values

// The number of whole days between two moments, whichever comes first.
int WholeDaysBetween(const QDateTime& A, const QDateTime& B);

// The automatic update check is due when no good check is stored or the last one lies 5 or more
// whole days away (in either direction). False when the settings key cannot be opened.
bool UpdateCheckDue(const QDateTime& Now);
// Stores Now as the moment of the last good check; errors are ignored.
void MarkUpdateChecked(const QDateTime& Now);

// The news check: false when the settings key cannot be opened, when the news are switched off, or
// when the last download started less than 2 whole days away. Otherwise stores Now as the moment of
// the download and returns true: the caller starts the download.
bool StartNewsCheckIfDue(const QDateTime& Now);
// The identifier of the last news item shown, -1 for none.
int LastShownNewsId();
// Written when a news dialog that was shown closes: the item shown and the check box.
void StoreNewsDialogResult(int LastShownId, bool NewsWanted);

// The review request waits 5 days from the first start, then 14 days after each time it was
// shown, unless it was switched off. The first call (no wait started yet) starts the 5-day wait and
// returns false. False when the settings key cannot be opened.
bool ReviewDue(const QDateTime& Now);
// After the request was shown: the next wait, of 14 days, starts Now; NeverAgain switches it off.
void MarkReviewShown(const QDateTime& Now, bool NeverAgain);

// Lets the review request and the news show again after the user hid them: deletes ReviewNoShow and
// ZelmarNewsCheck. True when the settings key could be opened and written.
bool RestoreHiddenDialogs();

} // namespace dravik::service
