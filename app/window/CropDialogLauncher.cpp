/*
 * Connects the window's crop request to the crop dialog. With a photograph open, the controller
 * begins cropping and returns the crop fields. The handler then waits for the next non-null view
 * image and opens the dialog on it from the event loop. The result, accepted or not, goes back
 * through EndCrop.
 */
#include "CropDialogLauncher.h"

#include <memory>

#include <QTimer>

#include "crop/TFormCrop.h"
#include "editor/TMainHelper.h"
#include "TMainForm.h"

namespace dravik::app {

void InstallCropDialog(TMainForm& Form, editor::TMainHelper& Helper)
{
    TMainForm* form = &Form;
    editor::TMainHelper* h = &Helper;
    auto open = [form, h](state::EditorCropFields fields) {
        const editor::BitmapPtr view = h->ViewImage();
        // With no picture to show, the crop ends as cancelled with the fields unchanged.
        if (!view || view->isEmpty()) {
            h->EndCrop(false, fields);
            return;
        }
        // The QImage wraps the bitmap's memory without copying it. view holds the bitmap until the
        // dialog has closed.
        const QImage image(reinterpret_cast<const uchar*>(view->bits()), view->width(), view->height(),
                           int(view->bytesPerLine()), QImage::Format_RGB32);
        TFormCrop dialog(image, form);
        dialog.CropRect = fields.CropRect;
        dialog.SetPropPreset(fields.CropPresetIdx);
        dialog.SetPropPortrait(fields.CropPresetPortrait);
        dialog.SetCropMode(fields.CropMode);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        if (accepted) {
            fields.CropRect = dialog.CropRect;
            fields.CropMode = dialog.CropMode();
            // The preset and its orientation are taken only in mode 1. In other modes those fields
            // keep their earlier values.
            if (fields.CropMode == 1) {
                fields.CropPresetIdx = dialog.PropPreset();
                fields.CropPresetPortrait = dialog.PropPortrait();
            }
        }
        h->EndCrop(accepted, fields);
    };
    QObject::connect(&Form, &TMainForm::CropRequested, &Form, [form, h, open](QWidget*) {
        if (h->PathCurrentImg().isEmpty())
            return;
        // The controller renders the picture without its crop first; the dialog opens on that.
        auto connection = std::make_shared<QMetaObject::Connection>();
        const state::EditorCropFields fields = h->BeginCrop();
        *connection = QObject::connect(h, &editor::TMainHelper::viewImageChanged, form,
                                       [connection, open, fields](editor::BitmapPtr image) {
                                           if (!image)
                                               return;
                                           // The handle is shared so the lambda can disconnect
                                           // itself. Null images leave it connected, waiting for
                                           // the next one.
                                           QObject::disconnect(*connection);
                                           QTimer::singleShot(0, [open, fields] { open(fields); });
                                       });
    });
}

} // namespace dravik::app
