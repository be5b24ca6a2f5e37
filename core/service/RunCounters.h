#pragma once

namespace dravik::service {

// The program's run counters in the settings store.

// True on the very first start (NotFirstRun is written then); false when the settings key
// cannot be read.
bool IsFirstRun();
// Counts this start (Runs) and returns the count; -1 when the key cannot be read or written.
int GetRunsCount();
// Which of the two invitations the second run's closing shows (SocDlgN, 0 or 1, chosen once from
// the clock); -1 when the key cannot be read or written.
int GetSocialN();

} // namespace dravik::service
