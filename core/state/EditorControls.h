#pragma once

#include <cstdint>

#include "imaging/TFloatRect.h"
#include "imaging/TLevelsParams.h"
#include "raw/TRAWParameters.h"

namespace dravik::state {

// The integer-valued controls of the editor page, in the order EditorStateToForm sets them.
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

// The crop fields the main window keeps for the editor.
struct EditorCropFields {
    imaging::TFloatRect CropRect {};
    int32_t CropMode = 0;
    int32_t CropPresetIdx = 0;
    bool CropPresetPortrait = false;
};

// What the editor's controls hold, as the parameter transfers read and write it. The editor
// page implements it with its widgets (setting a control fires its change event; the caller
// suppresses the effects with the window's flags); tests use a plain fake.
class EditorControls {
public:
    virtual ~EditorControls() = default;

    // Check state of MenuItemQuickPreview.
    virtual bool quickPreview() const = 0;
    virtual void setQuickPreview(bool on) = 0;

    // RB_RAW_UseAutoWB, RB_RAW_UseCameraWB, RB_RAW_ManualWB.
    virtual bool isWhiteBalanceChecked(raw::TWhiteBalance mode) const = 0;
    virtual void checkWhiteBalance(raw::TWhiteBalance mode) = 0;

    virtual int32_t value(EditorValue control) const = 0;
    virtual void setValue(EditorValue control, int32_t position) = 0;

    // The levels panel's GetLevelsParams / SetLevelsParams.
    virtual imaging::TLevelsParams levelsParams() const = 0;
    virtual void setLevelsParams(const imaging::TLevelsParams& params) = 0;

    // The main window's CropRect, CropMode, CropPresetIdx and CropPresetPortrait.
    virtual EditorCropFields cropFields() const = 0;
    virtual void setCropFields(const EditorCropFields& fields) = 0;
};

} // namespace dravik::state
