#pragma once

#include "state/TEditorParamState.h"
#include "state/TSaveParamState.h"

namespace dravik::state {

class TProjectFile;
class TElementDocXML;

// Reads the elements of an editor state from the direct children of Element (names matched
// ignoring the case of A to Z); missing or unreadable values take their defaults (the unset
// marker for the camera-dependent fields). False when Element is null or a read fails; never
// raises.
bool ReadEditorState(TEditorParamState& State, const TProjectFile& File, TElementDocXML* Element);
// Writes every element of an editor state under Element in the stored order, updating children
// of the same name in place. False (and nothing written) when File or Element is null; write
// errors are swallowed and give false.
bool WriteEditorState(const TEditorParamState& State, TProjectFile* File, TElementDocXML* Element);

bool ReadSaveState(TSaveParamState& State, const TProjectFile& File, TElementDocXML* Element);
void WriteSaveState(const TSaveParamState& State, TProjectFile* File, TElementDocXML* Element);

} // namespace dravik::state
