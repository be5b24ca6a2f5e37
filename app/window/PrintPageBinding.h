#pragma once

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;
class TPrintPage;

// Makes the print page page 3 of the window: the printer list filled at start, and the full-size
// edited photograph (asked of the editor controller when the page is shown) to print.
TPrintPage* InstallPrintPage(TMainForm& Form, editor::TMainHelper& Helper);

} // namespace dravik::app
