#pragma once

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;

// The editor's crop button: opens the crop dialog on the uncropped picture with the editor's crop
// fields and hands the result back to the controller.
void InstallCropDialog(TMainForm& Form, editor::TMainHelper& Helper);

} // namespace dravik::app
