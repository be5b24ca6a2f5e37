#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QWidget>

#include "editor/EditDocument.h"
#include "editor/TEditorForm.h"
#include "state/EditorValue.h"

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

namespace dravik::state {
class TPresets;
struct EditorParam;
enum class EditorTab : uint8_t;
}

namespace dravik::app {

class TsKdSpinEdit;

// The editor page of the main window: the container of the zoom view (PanelImgEditor) with the
// buttons above it, and the parameter panel on its right (presets, three tabs of development and
// correction controls, the save and batch buttons).
//
// Its controls are views of the edit document given to Bind: a control the user moves writes its
// one value into the document, and every change of the document is shown again by ShowState
// with the controls' signals blocked, so nothing echoes back. What a button sets in motion (an
// undo, a turn, a preset) is one of the page's signals; the window connects them.
class TEditorPage : public QWidget, public editor::TEditorForm {
    Q_OBJECT
public:
    explicit TEditorPage(QWidget* parent = nullptr);
    ~TEditorPage() override;

    // The editor's preset list: the delete button stays off for its standard entries.
    void SetEditorPresets(const state::TPresets* Presets) { FEditorPresets = Presets; }
    // The main menu's quick-preview item, checked while the editor develops at half size.
    void SetQuickPreviewAction(QAction* action) { FQuickPreview = action; }
    QAction* QuickPreviewAction() const { return FQuickPreview; }
    // Replaces the placeholder in PanelLevels with the levels panel (the page takes it).
    void SetLevelsPanel(QWidget* panel);
    QWidget* LevelsPanel() const { return FLevelsPanel; }

    // The document the controls show and write into (it outlives the page's use of it).
    void Bind(editor::EditDocument& Doc);
    editor::EditDocument* Document() const { return FDoc; }
    // Shows the document's state in every control, signals blocked.
    void ShowState();

    // Handlers of the panel.
    void UpdateLinkedControls();
    void SpinEditChange(TsKdSpinEdit* Sender);
    void CB_EditorPresetChange();
    // The delete button follows the selected preset (standard presets are never deleted).
    void UpdatePresetDeleteButton();
    void UpdateHistoryButtons(bool CanUndo, bool CanRedo);
    void ButtonRotateCCWClick(QObject* Sender);
    void ButtonResetParamsClick();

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
    QPushButton* ButtonEditorSaveAsImg() const { return FButtonEditorSaveAsImg; }
    QPushButton* ButtonSaveOneClick() const { return FButtonSaveOneClick; }
    QPushButton* ButtonEditorBatchProc() const { return FButtonEditorBatchProc; }
    // The text of LabelExpCorr for an exposure shift.
    static QString ExposureLabelText(int ExposureShift);

    // What the controls show; setting one acts as the user's change of it.
    bool isWhiteBalanceChecked(raw::TWhiteBalance mode) const;
    void checkWhiteBalance(raw::TWhiteBalance mode);
    int32_t value(state::EditorValue control) const;
    void setValue(state::EditorValue control, int32_t position);
    // TEditorForm
    void setBlackLevelMinimum(int32_t Minimum) override;
    state::PresetComboBox* presetComboBox(state::TParamsType Type) override;
    state::TSaveParamState saveStateFromForm() override;
    void saveStateToForm(const state::TSaveParamState& State) override;
    bool askPresetName(QString& Name) override;
    state::DialogAnswer messageBox(const QString& Text, const QString& Caption, state::DialogIcon Icon,
        state::DialogButtons Buttons) override;

signals:
    // The preset chosen in CB_EditorPreset changed (the delete button already follows it).
    void presetChanged();
    void presetSaveRequested();
    void presetDeleteRequested();
    void undoRedoRequested(bool Undo);
    void rotateRequested(bool Clockwise);
    // The user answered Yes to resetting every setting.
    void resetParamsRequested();
    // ButtonCompare pressed and released.
    void originalShowRequested();
    void originalHideRequested();
    void cropRequested();
    void saveAsImageRequested();
    void saveOneClickRequested();
    void batchProcessingRequested();

private:
    struct SliderRow {
        const state::EditorParam* param = nullptr;
        QSlider* trackBar = nullptr;
        TsKdSpinEdit* spinEdit = nullptr;
        QLabel* label = nullptr;
    };

    void BuildToolRow(QWidget& host);
    QWidget* BuildParameterPanel();
    // The panel's rows come from the parameter table (state::kEditorGroups, EditorParam::Panel).
    void AddGroups(QWidget& panel, QGridLayout& grid, int& row, state::EditorTab tab);
    void AddWhiteBalanceModes(QWidget& panel, QGridLayout& grid, int& row);
    void AddSliderRow(QWidget& panel, QGridLayout& grid, int& row, const state::EditorParam& p);
    void AddListRow(QWidget& panel, QGridLayout& grid, int& row, const state::EditorParam& p);
    static void AddSection(QWidget& panel, QGridLayout& grid, int& row, const QString& caption);
    const SliderRow* RowOfTrackBar(const QObject* trackBar) const;
    const SliderRow* RowOfSpinEdit(const QObject* spinEdit) const;
    void ControlChanged(state::EditorValue Value, int Position);

    editor::EditDocument* FDoc = nullptr;
    const TsKdSpinEdit* FTyping = nullptr; // the number field whose text moves its track bar now
    const state::TPresets* FEditorPresets = nullptr;
    QAction* FQuickPreview = nullptr;
    std::map<state::EditorValue, SliderRow> FRows;
    std::map<state::EditorValue, QComboBox*> FLists;
    std::unique_ptr<state::PresetComboBox> FEditorPresetCombo;
    state::PresetComboBox* FSavePresetCombo = nullptr;

    QWidget* FPanelImgEditor = nullptr;
    QWidget* FPanelEditorBottom = nullptr;
    QWidget* FPanelLevels = nullptr;
    QWidget* FLevelsPanel = nullptr;
    QTabWidget* FPageControlEditor = nullptr;
    QComboBox* FCB_EditorPreset = nullptr;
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
    QPushButton* FButtonEditorSaveAsImg = nullptr;
    QPushButton* FButtonSaveOneClick = nullptr;
    QPushButton* FButtonEditorBatchProc = nullptr;
};

} // namespace dravik::app
