#pragma once

#include <cstdint>

#include "imaging/TFloatRect.h"

namespace dravik::state {

// The integer parameters of the editor, each with its control; the rows of EditorParamTable.
enum class EditorValue : int {
    WBRed,                   // TrackBarWBRed
    WBGreen,                 // TrackBarWBGreen
    WBBlue,                  // TrackBarWBBlue
    Gamma,                   // TrackBarGamma
    ExposureShift,           // TrackBarExpShift
    ExposurePreserveHls,     // TrackBarExpPreserveHl
    NoiseReductionFBDD,      // item index of CB_NoiseReductionFBDD
    NoiseReductionLuminance, // TrackBarNoiceReductionL
    NoiseReductionColor,     // TrackBarNoiceReductionC
    BlackLevel,              // TrackBarBlackLevel
    Brightness,              // TrackBarBrightness
    Contrast,                // TrackBarContrast
    Saturation,              // TrackBarSaturation
    Hue,                     // TrackBarHue
};

// The crop fields of the edit state, as the crop dialog takes and gives them.
struct EditorCropFields {
    imaging::TFloatRect CropRect {};
    int32_t CropMode = 0;
    int32_t CropPresetIdx = 0;
    bool CropPresetPortrait = false;
};

} // namespace dravik::state
