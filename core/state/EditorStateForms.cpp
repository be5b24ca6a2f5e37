#include "state/EditorStateForms.h"

#include <algorithm>

#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"

namespace dravik::state {

namespace {

int32_t orBase(int32_t value, int32_t base) { return value == kUnsetParam ? base : value; }

} // namespace

TEditorParamState EditorStateFromForm(const EditorControls& form, raw::TPyLibraw& decoder)
{
    TEditorParamState s;
    s.HalfSize = form.quickPreview();
    s.FlipRel = int32_t(decoder.RAWParameters()->Flip) - int32_t(decoder.BaseRAWParameters()->Flip);
    if (form.isWhiteBalanceChecked(raw::wbManual)) {
        s.WhiteBalance = raw::wbManual;
        s.WhiteBalanceManualMul = {form.value(EditorValue::WBRed), form.value(EditorValue::WBGreen),
                                   form.value(EditorValue::WBBlue)};
    } else {
        s.WhiteBalance = form.isWhiteBalanceChecked(raw::wbAutomatic) ? raw::wbAutomatic
            : form.isWhiteBalanceChecked(raw::wbFromCamera)           ? raw::wbFromCamera
                                                                      : raw::wbManual;
    }
    s.Gamma = form.value(EditorValue::Gamma);
    s.ExposureShift = form.value(EditorValue::ExposureShift);
    s.ExposurePreserveHls = form.value(EditorValue::ExposurePreserveHls);
    s.NoiseReductionFBDD = form.value(EditorValue::NoiseReductionFBDD);
    s.NoiseReductionLuminance = form.value(EditorValue::NoiseReductionLuminance);
    s.NoiseReductionColor = form.value(EditorValue::NoiseReductionColor);
    s.BlackLevel = form.value(EditorValue::BlackLevel);
    s.Brightness = form.value(EditorValue::Brightness);
    s.Contrast = form.value(EditorValue::Contrast);
    s.Saturation = form.value(EditorValue::Saturation);
    s.Hue = form.value(EditorValue::Hue);
    s.Levels = form.levelsParams();
    const EditorCropFields crop = form.cropFields();
    s.CropRect = crop.CropRect;
    s.CropMode = crop.CropMode;
    s.CropPresetIndex = crop.CropPresetIdx;
    s.CropPresetPortrait = crop.CropPresetPortrait;
    return s;
}

void EditorStateToForm(const TEditorParamState& s, EditorControls& form, raw::TPyLibraw& decoder)
{
    const raw::TRAWParameters base = *decoder.BaseRAWParameters();
    form.setQuickPreview(s.HalfSize);
    decoder.RAWParameters()->Flip = base.Flip;
    decoder.Rotate(s.FlipRel);
    form.setCropFields({s.CropRect, s.CropMode, s.CropPresetIndex, s.CropPresetPortrait});

    if (s.WhiteBalance >= raw::wbAutomatic && s.WhiteBalance <= raw::wbManual)
        form.checkWhiteBalance(raw::TWhiteBalance(s.WhiteBalance));
    if (s.WhiteBalance == raw::wbManual) {
        form.setValue(EditorValue::WBRed, orBase(s.WhiteBalanceManualMul.R, base.WhiteBalanceManualMul.R));
        form.setValue(EditorValue::WBGreen, orBase(s.WhiteBalanceManualMul.G, base.WhiteBalanceManualMul.G));
        form.setValue(EditorValue::WBBlue, orBase(s.WhiteBalanceManualMul.B, base.WhiteBalanceManualMul.B));
    }
    form.setValue(EditorValue::Gamma, orBase(s.Gamma, base.Gamma));
    form.setValue(EditorValue::ExposureShift, orBase(s.ExposureShift, base.ExposureShift));
    form.setValue(EditorValue::ExposurePreserveHls, orBase(s.ExposurePreserveHls, base.ExposurePreserveHls));
    form.setValue(EditorValue::NoiseReductionFBDD, s.NoiseReductionFBDD);
    form.setValue(EditorValue::NoiseReductionLuminance, orBase(s.NoiseReductionLuminance, base.NoiseReductionLuminance));
    form.setValue(EditorValue::NoiseReductionColor, orBase(s.NoiseReductionColor, base.NoiseReductionColor));
    form.setValue(EditorValue::BlackLevel, orBase(s.BlackLevel, base.BlackLevel));
    form.setValue(EditorValue::Brightness, s.Brightness);
    form.setValue(EditorValue::Contrast, s.Contrast);
    form.setValue(EditorValue::Saturation, s.Saturation);
    form.setValue(EditorValue::Hue, s.Hue);
    form.setLevelsParams(s.Levels);
}

void EditorStateToRAW(const TEditorParamState& s, raw::TPyLibraw& decoder, bool NoHalfSize)
{
    // Stored states may come from damaged or foreign files: every value is held to the range of
    // its editor control, so nothing reaches LibRaw that the editor could not produce (a gamma of
    // -100 or less would divide by zero in the gamma mapping).
    const raw::TRAWParameters& base = *decoder.BaseRAWParameters();
    auto take = [](int32_t value, int32_t baseValue, EditorValue control) {
        return value == kUnsetParam ? baseValue : ClampEditorValue(control, value);
    };
    raw::TRAWParameters& p = *decoder.RAWParameters();
    p.HalfSize = NoHalfSize ? false : s.HalfSize;
    p.WhiteBalance = raw::TWhiteBalance(std::clamp<int32_t>(s.WhiteBalance, raw::wbAutomatic, raw::wbManual));
    if (s.WhiteBalance == raw::wbManual) {
        p.WhiteBalanceManualMul = {take(s.WhiteBalanceManualMul.R, base.WhiteBalanceManualMul.R, EditorValue::WBRed),
                                   take(s.WhiteBalanceManualMul.G, base.WhiteBalanceManualMul.G, EditorValue::WBGreen),
                                   take(s.WhiteBalanceManualMul.B, base.WhiteBalanceManualMul.B, EditorValue::WBBlue)};
    } else {
        p.WhiteBalanceManualMul = {};
    }
    p.Gamma = take(s.Gamma, base.Gamma, EditorValue::Gamma);
    p.ExposureShift = take(s.ExposureShift, base.ExposureShift, EditorValue::ExposureShift);
    p.ExposurePreserveHls = uint8_t(take(s.ExposurePreserveHls, base.ExposurePreserveHls, EditorValue::ExposurePreserveHls));
    p.NoiseReductionFBDD = raw::TNoiseReductionFBDD(ClampEditorValue(EditorValue::NoiseReductionFBDD, s.NoiseReductionFBDD));
    p.NoiseReductionLuminance
        = uint8_t(take(s.NoiseReductionLuminance, base.NoiseReductionLuminance, EditorValue::NoiseReductionLuminance));
    p.NoiseReductionColor = uint8_t(take(s.NoiseReductionColor, base.NoiseReductionColor, EditorValue::NoiseReductionColor));
    p.BlackLevel = take(s.BlackLevel, base.BlackLevel, EditorValue::BlackLevel);
}

} // namespace dravik::state
