/*
 * Builds the editor page and keeps its controls in step with an EditDocument. The constructor lays
 * out the tool row, the image and bottom panels, and a parameter panel whose tabs, groups, sliders
 * and lists are generated from the core's parameter table. Slider rows are kept in FRows and lists
 * in FLists, both keyed by EditorValue. User changes pass through ControlChanged or the
 * white-balance buttons into the bound document, and the document's changed signal runs ShowState,
 * which sets every control with its signals blocked. Buttons only emit request signals, and
 * dialogs go through replaceable std::function hooks.
 */
#include "TEditorPage.h"

#include <memory>

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "QtPresetComboBox.h"
#include "TFormNewPreset.h"
#include "widgets/SpinEditDescription.h"
#include "widgets/TsKdSpinEdit.h"
#include "state/EditorParamTable.h"
#include "state/TPresets.h"

namespace dravik::app {

using state::EditorValue;

namespace {

constexpr int kParameterPanelWidth = 370;

// Object names from the table are converted as Latin-1; captions and choices are converted as
// UTF-8.
QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Selects the list's choice for a value; a value outside the list's range leaves it as it is.
void showChoice(QComboBox& list, const state::EditorParam& p, int32_t v)
{
    // The list index is the value minus the parameter's minimum. With Min 1 and three choices, 3
    // selects index 2, while 0 or 4 leave the selection as it is.
    if (v >= p.Min && v - p.Min < list.count())
        list.setCurrentIndex(v - p.Min);
}

// A small coloured square standing for a white-balance channel.
QLabel* makeSwatch(QWidget& parent, const QString& name, QColor colour)
{
    // The swatch is a 14-pixel square in an 18-pixel-wide label. The returned pointer is owned by
    // the label's Qt parent.
    auto label = std::make_unique<QLabel>(&parent);
    label->setObjectName(name);
    QPixmap pm(14, 14);
    pm.fill(colour);
    label->setPixmap(pm);
    label->setFixedWidth(18);
    return label.release();
}

template <class W>
W* named(std::unique_ptr<W> w, const char* name)
{
    // Sets the object name and releases ownership. The widget is owned only through its Qt parent
    // or the layout it is put into.
    w->setObjectName(QString::fromLatin1(name));
    return w.release();
}

QToolButton* makeToolButton(QWidget& parent, const char* name, const QString& text, const QString& hint)
{
    auto b = std::make_unique<QToolButton>(&parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Tool buttons take no keyboard focus, so clicking one leaves the focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b.release();
}

state::DialogAnswer showMessageBox(QWidget* parent, const QString& text, const QString& caption,
    state::DialogIcon icon, state::DialogButtons buttons)
{
    // Question and Error map to their message box icons; any other icon is shown as Information.
    const QMessageBox::Icon qicon = icon == state::DialogIcon::Question ? QMessageBox::Question
        : icon == state::DialogIcon::Error                           ? QMessageBox::Critical
                                                                     : QMessageBox::Information;
    QMessageBox::StandardButtons qbuttons;
    switch (buttons) {
    case state::DialogButtons::Ok:
        qbuttons = QMessageBox::Ok;
        break;
    case state::DialogButtons::OkCancel:
        qbuttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case state::DialogButtons::YesNo:
        qbuttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case state::DialogButtons::YesNoCancel:
        qbuttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(qicon, caption, text, qbuttons, parent);
    // Boxes that offer No (YesNo and YesNoCancel) make it the default button.
    if (qbuttons & QMessageBox::No)
        box.setDefaultButton(QMessageBox::No);
    // Ok, Yes and No map across; any other result of the box counts as Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return state::DialogAnswer::Ok;
    case QMessageBox::Yes:
        return state::DialogAnswer::Yes;
    case QMessageBox::No:
        return state::DialogAnswer::No;
    default:
        return state::DialogAnswer::Cancel;
    }
}

} // namespace

TEditorPage::TEditorPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PageEditor"));
    // The default question hook returns true only for Yes, with No as the default button. Like the
    // other hooks, it is a member that can be replaced.
    AskQuestion = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Dravik"), text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No)
            == QMessageBox::Yes;
    };

