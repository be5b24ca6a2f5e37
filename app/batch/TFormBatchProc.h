#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QImage>
#include <QStringList>

#include "BatchSelectionGrid.h"
#include "state/TEditorParamState.h"
#include "state/TPresetEntry.h"
#include "state/TSaveParamState.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QListView;

namespace dravik::batch {
class TThreadBatch;
class QtUiThreadInvoker;
struct TBatchFileReport;
}
namespace dravik::state {
class TPresets;
}

namespace dravik::app {

// What the wizard is given by the window that opens it.
struct TBatchWizardContext {
    QString SourceFolder;                             // the folder shown in the browser
    QStringList Files;                                // its RAW photographs, bare names in grid order
    BatchSelectionModel::ThumbnailProvider Thumbnail; // the browser's thumbnails
    bool PhotoOpen = false;                           // a photograph is open in the editor
    state::TEditorParamState EditorState;             // the editor's settings (when PhotoOpen)
    state::TSaveParamState SaveState;                 // the save page's settings
    const state::TPresets* EditorPresets = nullptr;
    const state::TPresets* SavePresets = nullptr;
};

// The batch conversion wizard "Пакетная обработка": page 0 chooses the photographs, page 1 the
// development, the save settings and the destination, page 2 runs the conversion with progress and
// the last converted picture. A modal QDialog with a QStackedWidget for the hidden-tab pages.
class TFormBatchProc : public QDialog {
    Q_OBJECT
public:
    // Runs a message box or another nested dialog; tests replace it to answer without a user.
    using DialogRunner = std::function<int(QDialog&)>;
    // Asks for a folder starting at the given one; empty when cancelled.
    using FolderPicker = std::function<QString(const QString&)>;
    using FolderOpener = std::function<void(const QString&)>;

    explicit TFormBatchProc(TBatchWizardContext context, QWidget* parent = nullptr);
    ~TFormBatchProc() override;

    void setDialogRunner(DialogRunner runner) { FRunDialog = std::move(runner); }
    void setFolderPicker(FolderPicker picker) { FPickFolder = std::move(picker); }
    void setFolderOpener(FolderOpener opener) { FOpenFolder = std::move(opener); }

    int currentPage() const;
    BatchSelectionModel* selection() const { return FSelection; }
    bool isRunning() const;
    // Files a worker has taken and not yet finished (0 when no run is going on).
    int filesInProgress() const;
    // The memory budget the last run started with (0: no limit; -1: no run yet).
    qint64 runMemoryBudget() const;
    const QStringList& optimizeFailed() const { return FOptimizeFailed; }
    // Files that were not converted during the last run, each with its reason.
    const QStringList& failedFiles() const { return FFailed; }
    // The pause and resume of a running conversion (the worker finishes the file in progress first).
    void pauseRun();
    void resumeRun();

    static QString NoRawFilesText();
    // The last page's words when the run ends: how many files were written and how many not.
    static QString FinishedText(int written, int notWritten);
    // The message listing files whose JPEG size limit could not be met; empty for none.
    static QString OptimizeFailedText(const QStringList& names);
    // The destination proposed on a first start: the user's pictures folder and "Dravik".
    static QString DefaultDestination();

public slots:
    void ButtonNextClick();
    void ButtonPrevClick();
    void UpdateButtons();
    bool CheckDestination(const QString& path);
    bool QueryCancel();
    void ButtonBrowseClick();
    void ButtonOpenDstDirClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RadioButtonParamsClick();
    void StartBatch();
    void StopWorker();
    void BatchProcessingCallback(const batch::TBatchFileReport& Report);
    void BatchErrorCallback(const QString& kind, const QString& message);
    void BatchFinishedCallback();
    void showLastImage();
    void message(const QString& caption, const QString& text, int icon);
    QString destinationFolder() const;

    TBatchWizardContext FContext;
    DialogRunner FRunDialog;
    FolderPicker FPickFolder;
    FolderOpener FOpenFolder;

    state::TPresetEntry FPresProc;
    state::TPresetEntry FPresSave;
    QStringList FOptimizeFailed;
    QStringList FFailed;
    int FFilesFinished = 0; // files the run went through
    int FFilesWritten = 0;  // of them, written
    QImage FLastImage;
    bool FFinished = false; // the run ended: "Закрыть" closes at once, "Открыть папку" opens
    int FCancelResult = QDialog::Rejected;

    std::unique_ptr<batch::QtUiThreadInvoker> FInvoker;
    std::unique_ptr<batch::TThreadBatch> FWorker;

    QStackedWidget* FPages = nullptr;
    BatchSelectionModel* FSelection = nullptr;
    QListView* FGrid = nullptr;
    QWidget* FPanelSelection = nullptr;
    QRadioButton* FUseMainEditor = nullptr;
    QRadioButton* FUseEditorPreset = nullptr;
    QRadioButton* FUseLast = nullptr;
    QComboBox* FEditorPreset = nullptr;
    QRadioButton* FUseMainSave = nullptr;
    QRadioButton* FUseSavePreset = nullptr;
    QComboBox* FSavePreset = nullptr;
    QCheckBox* FUseSrcDir = nullptr;
    QLineEdit* FDst = nullptr;
    QPushButton* FBrowse = nullptr;
    QPushButton* FOpenDst = nullptr;
    QLabel* FLabelProcess = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FImgLastProc = nullptr;
    QPlainTextEdit* FReport = nullptr;
    QPushButton* FPrev = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FCancel = nullptr;
};

} // namespace dravik::app
