/*
 * Supplies the all-zero levels for default states and compares two editor states for a difference
 * that changes the picture.
 */
#include "state/TEditorParamState.h"

#include "state/EditorParamTable.h"

namespace dravik::state {

imaging::TLevelsParams TEditorParamState::ZeroLevels()
{
    imaging::TLevelsParams l;
    l.f_gamma.fill(0.0);
    l.f_low_input.fill(0);
    l.f_high_input.fill(0);
    l.f_low_output.fill(0);
    l.f_high_output.fill(0);
    return l;
}

bool EditorStatesDiffer(const TEditorParamState& A, const TEditorParamState& B)
{
    if (A.FlipRel != B.FlipRel || A.WhiteBalance != B.WhiteBalance)
        return true;
    // Each entry of EditorParams() is read from both states through FieldOf, and the first
    // mismatch ends the check.
    for (const EditorParam& p : EditorParams())
        if (FieldOf(p, A) != FieldOf(p, B))
            return true;
    // Floats compared exactly on purpose: a stored state must match only itself.
    return !(A.CropRect == B.CropRect) || !(A.Levels == B.Levels);
}

} // namespace dravik::state
