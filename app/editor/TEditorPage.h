#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QWidget>

#include "editor/TEditorForm.h"
#include "editor/TMainHelper.h"
#include "state/UpdateFlags.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace dravik::app {

class TsKdSpinEdit;
struct EditorSliderDescription;

// The editor page of the main window: the container of the zoom view (PanelImgEditor) with the
// buttons above it, and the parameter panel on its right (presets, three tabs of development and
// correction controls, the save and batch buttons). Its controls are the editor's live
// parameter state; it implements EditorControls for the parameter transfers.
//
// The change handlers follow the window's update flags: a change made by program code under
// flags only keeps the linked controls in step. What a change sets in motion (a pipeline run,
// an undo, a preset) goes to the editor controller through the Actions.
class TEditorPage : public QWidget, public editor::TEditorForm {
    Q_OBJECT
public:
    // What the page asks of the editor controller and of the main window.
    struct Actions {
        // A parameter control changed (after the linked controls were updated).
        std::function<void(editor::TParamChange Kind)> ParamsChanged;
        std::function<void()> PresetChanged;     // the controller's part of CB_EditorPresetChange
        std::function<void()> PresetSave;        // ButtonEditorPresetSaveClick
        std::function<void()> PresetDelete;      // ButtonEditorPresetDeleteClick
        std::function<void(bool Undo)> UndoRedo; // ButtonUndoRedoClick
        std::function<void(bool Clockwise)> Rotate;
        std::function<void()> ResetParams;       // after the question was answered Yes
        std::function<void()> ShowOriginal;
        std::function<void()> HideOriginal;
        std::function<void()> Crop;
        std::function<void()> SaveAsImage;
        std::function<void()> SaveOneClick;
        std::function<void()> BatchProcessing;
        // Whether a preset list entry is one of the two standard ones.
        std::function<bool(int Index)> IsStandardPreset;
    };

    TEditorPage(state::UpdateFlags& Flags, QWidget* parent = nullptr);
    ~TEditorPage() override;

    void SetActions(Actions actions) { FActions = std::move(actions); }
    Actions& GetActions() { return FActions; }
    // The main menu's quick-preview item, checked while the editor develops at half size.
    void SetQuickPreviewAction(QAction* action) { FQuickPreview = action; }
    QAction* QuickPreviewAction() const { return FQuickPreview; }
    // Replaces the placeholder in PanelLevels with the levels panel (the page takes it).
    void SetLevelsPanel(QWidget* panel);
    QWidget* LevelsPanel() const { return FLevelsPanel; }

    // Handlers of the panel.
    void EditorParamsChanged(QObject* Sender);
    void UpdateLinkedControls(QObject* Sender);
    void SpinEditChange(TsKdSpinEdit* Sender);
    void CB_EditorPresetChange();
    // The delete button follows the selected preset (standard presets are never deleted).
    void UpdatePresetDeleteButton();
    void UpdateHistoryButtons(bool CanUndo, bool CanRedo);
    void ButtonRotateCCWClick(QObject* Sender);
    void ButtonResetParamsClick();
    // The kind of change a control reports.
    editor::TParamChange ChangeKindOf(QObject* Sender) const;

    // The page's dialogs; tests replace them. AskQuestion: true for Yes.
    std::function<bool(const QString& Text)> AskQuestion;
    std::function<bool(QString& Name)> AskPresetName;
    std::function<state::DialogAnswer(const QString& Text, const QString& Caption, state::DialogIcon Icon,
        state::DialogButtons Buttons)>
        MessageBox;
    // The save page's part of the form, once there is a save page.
    std::function<state::TSaveParamState()> SaveStateFromForm;
    std::function<void(const state::TSaveParamState&)> SaveStateToForm;
    void SetSavePresetComboBox(state::PresetComboBox* Combo) { FSavePresetCombo = Combo; }
    QSlider* TrackBar(state::EditorValue value) const;
    TsKdSpinEdit* SpinEdit(state::EditorValue value) const;
    QComboBox* CB_EditorPreset() const { return FCB_EditorPreset; }
    QWidget* PanelImgEditor() const { return FPanelImgEditor; }
    QWidget* PanelEditorBottom() const { return FPanelEditorBottom; }
    QTabWidget* PageControlEditor() const { return FPageControlEditor; }
    QToolButton* ButtonUndo() const { return FButtonUndo; }
    QToolButton* ButtonRedo() const { return FButtonRedo; }
    QToolButton* ButtonEditorPresetDelete() const { return FButtonEditorPresetDelete; }
    // The text of LabelExpCorr for an exposure shift.
    static QString ExposureLabelText(int ExposureShift);

