#pragma once

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;

// Puts the browser page into the main window's first page and connects the two: the folder to
// show (the last one, or the command line's), the photograph chosen in the grid, the checks when
// the browser page is left, the last folder kept for the next start, and the loader stopped when
// the window closes.
void AttachBrowserPage(TMainForm& Form, editor::TMainHelper& MainHelper);

} // namespace dravik::app
