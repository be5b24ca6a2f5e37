#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "state/EditorControls.h"

namespace dravik::state {

// One integer parameter of the editor: the field of TEditorParamState it fills, the controls
// that show it, and its range. This table is the one place the ranges are written: the clamping
// of EditorStateToRAW, the number fields, the track bars and the command line's option checks
// all read it.
struct EditorParam {
    EditorValue Value;
    std::string_view Field;    // field of TEditorParamState
    std::string_view Control;  // track bar (or list) object name
    std::string_view SpinEdit; // number field object name; empty when there is none
    int32_t Min;
    int32_t Max;
    int32_t Default; // position of the control before anything is loaded
    int32_t Tick;    // tick step of the track bar
};

inline constexpr EditorParam kEditorParams[] = {
    {EditorValue::WBRed, "WhiteBalanceManualMul.R", "TrackBarWBRed", "SpinEditRed", -100, 100, 0, 10},
    {EditorValue::WBGreen, "WhiteBalanceManualMul.G", "TrackBarWBGreen", "SpinEditGreen", -100, 100, 0, 10},
    {EditorValue::WBBlue, "WhiteBalanceManualMul.B", "TrackBarWBBlue", "SpinEditBlue", -100, 100, 0, 10},
    {EditorValue::Gamma, "Gamma", "TrackBarGamma", "SpinEditGamma", 0, 100, 0, 5},
    {EditorValue::ExposureShift, "ExposureShift", "TrackBarExpShift", "SpinEditExpShift", -100, 100, 0, 10},
    {EditorValue::ExposurePreserveHls, "ExposurePreserveHls", "TrackBarExpPreserveHl", "SpinEditExpPreserveHl", 0, 100,
     0, 5},
    {EditorValue::NoiseReductionFBDD, "NoiseReductionFBDD", "CB_NoiseReductionFBDD", "", 0, 2, 0, 1},
    {EditorValue::NoiseReductionLuminance, "NoiseReductionLuminance", "TrackBarNoiceReductionL",
     "SpinEditNoiceReductionL", 0, 100, 0, 5},
    {EditorValue::NoiseReductionColor, "NoiseReductionColor", "TrackBarNoiceReductionC", "SpinEditNoiceReductionC", 0,
     100, 0, 5},
    // The lower end is narrowed to 0 for a file whose own black level is below 100.
    {EditorValue::BlackLevel, "BlackLevel", "TrackBarBlackLevel", "SpinEditBlackLevel", -100, 100, 0, 10},
    {EditorValue::Brightness, "Brightness", "TrackBarBrightness", "SpinEditBrightness", -100, 100, 0, 10},
    {EditorValue::Contrast, "Contrast", "TrackBarContrast", "SpinEditContrast", -100, 100, 0, 10},
    {EditorValue::Saturation, "Saturation", "TrackBarSaturation", "SpinEditSaturation", -100, 100, 0, 10},
    {EditorValue::Hue, "Hue", "TrackBarHue", "SpinEditHue", -180, 180, 0, 18},
};

// The entry of one parameter (the table is in EditorValue order).
constexpr const EditorParam& EditorParamOf(EditorValue Value) { return kEditorParams[int(Value)]; }

constexpr std::span<const EditorParam> EditorParams() { return kEditorParams; }

// The entry whose number field or control has this object name; null when none has.
constexpr const EditorParam* FindEditorParam(std::string_view ObjectName)
{
    for (const EditorParam& p : kEditorParams)
        if (p.SpinEdit == ObjectName || p.Control == ObjectName)
            return &p;
    return nullptr;
}

// Value held to the parameter's range.
constexpr int32_t ClampEditorValue(EditorValue Value, int32_t v)
{
    const EditorParam& p = EditorParamOf(Value);
    return v < p.Min ? p.Min : v > p.Max ? p.Max : v;
}

static_assert([] {
    for (int i = 0; i < int(std::size(kEditorParams)); ++i)
        if (int(kEditorParams[i].Value) != i)
            return false;
    return true;
}(), "kEditorParams must list the parameters in EditorValue order");

} // namespace dravik::state
