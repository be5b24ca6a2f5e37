/*
 * Lists the editor's track bars with their captions, caption label names and tabs, and looks one
 * up by its EditorValue.
 */
#include "EditorSliders.h"

namespace dravik::app {

namespace {

using state::EditorValue;

// editorSliderDescriptions returns the entries in this order. An empty caption means the row has
// no caption text, and an empty label name means no named caption label.
const EditorSliderDescription kSliders[] = {
    {EditorValue::WBRed, "", "", EditorTab::Main},
    {EditorValue::WBGreen, "", "", EditorTab::Main},
    {EditorValue::WBBlue, "", "", EditorTab::Main},
    {EditorValue::Gamma, "Гамма:", "LabelGamma", EditorTab::Main},
    {EditorValue::ExposureShift, "", "LabelExpCorr",
        EditorTab::Main},
    {EditorValue::ExposurePreserveHls,
        "Сохранение деталей в светлых областях:", "LabelExpPreserveHl", EditorTab::Main},
    {EditorValue::NoiseReductionLuminance,
        "Световой шум:", "LabelNoiceReductionL", EditorTab::Noise},
    {EditorValue::NoiseReductionColor,
        "Цветовой шум:", "LabelNoiceReductionC", EditorTab::Noise},
    {EditorValue::BlackLevel,
        "Уровень черного и контраст:", "LabelBlackLevel", EditorTab::Noise},
    {EditorValue::Brightness, "Яркость:",
        "LabelBrightness", EditorTab::PostProcessing},
    {EditorValue::Contrast, "Контраст:", "LabelContrast",
        EditorTab::PostProcessing},
    {EditorValue::Saturation, "Насыщенность:",
        "LabelSaturation", EditorTab::PostProcessing},
    {EditorValue::Hue, "Цветовой тон:", "LabelHue",
        EditorTab::PostProcessing},
};

} // namespace

std::span<const EditorSliderDescription> editorSliderDescriptions()
{
    return kSliders;
}

const EditorSliderDescription* findEditorSlider(state::EditorValue value)
{
    // A linear search that returns the first entry for the value, or nullptr for a value not in
    // the table.
    for (const EditorSliderDescription& d : kSliders) {
        if (d.value == value)
            return &d;
    }
    return nullptr;
}

} // namespace dravik::app
