/*
 * Tracks when the save page's preview is due: Settle compares against and then overwrites the
 * settled settings, and PreviewMade clears both due flags.
 */
#include "output/SavePreviewState.h"

namespace dravik::output {

bool SavePreviewState::Settle(const state::TSaveParamState& Settings)
{
    const bool due = FStale || state::SaveStatesDiffer(Settings, FSettled);
    FSettled = Settings;
    return due;
}

void SavePreviewState::PreviewMade(const state::TSaveParamState* Raised)
{
    FFirstTry = false;
    FStale = false;
    if (Raised)
        FSettled = *Raised;
}

} // namespace dravik::output
