#pragma once

#include <functional>
#include <memory>

#include <QSize>
#include <QWidget>

#include "SavePreviewWorker.h"
#include "QtSaveFileDialog.h"
#include "output/SavePreviewState.h"
#include "state/SavePageControls.h"
#include "state/TPresetEntry.h"
#include "state/TSaveParamState.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QProgressBar;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace dravik::state {
class TPresets;
}

namespace dravik::app {

class BitmapView;
class TImageZoomForm;
class TsKdSpinEdit;

// The save page: the edited photograph as it is and as it will be written, the save settings,
// the save presets, the figures of the result and the button that writes the file. The encoding
// of the preview runs on a worker thread; what is written is exactly the last preview's encoding.
class TSavePage : public QWidget, public state::SavePageControls {
    Q_OBJECT
public:
    // What the page needs of the photograph in the editor.
    struct Source {
        // The full-size edited photograph; null when the editor holds none.
        std::function<std::shared_ptr<const imaging::Bitmap32>()> Image;
        std::function<raw::TEXIFData()> Exif;
        std::function<QString()> FileName; // the photograph's file
        std::function<void()> MarkFileAsSaved;
    };
    using DialogRunner = std::function<int(QDialog&)>;

    explicit TSavePage(QWidget* parent = nullptr);
    ~TSavePage() override;

    void setSource(Source source) { FSource = std::move(source); }
    // The save preset list shown in CB_SavePreset.
    void setPresets(state::TPresets* presets);
    void setDialogRunner(DialogRunner runner) { FRunDialog = std::move(runner); }
    QtSaveFileDialog& saveFileDialog() { return FFileDialog; }
    // While set, changes of the controls schedule no preview (the window's no-update flags).
    void setUpdatesSuppressed(bool on) { FUpdatesSuppressed = on; }
    // The view of the photograph as it is: in the program the editor's own zoom view moves into
    // PanelImgSaveOrig while the page is shown; standalone the page shows the picture itself.
    void setOriginalView(std::function<TImageZoomForm*()> view);
    TImageZoomForm* OptimisedView() const { return FViewOptimised; }
    // Runs `then` once the editor holds the full-size photograph (at once by default).
    std::function<void(std::function<void()> then)> EnsureFullImage;

    // The photograph in the editor changed (loaded, reloaded at full size, cropped): its size, or
    // an empty size for none. Sets the pixel edits' limits and marks the preview as stale.
    void PhotographChanged(QSize size, bool newlyLoaded);
    // Entering the page: the preview is brought up to date.
    void EnterPage();
    // While the editor develops the photograph at full size for this page: a notice over the
    // previews with the development's progress (position -1 or a maximum of 0 leave it moving).
    void ShowFullSizeNotice(bool on);
    void SetDevelopProgress(int position, int maximum);
    bool FullSizeNoticeShown() const { return FFullSizeNotice; }
    // Where the film strip and the editor's zoom view go while the page is shown.
    QWidget* PanelSaveBottom() const { return FPanelSaveBottom; }
    QWidget* PanelImgSaveOrig() const { return FPanelOrig; }
    QComboBox* CB_SavePreset() const { return FPresetBox; }
    QPushButton* ButtonSavePresetDelete() const { return FPresetDelete; }
    QPushButton* ButtonSaveAsImg() const { return FSaveButton; }

    // SavePageControls: the transfers of the save state read and write these controls.
    bool isFormatChecked(state::TImgFormat format) const override;
    void checkFormat(state::TImgFormat format) override;
    bool sizeInPixels() const override;
    void setSizeInPixels(bool pixels) override;
    bool jpegManual() const override;
    void setJpegManual(bool manual) override;
    void jpegManualClick() override;
    int32_t value(state::SaveValue control) const override;
    void setValue(state::SaveValue control, int32_t v) override;
    bool shownImagePortrait() const override;

    state::TSaveParamState SaveStateFromForm() const;
    void SaveStateToForm(const state::TSaveParamState& s);
    output::IOFileType GetSaveFileType() const;

    // Clamps Size into [Min, Max], keeping the proportion of Max.
    static void CheckNewSize(QSize min, QSize max, QSize& size);

    // Refills CB_SavePreset from the list and selects the entry at `select` (-1: the matching one).
    void RefillPresets(int select = -1);
    // Selects the preset that matches the controls, or "Пользовательский".
    void SelectMatchingPreset();

    // The one-click save of the editor page: with only the standard presets it saves with "Авто"
    // at once; otherwise it opens the menu of presets below `button`.
    void ButtonSaveOneClickClick(QWidget* button);
    // The one-click save again with the preset of the last one (by name); before any, or when
    // that preset is gone, as the button.
    void SaveOneClickAgain(QWidget* button);
    QMenu* BuildOneClickMenu();
    // Saves the photograph with the preset at `boxIndex` of CB_SavePreset (-1: "Авто").
    void SaveWithPreset(int boxIndex);

