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

    // The panel does no pixel work: it shows the histogram of the picture the levels act on (the
    // developed one after the colour corrections), counted by the controller's worker with that
    // picture, and sets the levels automatically from it; the pipeline applies the levels.
    levels->Init(nullptr, false);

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
    auto shown = std::make_shared<editor::HistogramPtr>();
    auto showHistogram = [h, levels, shown] {
        const editor::HistogramPtr histogram = h->LevelsHistogram();
        if (histogram == *shown)
            return;
        *shown = histogram;
        levels->SetSourceHistogram(histogram.get());
    };
    QObject::connect(&Helper, &editor::TMainHelper::levelsHistogramChanged, levels, showHistogram);
    QObject::connect(&Helper, &editor::TMainHelper::viewImageChanged, levels, showHistogram);

    QObject::connect(Form.EditorZoomView(), &TImageZoomForm::ColorPickRequested, levels,
                     [h, levels](QPoint pos) {
                         const editor::BitmapPtr view = h->ViewImage();
                         if (view)
                             levels->ColorPick(view.get(), pos.x(), pos.y());
                     });
    QObject::connect(&Form, &TMainForm::PageChanged, levels, [levels] { levels->ResetPicker(); });
}

} // namespace dravik::app
