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

#include "EditorSliders.h"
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

// A small coloured square standing for a white-balance channel.
QLabel* makeSwatch(QWidget& parent, const char* name, QColor colour)
{
    auto label = std::make_unique<QLabel>(&parent);
    label->setObjectName(QString::fromLatin1(name));
    QPixmap pm(14, 14);
    pm.fill(colour);
    label->setPixmap(pm);
    label->setFixedWidth(18);
    return label.release();
}

template <class W>
W* named(std::unique_ptr<W> w, const char* name)
{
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
    b->setFocusPolicy(Qt::NoFocus);
    return b.release();
}

state::DialogAnswer showMessageBox(QWidget* parent, const QString& text, const QString& caption,
    state::DialogIcon icon, state::DialogButtons buttons)
{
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
    if (qbuttons & QMessageBox::No)
        box.setDefaultButton(QMessageBox::No);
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

    connect(FButtonUndo, &QToolButton::clicked, this, [this] { emit undoRedoRequested(true); });
    connect(FButtonRedo, &QToolButton::clicked, this, [this] { emit undoRedoRequested(false); });
    connect(FButtonRotateCW, &QToolButton::clicked, this, [this] { ButtonRotateCCWClick(FButtonRotateCW); });
    connect(FButtonRotateCCW, &QToolButton::clicked, this, [this] { ButtonRotateCCWClick(FButtonRotateCCW); });
    connect(FButtonResetParams, &QToolButton::clicked, this, [this] { ButtonResetParamsClick(); });
    connect(FButtonCompare, &QToolButton::pressed, this, &TEditorPage::originalShowRequested);
    connect(FButtonCompare, &QToolButton::released, this, &TEditorPage::originalHideRequested);
    connect(FButtonCrop, &QToolButton::clicked, this, &TEditorPage::cropRequested);
}

void TEditorPage::AddSection(QWidget& panel, QGridLayout& grid, int& row, const QString& caption)
{
    auto label = std::make_unique<QLabel>(caption, &panel);
    label->setProperty("section", true);
    grid.addWidget(label.release(), row++, 0, 1, 3);
}