    // State for the window and tests.
    bool PreviewPending() const; // a preview is scheduled or being computed
    int PreviewCount() const { return FPreviewCount; }
    const state::TSaveParamState& PrevSaveParams() const { return FPreviewState.Settled(); }
    // When the preview is made again, and whether it is the photograph's first.
    output::SavePreviewState& PreviewState() { return FPreviewState; }
    const output::SavePreviewState& PreviewState() const { return FPreviewState; }
    // The last preview: its decoded picture and the size in bytes of its file.
    const imaging::Bitmap32* OptimisedBitmap() const { return FOptimised.get(); }
    int64_t LastPreviewSize() const { return FLastPreviewSize; }

    static QString MsgSaved();
    static QString MsgLimitTooSmall();
    static QString MsgSaveFailed();
    static QString MsgOptimizing();
    static QString MsgDevelopingFullSize();

public slots:
    void SaveParamsChanged(QObject* sender);
    void TimerChangeSaveParamsTimer();
    void ApplySaveParams();
    void ButtonSaveAsImgClick();
    void CB_SavePresetChange();
    void PageControlSaveChange();

signals:
    // A preview was computed and shown.
    void previewReady();
    // A file was written (its path).
    void saved(const QString& path);
    // The preset buttons: the window runs the shared preset handlers.
    void presetSaveRequested();
    void presetDeleteRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void linkTrackBar(QSlider* bar, TsKdSpinEdit* edit);
    void RB_JPEGClick();
    void RB_SizeClick();
    void UpdateSizeCtrls();
    void previewDone(SavePreviewResult result);
    void previewRefined(std::shared_ptr<const imaging::Bitmap32> full);
    void saveFromWriter(output::TSaveImgManager& writer, output::IOFileType type);
    void message(const QString& text);
    void saveWithPresetNow(const state::TPresetEntry& preset);
    // The writing job of settings s for a photograph of size image.
    SavePreviewJob jobFor(const state::TSaveParamState& s, bool forPreview, QSize image) const;
    void showProgress(bool on);
    void placeProgress();
    // The preset shown in CB_SavePreset, unless it is "Пользовательский".
    const state::TPresetEntry* chosenPreset() const;
    // The photograph's size in the box of a pixel size.
    QSize boxSize(const state::TSaveParamState& s) const;
    void fitEditsToBox(const state::TSaveParamState& s);
    bool pixelEditsProportional() const;
    QSize previewBox() const;

    Source FSource;
    state::TPresets* FPresets = nullptr;
    DialogRunner FRunDialog;
    QtSaveFileDialog FFileDialog;
    SavePreviewWorker FWorker;
    SavePreviewWorker FOneClickWorker;
    QString FLastOneClickPreset;
    std::unique_ptr<output::TSaveImgManager> FWriter; // holds the last preview's encoding
    std::shared_ptr<const imaging::Bitmap32> FOriginal;
    std::shared_ptr<const imaging::Bitmap32> FOptimised; // null until decoded whole
    std::shared_ptr<const imaging::Bitmap32> FReduced;    // the preview's reduced copy, if any
    std::shared_ptr<const imaging::Bitmap32> FShownFull;  // the full-size picture the view holds
    output::SavePreviewState FPreviewState;
    QSize FPhotoSize;
    int FPreviewCount = 0;
    int64_t FLastPreviewSize = -1;
    bool FSettingSize = false;
    bool FApplyingPreset = false;
    bool FUpdatesSuppressed = false;
    bool FLinking = false;
    bool FSaveAfterPreview = false;

    QComboBox* FPresetBox = nullptr;
    QPushButton* FPresetSave = nullptr;
    QPushButton* FPresetDelete = nullptr;
    QRadioButton* FFormat[4] = {};
    QComboBox* FAlg = nullptr;
    QRadioButton* FSizePixels = nullptr;
    QRadioButton* FSizePercent = nullptr;
    TsKdSpinEdit* FPixelsW = nullptr;
    TsKdSpinEdit* FPixelsH = nullptr;
    TsKdSpinEdit* FPercent = nullptr;
    QWidget* FJpegPanel = nullptr;
    QRadioButton* FJpegManual = nullptr;
    QRadioButton* FJpegLimit = nullptr;
    QStackedWidget* FJpegPages = nullptr;
    QSlider* FQualityBar = nullptr;
    TsKdSpinEdit* FQuality = nullptr;
    TsKdSpinEdit* FSizeKB = nullptr;
    QSlider* FSmoothBar = nullptr;
    TsKdSpinEdit* FSmooth = nullptr;
    QLabel* FColorDepth = nullptr;
    QLabel* FFileSize = nullptr;
    QLabel* FJpegQualityCaption = nullptr;
    QLabel* FJpegQualityFigure = nullptr;
    QTabWidget* FTabs = nullptr;
    QWidget* FPanelOrig = nullptr;
    BitmapView* FViewOriginal = nullptr; // standalone only
    std::function<TImageZoomForm*()> FOriginalZoom;
    TImageZoomForm* FViewOptimised = nullptr;
    QFrame* FProgress = nullptr;
    QLabel* FProgressText = nullptr;
    QProgressBar* FProgressBar = nullptr;
    bool FFullSizeNotice = false;
    QWidget* FPanelSaveBottom = nullptr;
    QPushButton* FSaveButton = nullptr;
    QTimer* FTimer = nullptr;
};

} // namespace dravik::app
