#include "EditorSliders.h"

namespace dravik::app {

namespace {

using state::EditorValue;

const EditorSliderDescription kSliders[] = {
    {EditorValue::WBRed, "TrackBarWBRed", "SpinEditRed", -100, 100, 10, "", "", EditorTab::Main},
    {EditorValue::WBGreen, "TrackBarWBGreen", "SpinEditGreen", -100, 100, 10, "", "", EditorTab::Main},
    {EditorValue::WBBlue, "TrackBarWBBlue", "SpinEditBlue", -100, 100, 10, "", "", EditorTab::Main},
    {EditorValue::Gamma, "TrackBarGamma", "SpinEditGamma", 0, 100, 5, "Гамма:", "LabelGamma", EditorTab::Main},
    {EditorValue::ExposureShift, "TrackBarExpShift", "SpinEditExpShift", -100, 100, 10, "", "LabelExpCorr",
        EditorTab::Main},
    {EditorValue::ExposurePreserveHls, "TrackBarExpPreserveHl", "SpinEditExpPreserveHl", 0, 100, 5,
        "Сохранение деталей в светлых областях:", "LabelExpPreserveHl", EditorTab::Main},
    {EditorValue::NoiseReductionLuminance, "TrackBarNoiceReductionL", "SpinEditNoiceReductionL", 0, 100, 5,
        "Световой шум:", "LabelNoiceReductionL", EditorTab::Noise},
    {EditorValue::NoiseReductionColor, "TrackBarNoiceReductionC", "SpinEditNoiceReductionC", 0, 100, 5,
        "Цветовой шум:", "LabelNoiceReductionC", EditorTab::Noise},
    {EditorValue::BlackLevel, "TrackBarBlackLevel", "SpinEditBlackLevel", -100, 100, 10,
        "Уровень черного и контраст:", "LabelBlackLevel", EditorTab::Noise},
    {EditorValue::Brightness, "TrackBarBrightness", "SpinEditBrightness", -100, 100, 10, "Яркость:",
        "LabelBrightness", EditorTab::PostProcessing},
    {EditorValue::Contrast, "TrackBarContrast", "SpinEditContrast", -100, 100, 10, "Контраст:", "LabelContrast",
        EditorTab::PostProcessing},
    {EditorValue::Saturation, "TrackBarSaturation", "SpinEditSaturation", -100, 100, 10, "Насыщенность:",
        "LabelSaturation", EditorTab::PostProcessing},
    {EditorValue::Hue, "TrackBarHue", "SpinEditHue", -180, 180, 18, "Цветовой тон:", "LabelHue",
        EditorTab::PostProcessing},
};

} // namespace

std::span<const EditorSliderDescription> editorSliderDescriptions()
{
    return kSliders;
}

const EditorSliderDescription* findEditorSlider(state::EditorValue value)
{
    for (const EditorSliderDescription& d : kSliders) {
        if (d.value == value)
            return &d;
    }
    return nullptr;
}

} // namespace dravik::app
