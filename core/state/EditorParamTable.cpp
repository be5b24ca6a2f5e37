/*
 * Derives values and recompute costs from kEditorParams. EffectiveValue gives a stored field as
 * the picture uses it. ChangedStage returns the earliest pipeline stage whose fields differ
 * between two states. RecomputeFor maps that stage to the passes that must run again.
 */
#include "state/EditorParamTable.h"

namespace dravik::state {

int32_t EffectiveValue(const EditorParam& p, const TEditorParamState& s, const raw::TRAWParameters& base)
{
    const int32_t v = FieldOf(p, s);
    if (v == kUnsetParam)
        return p.FileOwn && p.FromRaw ? p.FromRaw(base) : 0;
    // A Hue of 200 becomes 180.
    return ClampEditorValue(p.Value, v);
}

EditorStage ChangedStage(const TEditorParamState& A, const TEditorParamState& B)
{
    auto rowsDiffer = [&](EditorStage stage) {
        for (const EditorParam& p : kEditorParams)
            if (p.Stage == stage && FieldOf(p, A) != FieldOf(p, B))
                return true;
        return false;
    };
    // These fields lie outside the table but act at development; the earliest stage is tested
    // first because its work covers every later stage.
    if (A.HalfSize != B.HalfSize || A.FlipRel != B.FlipRel || A.WhiteBalance != B.WhiteBalance
        || rowsDiffer(EditorStage::Development))
        return EditorStage::Development;
    if (rowsDiffer(EditorStage::Corrections))
        return EditorStage::Corrections;
    // A state differing in both corrections and crop returns Corrections, whose work includes the
    // crop.
    if (!(A.Levels == B.Levels))
        return EditorStage::Levels;
    if (!(A.CropRect == B.CropRect))
        return EditorStage::Crop;
    return EditorStage::None;
}

RecomputeWork RecomputeFor(EditorStage Stage)
{
    switch (Stage) {
    case EditorStage::Development:
        return {true, true, true};
    case EditorStage::Corrections:
    case EditorStage::Levels:
        // The corrections and the levels run as one pass over the developed picture.
        return {false, true, true};
    case EditorStage::Crop:
        return {false, false, true};
    case EditorStage::None:
        break;
    }
    // None yields all false, so nothing runs again.
    return {};
}

} // namespace dravik::state
