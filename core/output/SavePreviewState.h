#pragma once

#include "state/TSaveParamState.h"

namespace dravik::output {

// What the save page knows about its preview, as a value: the settings the preview was last
// settled for, whether the photograph changed since (a new preview is due whatever the settings
// say), and whether the next preview is the first one of a newly loaded photograph (a size limit
// that even the lowest quality misses is then raised instead of reported).
class SavePreviewState {
public:
    explicit SavePreviewState(const state::TSaveParamState& Settled = state::StandardAutoSaveState())
        : FSettled(Settled)
    {
    }

    // A photograph was loaded: its first preview is due.
    void PhotographLoaded()
    {
        FFirstTry = true;
        FStale = true;
    }
    // The photograph's pixels changed (developed again, corrected, cropped), or the page is
    // entered: a preview is due.
    void PhotographChanged() { FStale = true; }

    // The settings once a change of the controls settled: true when a preview must be made for
    // them (the photograph changed, or they differ from the last settled ones). They become the
    // settled ones either way.
    bool Settle(const state::TSaveParamState& Settings);
    // A preview was made and shown. Raised: the settings the worker raised the size limit to,
    // which the preview already shows (null when nothing was raised).
    void PreviewMade(const state::TSaveParamState* Raised = nullptr);

    bool IsStale() const { return FStale; }
    bool IsFirstTry() const { return FFirstTry; }
    const state::TSaveParamState& Settled() const { return FSettled; }

private:
    state::TSaveParamState FSettled;
    bool FStale = false;
    bool FFirstTry = true;
};

} // namespace dravik::output
