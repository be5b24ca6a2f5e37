#pragma once

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;

// Puts the browser, save and print pages into the window, connects the dialogs that the editor
// page opens (crop, batch conversion) to the editor controller, and adds the window's keys.
void InstallProgramPages(TMainForm& Form, editor::TMainHelper& Helper);

} // namespace dravik::app
