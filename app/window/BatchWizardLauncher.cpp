/*
 * Connects the window's batch-processing request to the batch wizard. The handler takes the
 * browser's folder and RAW files, stops with a message when there are none, and fills a wizard
 * context with the editor's presets and save state. When a photograph is open, its document state
 * and crop fields are taken and its settings stored before the wizard runs. After the modal wizard
 * closes, the same photograph is loaded again and its crop restored.
 */
#include "BatchWizardLauncher.h"

#include <QMessageBox>

#include "batch/TFormBatchProc.h"
#include "editor/TEditorPage.h"
#include "editor/TMainHelper.h"
#include "state/TParamsLastUsed.h"
#include "state/TProjectFile.h"
#include "TMainForm.h"

namespace dravik::app {

void InstallBatchWizard(TMainForm& Form, editor::TMainHelper& Helper, const BatchBrowserSource* Browser)
{
    TMainForm* form = &Form;
    editor::TMainHelper* h = &Helper;
    QObject::connect(&Form, &TMainForm::BatchProcessingRequested, &Form, [form, h, Browser] {
        // Without a browser the file list is empty, so the handler always ends at the message
        // below.
        const QString folder = Browser ? Browser->Folder() : form->LastPath();
        const QStringList files = Browser ? Browser->RawFiles() : QStringList();
        if (files.isEmpty()) {
            QMessageBox::information(form, QStringLiteral("Пакетная обработка"), TFormBatchProc::NoRawFilesText());
            return;
        }
        TBatchWizardContext context;
        context.SourceFolder = folder;
        context.Files = files;
        // Browser is non-null here, because a null browser gives no files and the handler has
        // already returned above.
        context.Thumbnail = [Browser](int photo) { return Browser->Thumbnail(photo); };
        context.PhotoOpen = !h->PathCurrentImg().isEmpty();
        context.EditorPresets = &h->PresetsEditor();
        context.SavePresets = &h->PresetsSave();
        context.SaveState = h->SaveState();
        const QString photo = h->PathCurrentImg();
        state::EditorCropFields crop;
        if (context.PhotoOpen) {
            context.EditorState = h->Document().state();
            crop = h->CropFields();
            // The photograph's settings and the save settings are stored before the run reads them.
            try {
                h->StoreParamsNow();
                h->StoreLastSaveParams();
            } catch (const state::ProjectFileError&) {
                // Stored settings could not be written: the run still has the editor's own.
            }
        }
        {
            TFormBatchProc wizard(context, form);
            wizard.exec();
        }
        if (context.PhotoOpen) {
            h->LoadImageToEditor(photo, false, true);
            h->EndCrop(true, crop);
        }
        form->activateWindow();
    });
}

} // namespace dravik::app
