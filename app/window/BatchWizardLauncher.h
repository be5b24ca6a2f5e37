#pragma once

#include <QImage>
#include <QStringList>

namespace dravik::editor {
class TMainHelper;
}

namespace dravik::app {

class TMainForm;

// What the batch buttons need of the browser page: its folder, its RAW photographs in grid order
// and their thumbnails as far as they are loaded.
class BatchBrowserSource {
public:
    virtual QString Folder() const = 0;
    virtual QStringList RawFiles() const = 0;
    // The thumbnail of the Photo-th RAW photograph; null while it is not loaded.
    virtual QImage Thumbnail(int Photo) const = 0;

protected:
    ~BatchBrowserSource() = default;
};

// The batch buttons of the browser and editor pages: the wizard over the browsed folder, with the
// photograph in the editor stored first and loaded again afterwards. Without a browser (null) the
// wizard offers the window's last folder and finds no photographs in it.
void InstallBatchWizard(TMainForm& Form, editor::TMainHelper& Helper, const BatchBrowserSource* Browser);

} // namespace dravik::app
