#pragma once

#include "BatchWizardLauncher.h"

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;
class TBrowserPage;

// Makes the browser page page 0 of the window and the film strip part of the editor page, and
// connects both to the window's page rules and the editor controller. Returns what the batch
// buttons need of the browser (owned by the browser page).
const BatchBrowserSource* InstallBrowserPage(TMainForm& Form, editor::TMainHelper& Helper);

} // namespace dravik::app