    AskPresetName = [this](QString& name) { return TFormNewPreset::Ask(this, name); };
    MessageBox = [this](const QString& text, const QString& caption, state::DialogIcon icon,
                     state::DialogButtons buttons) { return showMessageBox(this, text, caption, icon, buttons); };

    auto outer = std::make_unique<QHBoxLayout>();
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Left: tools above the image, the image, the bottom strip's place.
    auto left = std::make_unique<QWidget>(this);
    auto leftLayout = std::make_unique<QVBoxLayout>();
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto tools = std::make_unique<QWidget>(left.get());
    tools->setObjectName(QStringLiteral("PanelEditorTools"));
    BuildToolRow(*tools);
    leftLayout->addWidget(tools.release());
    auto image = std::make_unique<QWidget>(left.get());
    FPanelImgEditor = named(std::move(image), "PanelImgEditor");
    auto imageLayout = std::make_unique<QVBoxLayout>();
    imageLayout->setContentsMargins(0, 0, 0, 0);
    FPanelImgEditor->setLayout(imageLayout.release());
    leftLayout->addWidget(FPanelImgEditor, 1);
    auto bottom = std::make_unique<QWidget>(left.get());
    FPanelEditorBottom = named(std::move(bottom), "PanelEditorBottom");
    auto bottomLayout = std::make_unique<QVBoxLayout>();
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    FPanelEditorBottom->setLayout(bottomLayout.release());
    leftLayout->addWidget(FPanelEditorBottom);
    left->setLayout(leftLayout.release());
    outer->addWidget(left.release(), 1);

    outer->addWidget(BuildParameterPanel());
    setLayout(outer.release());

    // The preset adapter needs FCB_EditorPreset, so it is made only after BuildParameterPanel.
    // UpdateLinkedControls likewise needs the exposure and white-balance rows. The undo and redo
    // buttons start disabled.
    FEditorPresetCombo = std::make_unique<QtPresetComboBox>(*FCB_EditorPreset, [this] { CB_EditorPresetChange(); });
    UpdateLinkedControls();
    UpdateHistoryButtons(false, false);
}

TEditorPage::~TEditorPage() = default;

void TEditorPage::BuildToolRow(QWidget& host)
{
    auto row = std::make_unique<QHBoxLayout>();
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    FButtonUndo = makeToolButton(host, "ButtonUndo", QStringLiteral("↶"), QStringLiteral("Отменить действие (Ctrl+Z)"));
    FButtonRedo = makeToolButton(host, "ButtonRedo", QStringLiteral("↷"),
        QStringLiteral("Повторить действие (Ctrl+Shift+Z)"));
    FButtonRotateCW = makeToolButton(host, "ButtonRotateCW", QStringLiteral("+90°"),
        QStringLiteral("Повернуть на 90 градусов по часовой стрелке"));
    FButtonRotateCCW = makeToolButton(host, "ButtonRotateCCW", QStringLiteral("-90°"),
        QStringLiteral("Повернуть на 90 градусов против часовой стрелки"));
    FButtonResetParams = makeToolButton(host, "ButtonResetParams", QStringLiteral("Сбросить все"),
        QStringLiteral("Установить все параметры в исходное состояние"));
    // The caption begins with a Latin C, as the program has always shown it.
    FButtonCompare = makeToolButton(host, "ButtonCompare", QStringLiteral("Cравнить"),
        QStringLiteral("Зажмите, чтобы сравнить с оригиналом"));
    FButtonCrop = makeToolButton(host, "ButtonCrop", QStringLiteral("Кадрировать"), QStringLiteral("Кадрировать"));
    for (QToolButton* b : {FButtonUndo, FButtonRedo, FButtonRotateCCW, FButtonRotateCW})
        row->addWidget(b);
    row->addSpacing(12);
    for (QToolButton* b : {FButtonResetParams, FButtonCompare, FButtonCrop})
        row->addWidget(b);
    row->addStretch(1);
    host.setLayout(row.release());

    // Undo sends true and redo sends false on the same signal.
    connect(FButtonUndo, &QToolButton::clicked, this, [this] { emit undoRedoRequested(true); });
    connect(FButtonRedo, &QToolButton::clicked, this, [this] { emit undoRedoRequested(false); });
    // Both rotate buttons go through ButtonRotateCCWClick with the button as sender, and the
    // sender tells the direction.
    connect(FButtonRotateCW, &QToolButton::clicked, this, [this] { ButtonRotateCCWClick(FButtonRotateCW); });
    connect(FButtonRotateCCW, &QToolButton::clicked, this, [this] { ButtonRotateCCWClick(FButtonRotateCCW); });
    connect(FButtonResetParams, &QToolButton::clicked, this, [this] { ButtonResetParamsClick(); });
    // Compare works while held: pressing asks to show the original and releasing asks to hide it.
    connect(FButtonCompare, &QToolButton::pressed, this, &TEditorPage::originalShowRequested);
    connect(FButtonCompare, &QToolButton::released, this, &TEditorPage::originalHideRequested);
    connect(FButtonCrop, &QToolButton::clicked, this, &TEditorPage::cropRequested);
}

