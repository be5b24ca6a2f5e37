#pragma once

#include "state/SavePageControls.h"
#include "state/TSaveParamState.h"

namespace dravik::state {

// Takes the save settings from the save page.
TSaveParamState SaveStateFromForm(const SavePageControls& form);

// Puts save settings into the save page. A pixel size taken from an image of the other
// orientation than the one shown now goes in with width and height swapped.
void SaveStateToForm(const TSaveParamState& state, SavePageControls& form);

} // namespace dravik::state
