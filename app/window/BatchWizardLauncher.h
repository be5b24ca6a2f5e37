#pragma once

#include <functional>

#include <QImage>
#include <QStringList>

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;

// What the batch buttons need of the browser page: its folder's RAW photographs in grid order and
// their thumbnails as far as they are loaded.
struct BatchBrowserSource {
    std::function<QString()> Folder;
    std::function<QStringList()> RawFiles;
    std::function<QImage(int)> Thumbnail;
};

// The batch buttons of the browser and editor pages: the wizard over the browsed folder, with the
// photograph in the editor stored first and loaded again afterwards.
void InstallBatchWizard(TMainForm& Form, editor::TMainHelper& Helper, BatchBrowserSource Browser);

} // namespace dravik::app