void TEditorPage::AddSection(QWidget& panel, QGridLayout& grid, int& row, const QString& caption)
{
    auto label = std::make_unique<QLabel>(caption, &panel);
    label->setProperty("section", true);
    // The heading spans all three grid columns and advances the caller's row counter.
    grid.addWidget(label.release(), row++, 0, 1, 3);
}

void TEditorPage::AddSliderRow(QWidget& panel, QGridLayout& grid, int& row, const state::EditorParam& p)
{
    SliderRow r;
    r.param = &p;
    QLabel* swatch = nullptr;
    // A row has either a colour swatch in column 0 beside its slider, or a caption label on its
    // own full-width row above it, or neither when the table gives no label. Without a swatch the
    // slider spans columns 0 and 1; the number field is always in column 2.
    if (p.Panel.Swatch) {
        swatch = makeSwatch(panel, latin1(p.Panel.Label), QColor::fromRgb(p.Panel.Swatch));
    } else if (!p.Panel.Label.empty()) {
        auto label = std::make_unique<QLabel>(utf8(p.Panel.Caption), &panel);
        label->setObjectName(latin1(p.Panel.Label));
        label->setWordWrap(true);
        r.label = label.release();
        grid.addWidget(r.label, row++, 0, 1, 3);
    }

    auto slider = std::make_unique<QSlider>(Qt::Horizontal, &panel);
    slider->setObjectName(latin1(p.Control));
    slider->setRange(p.Min, p.Max);
    slider->setTickInterval(p.Tick);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setPageStep(p.Tick);
    slider->setValue(p.Default);
    r.trackBar = slider.release();

    // The description found here is dereferenced, so every slider parameter's SpinEdit name must
    // be known to findSpinEditDescription.
    const SpinEditDescription* sd = findSpinEditDescription(latin1(p.SpinEdit));
    r.spinEdit = createSpinEdit(*sd, panel);
    r.spinEdit->SetMinValue(p.Min);
    r.spinEdit->SetMaxValue(p.Max);
    if (p.Default != 0)
        r.spinEdit->SetValue(p.Default);
    r.spinEdit->setFixedWidth(58);

    if (swatch) {
        grid.addWidget(swatch, row, 0);
        grid.addWidget(r.trackBar, row, 1);
    } else {
        grid.addWidget(r.trackBar, row, 0, 1, 2);
    }
    grid.addWidget(r.spinEdit, row++, 2);

    const EditorValue value = p.Value;
    // Slider changes reach ControlChanged with the row's EditorValue. Field edits reach
    // SpinEditChange, which moves the slider and so comes back through the same path.
    connect(r.trackBar, &QSlider::valueChanged, this, [this, value](int v) { ControlChanged(value, v); });
    connectSpinEditEvents(*r.spinEdit, *sd, this, [this](TsKdSpinEdit* s) { SpinEditChange(s); }, {});
    FRows[value] = r;
}

