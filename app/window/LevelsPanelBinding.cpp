#include "LevelsPanelBinding.h"

#include <memory>

#include <QSignalBlocker>

#include "editor/TLevelsForm.h"
#include "editor/TMainHelper.h"
#include "widgets/TImageZoomForm.h"
#include "TMainForm.h"

namespace dravik::app {

void InstallLevelsPanel(TMainForm& Form, editor::TMainHelper& Helper)
{
    auto* levels = new TLevelsForm;
    Form.SetLevelsPanel(levels);

    // The panel works on a copy of the picture the levels act on (the developed one after the
    // colour corrections, made by the controller's worker): it shows that picture's histogram and
    // sets the levels automatically from it, while the levels themselves are applied by the
    // controller's pipeline.
    struct Working {
        imaging::Bitmap32 Image;
        editor::BitmapPtr Source;
    };
    auto working = std::make_shared<Working>();
    levels->Init(&working->Image, false);

    // The panel is a view of the document's levels: the user's changes go in, the document's
    // come back with the panel's signals blocked.
    editor::EditDocument* doc = &Helper.Document();
    QObject::connect(levels, &TLevelsForm::paramsChanged, doc, [levels, doc] {
        imaging::TLevelsParams p;
        levels->GetLevelsParams(&p);
        doc->setLevels(p);
    });
    auto showLevels = [levels, doc] {
        imaging::TLevelsParams shown;
        levels->GetLevelsParams(&shown);
        if (shown == doc->state().Levels)
            return;
        const QSignalBlocker block(levels);
        levels->SetLevelsParams(&doc->state().Levels);
    };
    QObject::connect(doc, &editor::EditDocument::changed, levels, showLevels);
    showLevels();

    editor::TMainHelper* h = &Helper;
    QObject::connect(&Helper, &editor::TMainHelper::viewImageChanged, levels, [h, levels, working](editor::BitmapPtr) {
        const editor::BitmapPtr developed = h->ImageBeforeLevels();
        if (developed == working->Source)
            return;
        working->Source = developed;
        working->Image = developed ? *developed : imaging::Bitmap32();
        levels->UpdateLevels();
    });

    QObject::connect(Form.EditorZoomView(), &TImageZoomForm::ColorPickRequested, levels,
                     [h, levels](QPoint pos) {
                         const editor::BitmapPtr view = h->ViewImage();
                         if (view)
                             levels->ColorPick(view.get(), pos.x(), pos.y());
                     });
    QObject::connect(&Form, &TMainForm::PageChanged, levels, [levels] { levels->ResetPicker(); });
}

} // namespace dravik::app
