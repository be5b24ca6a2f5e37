#include "SavePageBinding.h"

#include <memory>
#include <vector>

#include <QComboBox>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>

#include "save/TSavePage.h"
#include "editor/QtPresetComboBox.h"
#include "editor/TEditorPage.h"
#include "editor/TMainHelper.h"
#include "state/TProjectFile.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresets.h"
#include "TMainForm.h"

namespace dravik::app {

namespace {

// What the page is waiting for from the controller.
struct FullImage {
    editor::BitmapPtr Image;
    std::vector<std::function<void()>> Waiting;
    std::unique_ptr<QtPresetComboBox> Combo;
};

} // namespace

TSavePage* InstallSavePage(TMainForm& Form, editor::TMainHelper& Helper)
{
    auto* page = new TSavePage;
    Form.SetPageWidget(TMainForm::pgSave, page, page->PanelImgSaveOrig(), page->PanelSaveBottom());
    auto full = std::make_shared<FullImage>();
    editor::TMainHelper* h = &Helper;
    TMainForm* form = &Form;

    page->setSource({[full] { return full->Image; }, [h] { return h->ExifData(); }, [h] { return h->PathCurrentImg(); },
                     [h] { h->MarkFileAsSaved(); }});
    page->setOriginalView([form] { return form->EditorZoomView(); });
    page->setDialogRunner([](QDialog& d) { return d.exec(); });
    page->EnsureFullImage = [full, h](std::function<void()> then) {
        full->Waiting.push_back(std::move(then));
        h->GetFullSizeImage();
    };

    // The save settings travel through the page's controls (presets, per-folder memory).
    TEditorPage* editorPage = Form.EditorPage();
    editorPage->SaveStateFromForm = [page] { return page->SaveStateFromForm(); };
    editorPage->SaveStateToForm = [page](const state::TSaveParamState& s) { page->SaveStateToForm(s); };
    full->Combo = std::make_unique<QtPresetComboBox>(*page->CB_SavePreset(),
                                                     [page] { page->CB_SavePresetChange(); });
    editorPage->SetSavePresetComboBox(full->Combo.get());
    page->setPresets(&Helper.PresetsSave());
    try {
        Helper.ReadLastSaveParams();
    } catch (const state::ProjectFileError&) {
        // A damaged "SaveParams.dat": the standard settings stand.
    }
    page->SelectMatchingPreset();

    QObject::connect(&Helper, &editor::TMainHelper::fullSizeImageReady, page, [full, page, form](editor::BitmapPtr image) {
        page->ShowFullSizeNotice(false);
        const bool changed = image != full->Image;
        full->Image = image;
        if (image && changed)
            page->PhotographChanged(QSize(image->width(), image->height()), false);
        if (form->ActivePage() == TMainForm::pgSave)
            page->EnterPage();
        auto waiting = std::move(full->Waiting);
        for (auto& then : waiting)
            then();
    });
    // A new photograph, or new corrections: the preview is stale.
    QObject::connect(&Helper, &editor::TMainHelper::imageLoaded, page, [page, full, form, h] {
        full->Image.reset();
        page->PreviewState().PhotographLoaded();
        // A photograph loaded while the page is shown (the film strip, entering with another
        // photograph) was developed at full size for it: the page takes it from there.
        if (form->ActivePage() == TMainForm::pgSave)
            QTimer::singleShot(0, page, [h] { h->GetFullSizeImage(); });
    });
    // Entering the page while the editor still develops: say so, with the development's progress.
    QObject::connect(&Form, &TMainForm::PageChanged, page, [page, h](int shown) {
        if (shown == TMainForm::pgSave && (h->IsBusy() || h->IsLoading()))
            page->ShowFullSizeNotice(true);
    });
    QObject::connect(&Helper, &editor::TMainHelper::progressChanged, page, &TSavePage::SetDevelopProgress);
    QObject::connect(&Helper, &editor::TMainHelper::viewImageChanged, page, [page] { page->PreviewState().PhotographChanged(); });
    QObject::connect(&Form, &TMainForm::SaveOneClickRequested, page, [page, editorPage] {
        page->ButtonSaveOneClickClick(editorPage->ButtonSaveOneClick());
    });
    QObject::connect(page, &TSavePage::presetSaveRequested, page, [h, page] {
        try {
            h->CreatePreset(state::ptSave);
        } catch (const state::ProjectFileError& e) {
            QMessageBox::warning(page, QStringLiteral("Ошибка при записи пресета"), QString::fromLocal8Bit(e.what()));
        }
    });
    QObject::connect(page, &TSavePage::presetDeleteRequested, page, [h, page] {
        if (h->DeletePreset(state::ptSave, page->CB_SavePreset()->currentText()))
            page->ButtonSavePresetDelete()->setEnabled(false);
    });
    return page;
}

} // namespace dravik::app
