#include "state/TEditorParamState.h"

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
    if (A.FlipRel != B.FlipRel || A.WhiteBalance != B.WhiteBalance
        || A.WhiteBalanceManualMul != B.WhiteBalanceManualMul || A.Gamma != B.Gamma
        || A.ExposureShift != B.ExposureShift || A.ExposurePreserveHls != B.ExposurePreserveHls
        || A.NoiseReductionFBDD != B.NoiseReductionFBDD
        || A.NoiseReductionLuminance != B.NoiseReductionLuminance
        || A.NoiseReductionColor != B.NoiseReductionColor || A.BlackLevel != B.BlackLevel
        || A.Brightness != B.Brightness || A.Contrast != B.Contrast || A.Saturation != B.Saturation
        || A.Hue != B.Hue)
        return true;
    // Floats compared exactly on purpose: a stored state must match only itself.
    if (A.CropRect.Left != B.CropRect.Left || A.CropRect.Top != B.CropRect.Top
        || A.CropRect.Right != B.CropRect.Right || A.CropRect.Bottom != B.CropRect.Bottom)
        return true;
    return !(A.Levels == B.Levels);
}

} // namespace dravik::state