void TEditorPage::AddListRow(QWidget& panel, QGridLayout& grid, int& row, const state::EditorParam& p)
{
    auto list = std::make_unique<QComboBox>(&panel);
    list->setObjectName(latin1(p.Control));
    for (std::string_view choice : p.Panel.Choices)
        list->addItem(utf8(choice));
    // The list index is the value minus the minimum, and a change reports first + index. With Min
    // 1, choosing the third entry sends 3.
    list->setCurrentIndex(p.Default - p.Min);
    grid.addWidget(list.get(), row++, 0, 1, 3);
    const EditorValue value = p.Value;
    const int first = p.Min;
    connect(list.get(), &QComboBox::currentIndexChanged, this,
        [this, value, first](int index) { ControlChanged(value, first + index); });
    FLists[value] = list.release();
}

// The groups of one tab, each under its heading, with the rows of the parameter table that belong
// to it in the table's order.
void TEditorPage::AddGroups(QWidget& panel, QGridLayout& grid, int& row, state::EditorTab tab)
{
    // Groups are taken in the table's order, and within each group the parameters are taken in the
    // table's order. A parameter with choices becomes a list; any other becomes a slider row. The
    // white-balance group gets its three mode buttons right after its heading.
    for (const state::EditorGroupEntry& g : state::kEditorGroups) {
        if (g.Tab != tab)
            continue;
        AddSection(panel, grid, row, utf8(g.Caption));
        if (g.Group == state::EditorGroup::WhiteBalance)
            AddWhiteBalanceModes(panel, grid, row);
        for (const state::EditorParam& p : state::EditorParams()) {
            if (p.Panel.Group != g.Group)
                continue;
            if (p.Panel.Choices.empty())
                AddSliderRow(panel, grid, row, p);
            else
                AddListRow(panel, grid, row, p);
        }
    }
}

void TEditorPage::AddWhiteBalanceModes(QWidget& panel, QGridLayout& grid, int& row)
{
    FRB_RAW_UseAutoWB = named(std::make_unique<QRadioButton>(QStringLiteral("Автоматическая настройка"), &panel),
        "RB_RAW_UseAutoWB");
    FRB_RAW_UseCameraWB = named(std::make_unique<QRadioButton>(QStringLiteral("Настройки камеры"), &panel),
        "RB_RAW_UseCameraWB");
    FRB_RAW_ManualWB = named(std::make_unique<QRadioButton>(QStringLiteral("Ручная корректировка"), &panel),
        "RB_RAW_ManualWB");
    // Automatic is checked before the toggled connections exist, so this starting state reaches
    // neither the linked controls nor a document.
    FRB_RAW_UseAutoWB->setChecked(true);
    for (QRadioButton* rb : {FRB_RAW_UseAutoWB, FRB_RAW_UseCameraWB, FRB_RAW_ManualWB}) {
        grid.addWidget(rb, row++, 0, 1, 3);
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // toggled also fires for the button losing its check. Only the newly checked one
            // updates the linked controls and, once a document is bound, sends the mode.
            if (!on)
                return;
            UpdateLinkedControls();
            if (FDoc)
                FDoc->setWhiteBalance(FRB_RAW_ManualWB->isChecked() ? raw::wbManual
                        : FRB_RAW_UseCameraWB->isChecked()          ? raw::wbFromCamera
                                                                     : raw::wbAutomatic);
        });
    }
}