void TEditorPage::AddSliderRow(QWidget& panel, QGridLayout& grid, int& row, EditorValue value)
{
    const EditorSliderDescription* d = findEditorSlider(value);
    SliderRow r;
    r.description = d;
    QLabel* swatch = nullptr;
    switch (value) {
    case EditorValue::WBRed:
        swatch = makeSwatch(panel, "ShapeWBRed", QColor(0xE0, 0x40, 0x40));
        break;
    case EditorValue::WBGreen:
        swatch = makeSwatch(panel, "ShapeWBGreen", QColor(0x40, 0xC0, 0x40));
        break;
    case EditorValue::WBBlue:
        swatch = makeSwatch(panel, "ShapeWBBlue", QColor(0x40, 0x70, 0xE0));
        break;
    default: {
        auto label = std::make_unique<QLabel>(QString::fromUtf8(d->caption), &panel);
        label->setObjectName(QString::fromLatin1(d->labelName));
        label->setWordWrap(true);
        r.label = label.release();
        grid.addWidget(r.label, row++, 0, 1, 3);
        break;
    }
    }

    const state::EditorParam& range = state::EditorParamOf(value);
    auto slider = std::make_unique<QSlider>(Qt::Horizontal, &panel);
    slider->setObjectName(QString::fromLatin1(range.Control.data(), qsizetype(range.Control.size())));
    slider->setRange(range.Min, range.Max);
    slider->setTickInterval(range.Tick);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setPageStep(range.Tick);
    slider->setValue(0);
    r.trackBar = slider.release();

    const SpinEditDescription* sd
        = findSpinEditDescription(QString::fromLatin1(range.SpinEdit.data(), qsizetype(range.SpinEdit.size())));
    r.spinEdit = createSpinEdit(*sd, panel);
    r.spinEdit->SetMinValue(range.Min);
    r.spinEdit->SetMaxValue(range.Max);
    r.spinEdit->setFixedWidth(58);

    if (swatch) {
        grid.addWidget(swatch, row, 0);
        grid.addWidget(r.trackBar, row, 1);
    } else {
        grid.addWidget(r.trackBar, row, 0, 1, 2);
    }
    grid.addWidget(r.spinEdit, row++, 2);

    connect(r.trackBar, &QSlider::valueChanged, this, [this, value](int v) { ControlChanged(value, v); });
    connectSpinEditEvents(*r.spinEdit, *sd, this, [this](TsKdSpinEdit* s) { SpinEditChange(s); }, {});
    FRows[value] = r;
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

    // Tab 1: white balance, gamma and exposure.
    {
        auto page = std::make_unique<QWidget>();
        page->setObjectName(QStringLiteral("TabSheetMain"));
        auto grid = std::make_unique<QGridLayout>();
        grid->setColumnStretch(1, 1);
        int row = 0;
        AddSection(*page, *grid, row, QStringLiteral("Баланс белого:"));
        FRB_RAW_UseAutoWB = named(std::make_unique<QRadioButton>(QStringLiteral("Автоматическая настройка"), page.get()),
            "RB_RAW_UseAutoWB");
        FRB_RAW_UseCameraWB = named(std::make_unique<QRadioButton>(QStringLiteral("Настройки камеры"), page.get()),
            "RB_RAW_UseCameraWB");
        FRB_RAW_ManualWB = named(std::make_unique<QRadioButton>(QStringLiteral("Ручная корректировка"), page.get()),
            "RB_RAW_ManualWB");
        FRB_RAW_UseAutoWB->setChecked(true);
        for (QRadioButton* rb : {FRB_RAW_UseAutoWB, FRB_RAW_UseCameraWB, FRB_RAW_ManualWB}) {
            grid->addWidget(rb, row++, 0, 1, 3);
            connect(rb, &QRadioButton::toggled, this, [this](bool on) {
                if (!on)
                    return;
                UpdateLinkedControls();
                if (FDoc)
                    FDoc->setWhiteBalance(FRB_RAW_ManualWB->isChecked() ? raw::wbManual
                            : FRB_RAW_UseCameraWB->isChecked()          ? raw::wbFromCamera
                                                                         : raw::wbAutomatic);
            });
        }
        AddSliderRow(*page, *grid, row, EditorValue::WBRed);
        AddSliderRow(*page, *grid, row, EditorValue::WBGreen);
        AddSliderRow(*page, *grid, row, EditorValue::WBBlue);
        AddSection(*page, *grid, row, QStringLiteral("Гамма-коррекция и экспозиция:"));
        AddSliderRow(*page, *grid, row, EditorValue::Gamma);
        AddSliderRow(*page, *grid, row, EditorValue::ExposureShift);
        FLabelExpCorr = FRows[EditorValue::ExposureShift].label;
        AddSliderRow(*page, *grid, row, EditorValue::ExposurePreserveHls);
        FLabelExpPreserveHl = FRows[EditorValue::ExposurePreserveHls].label;
        grid->setRowStretch(row, 1);
        page->setLayout(grid.release());
        FPageControlEditor->addTab(page.release(), QStringLiteral("  Основное  "));
    }
    // Tab 2: noise and black level.
    {
        auto page = std::make_unique<QWidget>();
        page->setObjectName(QStringLiteral("TabSheetNoise"));
        auto grid = std::make_unique<QGridLayout>();
        grid->setColumnStretch(1, 1);
        int row = 0;
        AddSection(*page, *grid, row, QStringLiteral("Подавление шумов:"));
        FCB_NoiseReductionFBDD = named(std::make_unique<QComboBox>(page.get()), "CB_NoiseReductionFBDD");
        FCB_NoiseReductionFBDD->addItems({QStringLiteral("Не использовать"), QStringLiteral("Легкое подавление шумов"),
            QStringLiteral("Полное подавление шумов")});
        grid->addWidget(FCB_NoiseReductionFBDD, row++, 0, 1, 3);
        connect(FCB_NoiseReductionFBDD, &QComboBox::currentIndexChanged, this,
            [this](int index) { ControlChanged(EditorValue::NoiseReductionFBDD, index); });
        AddSection(*page, *grid, row, QStringLiteral("Подавление импульсных шумов:"));
        AddSliderRow(*page, *grid, row, EditorValue::NoiseReductionLuminance);
        AddSliderRow(*page, *grid, row, EditorValue::NoiseReductionColor);
        AddSection(*page, *grid, row, QStringLiteral("Контраст:"));
        AddSliderRow(*page, *grid, row, EditorValue::BlackLevel);
        grid->setRowStretch(row, 1);
        page->setLayout(grid.release());
        FPageControlEditor->addTab(page.release(), QStringLiteral("  Шумы  "));
    }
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
        AddSection(*post, *grid, row, QStringLiteral("Яркость, контраст, насыщенность:"));
        AddSliderRow(*post, *grid, row, EditorValue::Brightness);
        AddSliderRow(*post, *grid, row, EditorValue::Contrast);
        AddSliderRow(*post, *grid, row, EditorValue::Saturation);
        AddSliderRow(*post, *grid, row, EditorValue::Hue);
        AddSection(*post, *grid, row, QStringLiteral("Уровни:"));
        post->setLayout(grid.release());
        pv->addWidget(post.release());
        auto levels = std::make_unique<QWidget>(page.get());
        FPanelLevels = named(std::move(levels), "PanelLevels");
        auto lv = std::make_unique<QVBoxLayout>();
        lv->setContentsMargins(0, 0, 0, 0);
        auto placeholder = std::make_unique<QWidget>(FPanelLevels);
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
    return QStringLiteral("Коррекция экспозиции: ") + (ExposureShift == 0 ? QStringLiteral("Авто") : QString());
}

