// Built only by the test build.page_includes_window_fails, which expects this file not to compile:
// a page sees the other pages and the widgets, never the window that wires them together.
#include "editor/TEditorPage.h"
#include "window/TMainForm.h"
