#pragma once

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;
class TSavePage;

// Makes the save page page 2 of the window and connects it to the editor controller: the
// full-size photograph, its shooting data, the save presets, the last save settings, the one-click
// save of the editor page and the saved mark.
TSavePage* InstallSavePage(TMainForm& Form, editor::TMainHelper& Helper);

} // namespace dravik::app