QSlider* TEditorPage::TrackBar(EditorValue value) const
{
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
        const QSignalBlocker barBlock(row.trackBar);
        const QSignalBlocker editBlock(row.spinEdit);
        row.trackBar->setValue(v);
        if (row.spinEdit != FTyping)
            row.spinEdit->SetValue(row.trackBar->value());
    }
    {
        const QSignalBlocker block(FCB_NoiseReductionFBDD);
        if (s.NoiseReductionFBDD >= 0 && s.NoiseReductionFBDD < FCB_NoiseReductionFBDD->count())
            FCB_NoiseReductionFBDD->setCurrentIndex(s.NoiseReductionFBDD);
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
    UpdateLinkedControls();
}

// A control the user (or a test acting as one) changed: its number field follows, and the value
// goes into the document.
void TEditorPage::ControlChanged(EditorValue Value, int Position)
{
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
    if (text.size() > 1 && text.endsWith(u'%'))
        text.chop(1);
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return;
    // The track bar limits it to its range; the field being typed in keeps what was typed.
    FTyping = Sender;
    row->trackBar->setValue(v);
    FTyping = nullptr;
}

void TEditorPage::CB_EditorPresetChange()
{
    UpdatePresetDeleteButton();
    emit presetChanged();
}

void TEditorPage::UpdatePresetDeleteButton()
{
    const int index = FCB_EditorPreset->currentIndex();
    const state::TPresetEntry* entry = FEditorPresets ? FEditorPresets->Entry(index) : nullptr;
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
    if (!AskQuestion(QStringLiteral("Вы действительно хотите выполнить сброс всех настроек?")))
        return;
    emit resetParamsRequested();
}

// What the controls show

bool TEditorPage::isWhiteBalanceChecked(raw::TWhiteBalance mode) const
{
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
    if (control == EditorValue::NoiseReductionFBDD)
        return FCB_NoiseReductionFBDD->currentIndex();
    const QSlider* bar = TrackBar(control);
    return bar ? bar->value() : 0;
}

void TEditorPage::setValue(EditorValue control, int32_t position)
{
    if (control == EditorValue::NoiseReductionFBDD) {
        if (position >= 0 && position < FCB_NoiseReductionFBDD->count())
            FCB_NoiseReductionFBDD->setCurrentIndex(position);
        return;
    }
    if (QSlider* bar = TrackBar(control))
        bar->setValue(position);
}

void TEditorPage::setBlackLevelMinimum(int32_t Minimum)
{
    const QSignalBlocker block(TrackBar(EditorValue::BlackLevel));
    TrackBar(EditorValue::BlackLevel)->setMinimum(Minimum);
    SpinEdit(EditorValue::BlackLevel)->SetMinValue(Minimum);
}

state::PresetComboBox* TEditorPage::presetComboBox(state::TParamsType Type)
{
    return Type == state::ptEditor ? FEditorPresetCombo.get() : FSavePresetCombo;
}

state::TSaveParamState TEditorPage::saveStateFromForm()
{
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
