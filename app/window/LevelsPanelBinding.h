#pragma once

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;

// Puts the levels panel into the editor page's "Пост-обработка" tab: its settings travel with the
// editor state, its changes run the controller's delayed pipeline, its histogram shows the
// developed picture, and its pickers take clicks on the editor's view.
void InstallLevelsPanel(TMainForm& Form, editor::TMainHelper& Helper);

} // namespace dravik::app
