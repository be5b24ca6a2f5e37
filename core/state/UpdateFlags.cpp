/*
 * The three writers of the update flags, each doing nothing while ufFrozen is set unless ForceSet
 * overrides it.
 */
#include "state/UpdateFlags.h"

namespace dravik::state {

void UpdateFlags::SetFlags(uint32_t Value, bool ForceSet, bool Add)
{
    if (IsFrozen() && !ForceSet)
        return;
    FFlagsNoUpdBackup = FFlagsNoUpd;
    FFlagsNoUpd = Add ? (FFlagsNoUpd | Value) : Value;
}

void UpdateFlags::ClearFlag(uint32_t Value, bool ForceSet)
{
    if (IsFrozen() && !ForceSet)
        return;
    // Thawing needs ForceSet: ClearFlag(ufFrozen) alone returns at the frozen check above.
    FFlagsNoUpd &= ~Value;
}

void UpdateFlags::RestoreFlags(bool ForceSet)
{
    if (IsFrozen() && !ForceSet)
        return;
    FFlagsNoUpd = FFlagsNoUpdBackup;
    FFlagsNoUpdBackup = 0;
}

} // namespace dravik::state
