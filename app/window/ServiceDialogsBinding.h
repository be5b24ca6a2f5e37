#pragma once

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class ServiceDialogs;
class TMainForm;

// Connects the main window to the service dialogs: the start timer (review request, news, update
// check), the menu's update check and About box, the invitation when the second run closes, and
// the error report's view of the window (active page, photograph, picture size).
void AttachServiceDialogs(TMainForm& Form, editor::TMainHelper& MainHelper, ServiceDialogs& Dialogs);

} // namespace dravik::app
