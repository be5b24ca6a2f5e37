#pragma once

#include "state/EditorControls.h"
#include "state/TEditorParamState.h"

namespace dravik::raw {
class TPyLibraw;
}

namespace dravik::state {

// Takes the editor's state from its controls; FlipRel is the decoder's current turn relative
// to the file's own.
TEditorParamState EditorStateFromForm(const EditorControls& form, raw::TPyLibraw& decoder);

// Puts a state into the editor's controls and turns the decoder back to the file's orientation
// and then by FlipRel. A field holding the unset marker shows the decoder's base value instead.
// Setting a control fires its change event; the caller suppresses the effects with the window's
// update flags.
void EditorStateToForm(const TEditorParamState& state, EditorControls& form, raw::TPyLibraw& decoder);

// Writes the development fields of a state into the decoder's current parameters (unset fields
// take the base parameters); Flip, GammaSlope, BlackLevelCh, corrections and crop stay as they are.
void EditorStateToRAW(const TEditorParamState& state, raw::TPyLibraw& decoder, bool NoHalfSize);

} // namespace dravik::state
