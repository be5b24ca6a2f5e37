#include "EditorSliders.h"

namespace dravik::app {

namespace {

using state::EditorValue;

const EditorSliderDescription kSliders[] = {
    {EditorValue::WBRed, "TrackBarWBRed", "SpinEditRed", "", "", EditorTab::Main},
    {EditorValue::WBGreen, "TrackBarWBGreen", "SpinEditGreen", "", "", EditorTab::Main},
    {EditorValue::WBBlue, "TrackBarWBBlue", "SpinEditBlue", "", "", EditorTab::Main},
    {EditorValue::Gamma, "TrackBarGamma", "SpinEditGamma", "Гамма:", "LabelGamma", EditorTab::Main},
    {EditorValue::ExposureShift, "TrackBarExpShift", "SpinEditExpShift", "", "LabelExpCorr",
        EditorTab::Main},
    {EditorValue::ExposurePreserveHls, "TrackBarExpPreserveHl", "SpinEditExpPreserveHl",
        "Сохранение деталей в светлых областях:", "LabelExpPreserveHl", EditorTab::Main},
    {EditorValue::NoiseReductionLuminance, "TrackBarNoiceReductionL", "SpinEditNoiceReductionL",
        "Световой шум:", "LabelNoiceReductionL", EditorTab::Noise},
    {EditorValue::NoiseReductionColor, "TrackBarNoiceReductionC", "SpinEditNoiceReductionC",
        "Цветовой шум:", "LabelNoiceReductionC", EditorTab::Noise},
    {EditorValue::BlackLevel, "TrackBarBlackLevel", "SpinEditBlackLevel",
        "Уровень черного и контраст:", "LabelBlackLevel", EditorTab::Noise},
    {EditorValue::Brightness, "TrackBarBrightness", "SpinEditBrightness", "Яркость:",
        "LabelBrightness", EditorTab::PostProcessing},
    {EditorValue::Contrast, "TrackBarContrast", "SpinEditContrast", "Контраст:", "LabelContrast",
        EditorTab::PostProcessing},
    {EditorValue::Saturation, "TrackBarSaturation", "SpinEditSaturation", "Насыщенность:",
        "LabelSaturation", EditorTab::PostProcessing},
    {EditorValue::Hue, "TrackBarHue", "SpinEditHue", "Цветовой тон:", "LabelHue",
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
