#pragma once

#include <span>

#include "state/EditorValue.h"

namespace dravik::app {

// Where a slider of the editor sits.
enum class EditorTab { Main = 0, Noise = 1, PostProcessing = 2 };

// One track bar of the editor's parameter panel with its number field: caption and tab. Names,
// range and tick step come from the core's parameter table (state::EditorParamOf); the black
// level's lower end is switched per file by the controller.
struct EditorSliderDescription {
    state::EditorValue value; // the control names come with the range from the table
    const char* caption;   // UTF-8; empty for the white-balance swatches and the exposure label
    const char* labelName; // object name of the caption label, empty when it has none
    EditorTab tab;
};

// The thirteen track bars, in the panel's order.
std::span<const EditorSliderDescription> editorSliderDescriptions();
const EditorSliderDescription* findEditorSlider(state::EditorValue value);

} // namespace dravik::app