QWidget* TEditorPage::BuildParameterPanel()
{
    auto panel = std::make_unique<QWidget>(this);
    panel->setObjectName(QStringLiteral("PanelEditorParams"));
    panel->setFixedWidth(kParameterPanelWidth);
    auto v = std::make_unique<QVBoxLayout>();
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(6);

    // Presets.
    auto presetRow = std::make_unique<QHBoxLayout>();
    presetRow->setSpacing(4);
    presetRow->addWidget(std::make_unique<QLabel>(QStringLiteral("Пресеты:"), panel.get()).release());
    auto combo = std::make_unique<QComboBox>(panel.get());
    FCB_EditorPreset = named(std::move(combo), "CB_EditorPreset");
    presetRow->addWidget(FCB_EditorPreset, 1);
    FButtonEditorPresetSave = makeToolButton(*panel, "ButtonEditorPresetSave", QStringLiteral("💾"),
        QStringLiteral("Сохранить параметры в пресет"));
    FButtonEditorPresetSave->setText(QStringLiteral("+"));
    FButtonEditorPresetDelete = makeToolButton(*panel, "ButtonEditorPresetDelete", QStringLiteral("−"),
        QStringLiteral("Удалить пресет"));
    // Deletion stays disabled until UpdatePresetDeleteButton finds a non-standard preset selected.
    FButtonEditorPresetDelete->setEnabled(false);
    presetRow->addWidget(FButtonEditorPresetSave);
    presetRow->addWidget(FButtonEditorPresetDelete);
    v->addLayout(presetRow.release());
    connect(FCB_EditorPreset, &QComboBox::currentIndexChanged, this, [this] { CB_EditorPresetChange(); });
    connect(FButtonEditorPresetSave, &QToolButton::clicked, this, &TEditorPage::presetSaveRequested);
    connect(FButtonEditorPresetDelete, &QToolButton::clicked, this, &TEditorPage::presetDeleteRequested);

    auto tabs = std::make_unique<QTabWidget>(panel.get());
    FPageControlEditor = named(std::move(tabs), "PageControlEditor");
    FPageControlEditor->setUsesScrollButtons(false);

    // Tabs 1 and 2: development.
    const struct {
        state::EditorTab tab;
        const char* name;
        const char* caption;
    } plainTabs[] = {{state::EditorTab::Main, "TabSheetMain", "  Основное  "},
        {state::EditorTab::Noise, "TabSheetNoise", "  Шумы  "}};
    for (const auto& t : plainTabs) {
        auto page = std::make_unique<QWidget>();
        page->setObjectName(QString::fromLatin1(t.name));
        auto grid = std::make_unique<QGridLayout>();
        // Column 1 takes the spare width, and the empty row after the last one takes the spare
        // height, which keeps the rows at the top.
        grid->setColumnStretch(1, 1);
        int row = 0;
        AddGroups(*page, *grid, row, t.tab);
        grid->setRowStretch(row, 1);
        page->setLayout(grid.release());
        FPageControlEditor->addTab(page.release(), QString::fromUtf8(t.caption));
    }
    // FRows.at throws unless the two tabs above built the exposure rows, so those parameters must
    // belong to the Main or Noise tab.
    FLabelExpCorr = FRows.at(EditorValue::ExposureShift).label;
    FLabelExpPreserveHl = FRows.at(EditorValue::ExposurePreserveHls).label;
    // Tab 3: corrections and levels.
    {
        auto page = std::make_unique<QWidget>();
        page->setObjectName(QStringLiteral("TabSheetPostProc"));
        auto pv = std::make_unique<QVBoxLayout>();
        pv->setContentsMargins(0, 0, 0, 0);
        auto post = std::make_unique<QWidget>(page.get());
        post->setObjectName(QStringLiteral("PanelPostProc"));
        auto grid = std::make_unique<QGridLayout>();
        grid->setColumnStretch(1, 1);
        int row = 0;
        AddGroups(*post, *grid, row, state::EditorTab::PostProcessing);
        AddSection(*post, *grid, row, QStringLiteral("Уровни:"));
        post->setLayout(grid.release());
        pv->addWidget(post.release());
        auto levels = std::make_unique<QWidget>(page.get());
        FPanelLevels = named(std::move(levels), "PanelLevels");
        auto lv = std::make_unique<QVBoxLayout>();
        lv->setContentsMargins(0, 0, 0, 0);
        auto placeholder = std::make_unique<QWidget>(FPanelLevels);
        // The placeholder holds the levels panel's place until SetLevelsPanel swaps the real panel
        // in.
        FLevelsPanel = named(std::move(placeholder), "LevelsPanelPlaceholder");
        FLevelsPanel->setMinimumHeight(120);
        lv->addWidget(FLevelsPanel);
        FPanelLevels->setLayout(lv.release());
        pv->addWidget(FPanelLevels, 1);
        page->setLayout(pv.release());
        // The corrections and the levels panel are taller than the tab at the window's designed
        // size: the tab scrolls rather than cutting the output levels off.
        auto scroll = std::make_unique<QScrollArea>();
        scroll->setObjectName(QStringLiteral("ScrollBoxPostProc"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(page.release());
        FPageControlEditor->addTab(scroll.release(), QStringLiteral("  Пост-обработка  "));
    }
    v->addWidget(FPageControlEditor, 1);

    auto saveAs = named(std::make_unique<QPushButton>(QStringLiteral("СОХРАНИТЬ КАК ИЗОБРАЖЕНИЕ"), panel.get()),
        "ButtonEditorSaveAsImg");
    auto oneClick
        = named(std::make_unique<QPushButton>(QStringLiteral("СОХРАНИТЬ В 1 КЛИК"), panel.get()), "ButtonSaveOneClick");
    auto batch = named(std::make_unique<QPushButton>(QStringLiteral("ПАКЕТНАЯ ОБРАБОТКА"), panel.get()),
        "ButtonEditorBatchProc");
    for (QPushButton* b : {saveAs, oneClick, batch})
        v->addWidget(b);
    FButtonEditorSaveAsImg = saveAs;
    FButtonSaveOneClick = oneClick;
    FButtonEditorBatchProc = batch;
    connect(saveAs, &QPushButton::clicked, this, &TEditorPage::saveAsImageRequested);
    connect(oneClick, &QPushButton::clicked, this, &TEditorPage::saveOneClickRequested);
    connect(batch, &QPushButton::clicked, this, &TEditorPage::batchProcessingRequested);

    panel->setLayout(v.release());
    return panel.release();
}

void TEditorPage::SetLevelsPanel(QWidget* panel)
{
    // A null panel, or the one already shown, is ignored. Whatever FLevelsPanel currently is gets
    // deleted after it is swapped out of the layout, so a second call deletes the panel given by
    // the first.
    if (!panel || panel == FLevelsPanel)
        return;
    QLayout* l = FPanelLevels->layout();
    l->replaceWidget(FLevelsPanel, panel);
    delete FLevelsPanel; // the placeholder
    FLevelsPanel = panel;
    FLevelsPanel->setParent(FPanelLevels);
    FLevelsPanel->show();
}

QString TEditorPage::ExposureLabelText(int ExposureShift)
{
    // A shift of zero reads as automatic; any other shift leaves the caption ending after the
    // colon.
    return QStringLiteral("Коррекция экспозиции: ") + (ExposureShift == 0 ? QStringLiteral("Авто") : QString());
}

QSlider* TEditorPage::TrackBar(EditorValue value) const
{
    // Only slider rows are in FRows, so a value shown by a list, or one not in the table, gives
    // nullptr.
    const auto it = FRows.find(value);
    return it == FRows.end() ? nullptr : it->second.trackBar;
}

TsKdSpinEdit* TEditorPage::SpinEdit(EditorValue value) const
{
    const auto it = FRows.find(value);
    return it == FRows.end() ? nullptr : it->second.spinEdit;
}

const TEditorPage::SliderRow* TEditorPage::RowOfTrackBar(const QObject* trackBar) const
{
    // A linear search over the slider rows; the result is nullptr when the object is no row's
    // track bar.
    for (const auto& [value, row] : FRows) {
        if (row.trackBar == trackBar)
            return &row;
    }
    return nullptr;
}

const TEditorPage::SliderRow* TEditorPage::RowOfSpinEdit(const QObject* spinEdit) const
{
    for (const auto& [value, row] : FRows) {
        if (row.spinEdit == spinEdit)
            return &row;
    }
    return nullptr;
}

void TEditorPage::Bind(editor::EditDocument& Doc)
{
    // The page shows the document at once, and again after every changed signal.
    FDoc = &Doc;
    connect(&Doc, &editor::EditDocument::changed, this, [this] { ShowState(); });
    ShowState();
}

void TEditorPage::ShowState()
{
    if (!FDoc)
        return;
    const state::TEditorParamState& s = FDoc->state();
    for (const auto& [value, row] : FRows) {
        const int v = FDoc->value(value);
        // Signals are blocked so that setting a control here does not run ControlChanged and write
        // the value back into the document.
        const QSignalBlocker barBlock(row.trackBar);
        const QSignalBlocker editBlock(row.spinEdit);
        row.trackBar->setValue(v);
        // The field gets the slider's value, already clamped to its range, rather than the raw
        // one. The field being typed in (FTyping) keeps its text.
        if (row.spinEdit != FTyping)
            row.spinEdit->SetValue(row.trackBar->value());
    }
    for (const auto& [value, list] : FLists) {
        const QSignalBlocker block(list);
        showChoice(*list, state::EditorParamOf(value), FDoc->value(value));
    }
    QRadioButton* wb = s.WhiteBalance == raw::wbManual ? FRB_RAW_ManualWB
        : s.WhiteBalance == raw::wbFromCamera           ? FRB_RAW_UseCameraWB
                                                        : FRB_RAW_UseAutoWB;
    for (QRadioButton* rb : {FRB_RAW_UseAutoWB, FRB_RAW_UseCameraWB, FRB_RAW_ManualWB}) {
        const QSignalBlocker block(rb);
        rb->setChecked(rb == wb);
    }
    if (FQuickPreview) {
        const QSignalBlocker block(FQuickPreview);
        FQuickPreview->setChecked(s.HalfSize);
    }
    // UpdateLinkedControls runs last, once the white-balance buttons and the exposure slider hold
    // the document's values.
    UpdateLinkedControls();
}

// A control the user (or a test acting as one) changed: its number field follows, and the value
// goes into the document.
void TEditorPage::ControlChanged(EditorValue Value, int Position)
{
    // The field follows the control unless the change came from typing in that field. Its signals
    // are blocked so that SpinEditChange is not re-entered.
    if (const auto it = FRows.find(Value); it != FRows.end() && it->second.spinEdit != FTyping) {
        const QSignalBlocker block(it->second.spinEdit);
        it->second.spinEdit->SetValue(Position);
    }
    UpdateLinkedControls();
    if (FDoc)
        FDoc->setValue(Value, Position);
}

void TEditorPage::UpdateLinkedControls()
{
    const int expShift = TrackBar(EditorValue::ExposureShift)->value();
    FLabelExpCorr->setText(ExposureLabelText(expShift));
    // Highlight preservation is enabled only for a positive exposure shift; at 0 (shown as
    // automatic) or below, its slider, field and caption are disabled. The white-balance sliders
    // and fields are enabled only in manual mode.
    const bool preserve = expShift > 0;
    TrackBar(EditorValue::ExposurePreserveHls)->setEnabled(preserve);
    SpinEdit(EditorValue::ExposurePreserveHls)->setEnabled(preserve);
    FLabelExpPreserveHl->setEnabled(preserve);
    const bool manual = FRB_RAW_ManualWB->isChecked();
    for (EditorValue v : {EditorValue::WBRed, EditorValue::WBGreen, EditorValue::WBBlue}) {
        TrackBar(v)->setEnabled(manual);
        SpinEdit(v)->setEnabled(manual);
    }
}

void TEditorPage::SpinEditChange(TsKdSpinEdit* Sender)
{
    const SliderRow* row = RowOfSpinEdit(Sender);
    if (!row)
        return;
    QString text = Sender->Text();
    // One trailing percent sign is dropped, so "25%" gives 25. A lone "%", or any text that is not
    // a whole decimal number, is ignored.
    if (text.size() > 1 && text.endsWith(u'%'))
        text.chop(1);
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return;
    // The track bar limits it to its range; the field being typed in keeps what was typed.
    FTyping = Sender;
    // While FTyping is set, ControlChanged leaves this field alone. Typing 500 into a 0–100 row
    // moves the slider, and with it the document, to 100, while the field keeps showing 500.
    row->trackBar->setValue(v);
    FTyping = nullptr;
}

void TEditorPage::CB_EditorPresetChange()
{
    // Reached by a user's selection or through runChangeHandler; selections made through
    // QtPresetComboBox are signal-blocked and do not arrive here.
    UpdatePresetDeleteButton();
    emit presetChanged();
}

void TEditorPage::UpdatePresetDeleteButton()
{
    const int index = FCB_EditorPreset->currentIndex();
    const state::TPresetEntry* entry = FEditorPresets ? FEditorPresets->Entry(index) : nullptr;
    // Deletion is allowed only for a selected user preset. No selection, no preset list, no entry
    // at the index, or a standard entry all disable it.
    const bool standard = !entry || entry->IsStandard;
    FButtonEditorPresetDelete->setEnabled(index >= 0 && !standard);
}

void TEditorPage::UpdateHistoryButtons(bool CanUndo, bool CanRedo)
{
    FButtonUndo->setEnabled(CanUndo);
    FButtonRedo->setEnabled(CanRedo);
}

void TEditorPage::ButtonRotateCCWClick(QObject* Sender)
{
    // The controller turns the picture and its crop frame and re-develops at once.
    emit rotateRequested(Sender == FButtonRotateCW);
}

void TEditorPage::ButtonResetParamsClick()
{
    // Nothing is reset unless the answer is Yes; the default hook's default button is No.
    if (!AskQuestion(QStringLiteral("Вы действительно хотите выполнить сброс всех настроек?")))
        return;
    emit resetParamsRequested();
}

// What the controls show

bool TEditorPage::isWhiteBalanceChecked(raw::TWhiteBalance mode) const
{
    // A mode outside the three known ones reports false.
    switch (mode) {
    case raw::wbAutomatic:
        return FRB_RAW_UseAutoWB->isChecked();
    case raw::wbFromCamera:
        return FRB_RAW_UseCameraWB->isChecked();
    case raw::wbManual:
        return FRB_RAW_ManualWB->isChecked();
    }
    return false;
}

void TEditorPage::checkWhiteBalance(raw::TWhiteBalance mode)
{
    // No signals are blocked, so checking a different button runs the toggled handler, which
    // updates the linked controls and the bound document's white balance.
    switch (mode) {
    case raw::wbAutomatic:
        FRB_RAW_UseAutoWB->setChecked(true);
        break;
    case raw::wbFromCamera:
        FRB_RAW_UseCameraWB->setChecked(true);
        break;
    case raw::wbManual:
        FRB_RAW_ManualWB->setChecked(true);
        break;
    }
}

int32_t TEditorPage::value(EditorValue control) const
{
    // A list reports its minimum plus the selected index, a slider reports its position, and a
    // value with neither control gives 0.
    if (const auto it = FLists.find(control); it != FLists.end())
        return state::EditorParamOf(control).Min + it->second->currentIndex();
    const QSlider* bar = TrackBar(control);
    return bar ? bar->value() : 0;
}

void TEditorPage::setValue(EditorValue control, int32_t position)
{
    // Signals are not blocked, so a change reaches ControlChanged and the document as if the user
    // had made it. A list ignores a value outside its choices, and a slider clamps it to its
    // range.
    if (const auto it = FLists.find(control); it != FLists.end())
        showChoice(*it->second, state::EditorParamOf(control), position);
    else if (QSlider* bar = TrackBar(control))
        bar->setValue(position);
}

void TEditorPage::setBlackLevelMinimum(int32_t Minimum)
{
    // The slider's signals are blocked, so if raising the minimum pushes its value up, that change
    // is not sent to the document.
    const QSignalBlocker block(TrackBar(EditorValue::BlackLevel));
    TrackBar(EditorValue::BlackLevel)->setMinimum(Minimum);
    SpinEdit(EditorValue::BlackLevel)->SetMinValue(Minimum);
}

state::PresetComboBox* TEditorPage::presetComboBox(state::TParamsType Type)
{
    // Editor presets use this page's own adapter; any other type gets FSavePresetCombo.
    return Type == state::ptEditor ? FEditorPresetCombo.get() : FSavePresetCombo;
}

state::TSaveParamState TEditorPage::saveStateFromForm()
{
    // Without a hook, the base form's version is used. Likewise, without their hooks
    // saveStateToForm does nothing, askPresetName answers false and messageBox answers Cancel.
    return SaveStateFromForm ? SaveStateFromForm() : editor::TEditorForm::saveStateFromForm();
}

void TEditorPage::saveStateToForm(const state::TSaveParamState& State)
{
    if (SaveStateToForm)
        SaveStateToForm(State);
}

bool TEditorPage::askPresetName(QString& Name)
{
    return AskPresetName && AskPresetName(Name);
}

state::DialogAnswer TEditorPage::messageBox(const QString& Text, const QString& Caption, state::DialogIcon Icon,
    state::DialogButtons Buttons)
{
    return MessageBox ? MessageBox(Text, Caption, Icon, Buttons) : state::DialogAnswer::Cancel;
}

} // namespace dravik::app
