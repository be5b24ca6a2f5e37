#pragma once

#include "raw/TRAWParameters.h"
#include "state/TEditorParamState.h"

namespace dravik::raw {
class TPyLibraw;
}

namespace dravik::state {

// The state as the editor shows it: every unset field replaced by the file's own value (base) or
// by 0 where the field is an offset (the black level).
TEditorParamState ResolveEditorState(const TEditorParamState& state, const raw::TRAWParameters& base);

// Writes the development fields of a state into the decoder's current parameters (unset fields
// as ResolveEditorState has them, every value held to its range); Flip, GammaSlope,
// BlackLevelCh, corrections and crop stay as they are.
void EditorStateToRAW(const TEditorParamState& state, raw::TPyLibraw& decoder, bool NoHalfSize);

} // namespace dravik::state