    // EditorControls
    bool quickPreview() const override;
    void setQuickPreview(bool on) override;
    bool isWhiteBalanceChecked(raw::TWhiteBalance mode) const override;
    void checkWhiteBalance(raw::TWhiteBalance mode) override;
    int32_t value(state::EditorValue control) const override;
    void setValue(state::EditorValue control, int32_t position) override;
    imaging::TLevelsParams levelsParams() const override;
    void setLevelsParams(const imaging::TLevelsParams& params) override;
    // TEditorForm
    void setBlackLevelMinimum(int32_t Minimum) override;
    state::PresetComboBox* presetComboBox(state::TParamsType Type) override;
    state::TSaveParamState saveStateFromForm() override;
    void saveStateToForm(const state::TSaveParamState& State) override;
    bool askPresetName(QString& Name) override;
    state::DialogAnswer messageBox(const QString& Text, const QString& Caption, state::DialogIcon Icon,
        state::DialogButtons Buttons) override;

    // Levels of the placeholder panel, until the levels panel takes over.
    std::function<imaging::TLevelsParams()> GetLevelsParams;
    std::function<void(const imaging::TLevelsParams&)> SetLevelsParams;

private:
    struct SliderRow {
        const EditorSliderDescription* description = nullptr;
        QSlider* trackBar = nullptr;
        TsKdSpinEdit* spinEdit = nullptr;
        QLabel* label = nullptr;
    };

    void BuildToolRow(QWidget& host);
    QWidget* BuildParameterPanel();
    void AddSliderRow(QWidget& panel, QGridLayout& grid, int& row, state::EditorValue value);
    static void AddSection(QWidget& panel, QGridLayout& grid, int& row, const QString& caption);
    const SliderRow* RowOfTrackBar(const QObject* trackBar) const;
    const SliderRow* RowOfSpinEdit(const QObject* spinEdit) const;
    bool IsWhiteBalanceTrackBar(const QObject* o) const;

    state::UpdateFlags& FFlags;
    Actions FActions;
    QAction* FQuickPreview = nullptr;
    std::map<state::EditorValue, SliderRow> FRows;
    imaging::TLevelsParams FPlaceholderLevels;
    std::unique_ptr<state::PresetComboBox> FEditorPresetCombo;
    state::PresetComboBox* FSavePresetCombo = nullptr;

    QWidget* FPanelImgEditor = nullptr;
    QWidget* FPanelEditorBottom = nullptr;
    QWidget* FPanelLevels = nullptr;
    QWidget* FLevelsPanel = nullptr;
    QTabWidget* FPageControlEditor = nullptr;
    QComboBox* FCB_EditorPreset = nullptr;
    QComboBox* FCB_NoiseReductionFBDD = nullptr;
    QRadioButton* FRB_RAW_UseAutoWB = nullptr;
    QRadioButton* FRB_RAW_UseCameraWB = nullptr;
    QRadioButton* FRB_RAW_ManualWB = nullptr;
    QLabel* FLabelExpCorr = nullptr;
    QLabel* FLabelExpPreserveHl = nullptr;
    QToolButton* FButtonEditorPresetSave = nullptr;
    QToolButton* FButtonEditorPresetDelete = nullptr;
    QToolButton* FButtonUndo = nullptr;
    QToolButton* FButtonRedo = nullptr;
    QToolButton* FButtonRotateCW = nullptr;
    QToolButton* FButtonRotateCCW = nullptr;
    QToolButton* FButtonResetParams = nullptr;
    QToolButton* FButtonCompare = nullptr;
    QToolButton* FButtonCrop = nullptr;
};

} // namespace dravik::app
