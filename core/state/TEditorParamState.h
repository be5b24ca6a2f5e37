#pragma once

#include <cstdint>

#include "imaging/TFloatRect.h"
#include "imaging/TLevelsParams.h"
#include "raw/TRAWParameters.h"
#include "state/ParamStateTypes.h"

namespace dravik::state {

// How one photograph is developed, corrected, levelled and cropped. A plain value record: the
// history, the per-folder memory and the presets copy it whole.
//
// A default-constructed state is zero-filled in every field, the levels included (gamma 0,
// all bounds 0), like a fresh preset entry; the defaults of a stored state that lacks an
// element are applied by ReadEditorState instead.
struct TEditorParamState {
    bool HalfSize = false;
    int32_t FlipRel = 0;      // quarter turns relative to the camera's orientation, -3..3
    int32_t WhiteBalance = 0; // raw::TWhiteBalance ordinal
    raw::TCChannelCorr WhiteBalanceManualMul; // -100..100 each; all 0 unless WhiteBalance is 2
    int32_t Gamma = 0;                        // 0..100
    int32_t ExposureShift = 0;                // -100..100
    int32_t ExposurePreserveHls = 0;          // 0..100
    int32_t NoiseReductionFBDD = 0;           // raw::TNoiseReductionFBDD ordinal
    int32_t NoiseReductionLuminance = 0;      // 0..100
    int32_t NoiseReductionColor = 0;          // 0..100
    int32_t BlackLevel = 0;                   // -100..100
    int32_t Brightness = 0;                   // -100..100
    int32_t Contrast = 0;                     // -100..100
    int32_t Saturation = 0;                   // -100..100
    int32_t Hue = 0;                          // -180..180
    imaging::TLevelsParams Levels = ZeroLevels();
    imaging::TFloatRect CropRect {};
    int32_t CropMode = 0;
    int32_t CropPresetIndex = 0;
    bool CropPresetPortrait = false;

    // Exact field-by-field equality (unlike EditorStatesDiffer, which ignores some fields).
    bool operator==(const TEditorParamState&) const = default;

    static imaging::TLevelsParams ZeroLevels();
};

// True when A and B differ in any field that changes the developed picture: everything except
// HalfSize, CropMode, CropPresetIndex and CropPresetPortrait, compared exactly.
bool EditorStatesDiffer(const TEditorParamState& A, const TEditorParamState& B);

} // namespace dravik::state
