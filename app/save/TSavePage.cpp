/*
 * Runs the save page: the format, size, JPEG and preset controls, an original and an optimised
 * preview in two tabs, and the writing of files. Every control change goes through
 * SaveParamsChanged. It keeps the pixel and percent edits in the photograph's proportions,
 * re-selects the preset the settings match and restarts a single-shot timer. When the timer fires
 * and FPreviewState settles on the settings, a job goes to FWorker, and previewDone shows its
 * encoding, file size and quality. A save reuses the preview's writer; while that preview is
 * pending or stale, FSaveAfterPreview defers the save to previewDone or previewRefined. One-click
 * saves post a preset's settings to a second worker and write without a preview.
 */
#include "TSavePage.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/BitmapView.h"
#include "widgets/SpinEditDescription.h"
#include "widgets/StripPlace.h"
#include "widgets/TImageZoomForm.h"
#include "widgets/TsKdSpinEdit.h"
#include "widgets/ZoomImageView.h"
#include "output/SafeFileWriter.h"
#include "state/SettingsStore.h"
#include "state/SaveStateForms.h"
#include "state/TPresets.h"

namespace dravik::app {

using state::SaveValue;

namespace {

const QString kCaption = QStringLiteral("Сохранение изображения");
// The folder the last file was saved into; the save dialog opens there next time.
const QString kLastSaveFolder = QStringLiteral("LastSaveFolder");
// The quiet period after a change; each change restarts the timer, so a burst of edits ends in one
// preview.
constexpr int kTimerDelayMs = 333;

// std::nearbyint rounds in the current floating-point mode; under the default mode halves go to
// the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// Builds the edit from the description registered under its object name; the name must have one
// (asserted in debug builds only).
TsKdSpinEdit* spinEdit(const char* name, QWidget* parent)
{
    const SpinEditDescription* d = findSpinEditDescription(QString::fromLatin1(name));
    Q_ASSERT(d);
    return createSpinEdit(*d, *parent);
}

QSlider* trackBar(const QString& name, int min, int max, int value, QWidget* parent)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(min, max);
    bar->setValue(value);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(10);
    return bar;
}

} // namespace

// The default runner shows a nested dialog modally. Both workers are given this page, so their
// results arrive through its event loop.
TSavePage::TSavePage(QWidget* parent)
    : QWidget(parent), FRunDialog([](QDialog& d) { return d.exec(); }), FFileDialog(this), FWorker(this),
      FOneClickWorker(this)
{
    setObjectName(QStringLiteral("PageSave"));
    buildControls();
    // Must follow buildControls: SaveStateFromForm reads the controls built there.
    FPreviewState = output::SavePreviewState(SaveStateFromForm());
}

TSavePage::~TSavePage() = default;

QString TSavePage::MsgSaved()
{
    return QStringLiteral("Изображение успешно сохранено.");
}

QString TSavePage::MsgLimitTooSmall()
{
    return QStringLiteral("Указанный размер файла слишком мал.\r\nПожалуйста, увеличьте лимит размера файла.");
}

QString TSavePage::MsgSaveFailed()
{
    return QStringLiteral("При сохранении изображения произошла ошибка.");
}

QString TSavePage::MsgOptimizing()
{
    return QStringLiteral("Пожалуйста, подождите... выполняется оптимизация");
}

QString TSavePage::MsgDevelopingFullSize()
{
    return QStringLiteral("Пожалуйста, подождите... фотография обрабатывается в полном размере");
}

void TSavePage::buildControls()
{
    // Left: the two previews with the progress notice over them.
    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("PageControlSave"));
    FPanelOrig = new QWidget(FTabs);
    FPanelOrig->setObjectName(QStringLiteral("PanelImgSaveOrig"));
    auto* origLayout = new QVBoxLayout(FPanelOrig);
    origLayout->setContentsMargins(0, 0, 0, 0);
    FViewOriginal = new BitmapView(FPanelOrig);
    FViewOriginal->setObjectName(QStringLiteral("ImgViewSaveOriginal"));
    origLayout->addWidget(FViewOriginal);
    auto* panelOptim = new QWidget(FTabs);
    panelOptim->setObjectName(QStringLiteral("PanelImgSaveOptim"));
    auto* optimLayout = new QVBoxLayout(panelOptim);
    optimLayout->setContentsMargins(0, 0, 0, 0);
    FViewOptimised = new TImageZoomForm(panelOptim);
    FViewOptimised->setObjectName(QStringLiteral("ImgViewSaveOptim"));
    optimLayout->addWidget(FViewOptimised);
    FTabs->addTab(FPanelOrig, QStringLiteral("  Оригинал  "));
    FTabs->addTab(panelOptim, QStringLiteral("  Оптимизированное  "));
    // The notice over the previews: the preview being computed, or the full-size development
    // that comes before it with its progress.
    FProgress = new QFrame(this);
    FProgress->setObjectName(QStringLiteral("PanelOptimizeProgress"));
    FProgress->setAutoFillBackground(true);
    FProgress->setFrameShape(QFrame::StyledPanel);
    auto* progressLayout = new QVBoxLayout(FProgress);
    FProgressText = new QLabel(MsgOptimizing(), FProgress);
    FProgressText->setObjectName(QStringLiteral("LabelOptimizeProgress"));
    FProgressText->setAlignment(Qt::AlignCenter);
    FProgressBar = new QProgressBar(FProgress);
    FProgressBar->setObjectName(QStringLiteral("ProgressBarFullSize"));
    FProgressBar->setTextVisible(false);
    // The bar shows only with the full-size notice (ShowFullSizeNotice); the optimising notice is
    // text alone.
    FProgressBar->hide();
    progressLayout->addWidget(FProgressText);
    progressLayout->addWidget(FProgressBar);
    FProgress->hide();

    // Right: the settings.
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("PanelSaveParams"));
    side->setFixedWidth(300);
    auto* sideLayout = new QVBoxLayout(side);

    auto* presetRow = new QHBoxLayout;
    FPresetBox = new QComboBox(side);
    FPresetBox->setObjectName(QStringLiteral("CB_SavePreset"));
    FPresetSave = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QString(), side);
    FPresetSave->setObjectName(QStringLiteral("ButtonSavePresetSave"));
    FPresetSave->setToolTip(QStringLiteral("Сохранить параметры в пресет"));
    FPresetDelete = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QString(), side);
    FPresetDelete->setObjectName(QStringLiteral("ButtonSavePresetDelete"));
    FPresetDelete->setToolTip(QStringLiteral("Удалить пресет"));
    // Enabled by RefillPresets, SelectMatchingPreset and CB_SavePresetChange only when a
    // non-standard preset is chosen.
    FPresetDelete->setEnabled(false);
    sideLayout->addWidget(new QLabel(QStringLiteral("Пресеты сохранения:"), side));
    presetRow->addWidget(FPresetBox, 1);
    presetRow->addWidget(FPresetSave);
    presetRow->addWidget(FPresetDelete);
    sideLayout->addLayout(presetRow);

    auto* format = new QGroupBox(QStringLiteral("Формат:"), side);
    auto* formatRow = new QHBoxLayout(format);
    // FFormat's order, JPEG to TIFF, is the index isFormatChecked, checkFormat and GetSaveFileType
    // use, and RB_JPEGClick takes index 0 as JPEG.
    const char* formatNames[4] = {"RB_JPEG", "RB_PNG", "RB_BMP", "RB_TIFF"};
    const char* formatTexts[4] = {"JPEG", "PNG", "BMP", "TIFF"};
    for (int i = 0; i < 4; ++i) {
        FFormat[i] = new QRadioButton(QString::fromLatin1(formatTexts[i]), format);
        FFormat[i]->setObjectName(QString::fromLatin1(formatNames[i]));
        formatRow->addWidget(FFormat[i]);
    }
    FFormat[0]->setChecked(true);
    sideLayout->addWidget(format);

    auto* size = new QGroupBox(QStringLiteral("Размер:"), side);
    auto* sizeGrid = new QGridLayout(size);
    FSizePixels = new QRadioButton(QStringLiteral("Пиксели:"), size);
    FSizePixels->setObjectName(QStringLiteral("RB_SizePixels"));
    FPixelsW = spinEdit("SpinEditPixelsW", size);
    FPixelsH = spinEdit("SpinEditPixelsH", size);
    FSizePercent = new QRadioButton(QStringLiteral("Проценты:"), size);
    FSizePercent->setObjectName(QStringLiteral("RB_SizePercent"));
    FPercent = spinEdit("SpinEditSizePercent", size);
    sizeGrid->addWidget(FSizePixels, 0, 0);
    sizeGrid->addWidget(FPixelsW, 0, 1);
    sizeGrid->addWidget(new QLabel(QStringLiteral("x"), size), 0, 2);
    sizeGrid->addWidget(FPixelsH, 0, 3);
    sizeGrid->addWidget(FSizePercent, 1, 0);
    sizeGrid->addWidget(FPercent, 1, 1);
    FAlg = new QComboBox(size);
    FAlg->setObjectName(QStringLiteral("CB_Alg"));
    FAlg->addItems({QStringLiteral("Линейный"), QStringLiteral("Бикубический")});
    // The combo's index is the interpolation value here; setValue maps iaLinear to 0 and any other
    // value to 1.
    FAlg->setCurrentIndex(state::iaBicubic);
    sizeGrid->addWidget(new QLabel(QStringLiteral("Алгоритм:"), size), 2, 0);
    sizeGrid->addWidget(FAlg, 2, 1, 1, 3);
    FSizePercent->setChecked(true);
    sideLayout->addWidget(size);
    // The two size radios share a parent and so exclude each other; toggled fires on check and on
    // uncheck, so a switch either way reaches RB_SizeClick.
    connect(FSizePixels, &QRadioButton::toggled, this, [this] { RB_SizeClick(); });

    FJpegPanel = new QGroupBox(QStringLiteral("Параметры JPEG:"), side);
    FJpegPanel->setObjectName(QStringLiteral("PanelJPEGParams"));
    auto* jpeg = new QVBoxLayout(FJpegPanel);
    auto* modes = new QVBoxLayout;
    FJpegManual = new QRadioButton(QStringLiteral("Указать вручную"), FJpegPanel);
    FJpegManual->setObjectName(QStringLiteral("RB_JPEGManual"));
    FJpegLimit = new QRadioButton(QStringLiteral("Ограничить размер"), FJpegPanel);
    FJpegLimit->setObjectName(QStringLiteral("RB_JPEGSizeLimit"));
    FJpegManual->setChecked(true);
    modes->addWidget(FJpegManual);
    modes->addWidget(FJpegLimit);
    jpeg->addLayout(modes);
    FJpegPages = new QStackedWidget(FJpegPanel);
    FJpegPages->setObjectName(QStringLiteral("PageControlJPEGParams"));
    auto* qualityPage = new QWidget(FJpegPages);
    auto* qualityRow = new QGridLayout(qualityPage);
    qualityRow->setContentsMargins(0, 0, 0, 0);
    // Quality runs from 10 to 100, starting at 80; value() reads it from this bar, not the edit.
    FQualityBar = trackBar(QStringLiteral("TrackBarJPEGQuality"), 10, 100, 80, qualityPage);
    FQuality = spinEdit("SpinEditJPEGQuality", qualityPage);
    qualityRow->addWidget(new QLabel(QStringLiteral("Качество:"), qualityPage), 0, 0);
    qualityRow->addWidget(FQuality, 0, 1);
    qualityRow->addWidget(FQualityBar, 1, 0, 1, 2);
    // Page 0 holds the quality and page 1 the size limit; jpegManualClick picks between them.
    FJpegPages->addWidget(qualityPage);
    auto* limitPage = new QWidget(FJpegPages);
    auto* limitRow = new QHBoxLayout(limitPage);
    limitRow->setContentsMargins(0, 0, 0, 0);
    FSizeKB = spinEdit("SpinEditJPEGSizeKB", limitPage);
    limitRow->addWidget(new QLabel(QStringLiteral("Размер в КБ:"), limitPage));
    limitRow->addWidget(FSizeKB, 1);
    FJpegPages->addWidget(limitPage);
    jpeg->addWidget(FJpegPages);
    auto* smoothRow = new QGridLayout;
    FSmoothBar = trackBar(QStringLiteral("TrackBarJPEGSmooth"), 0, 100, 0, FJpegPanel);
    FSmooth = spinEdit("SpinEditJPEGSmooth", FJpegPanel);
    smoothRow->addWidget(new QLabel(QStringLiteral("Сглаживание:"), FJpegPanel), 0, 0);
    smoothRow->addWidget(FSmooth, 0, 1);
    smoothRow->addWidget(FSmoothBar, 1, 0, 1, 2);
    jpeg->addLayout(smoothRow);
    sideLayout->addWidget(FJpegPanel);
    connect(FJpegManual, &QRadioButton::toggled, this, [this] { jpegManualClick(); });

    auto* info = new QGroupBox(QStringLiteral("Информация об изображении:"), side);
    auto* infoGrid = new QGridLayout(info);
    FColorDepth = new QLabel(QStringLiteral("---"), info);
    FColorDepth->setObjectName(QStringLiteral("LabelSaveColordepth"));
    FFileSize = new QLabel(QStringLiteral("---"), info);
    FFileSize->setObjectName(QStringLiteral("LabelSaveFilesize"));
    FJpegQualityCaption = new QLabel(QStringLiteral("Качество JPEG:"), info);
    FJpegQualityFigure = new QLabel(QStringLiteral("---"), info);
    FJpegQualityFigure->setObjectName(QStringLiteral("LabelSaveJPEGqualty"));
    infoGrid->addWidget(new QLabel(QStringLiteral("Глубина цвета:"), info), 0, 0);
    infoGrid->addWidget(FColorDepth, 0, 1);
    infoGrid->addWidget(new QLabel(QStringLiteral("Размер файла:"), info), 1, 0);
    infoGrid->addWidget(FFileSize, 1, 1);
    infoGrid->addWidget(FJpegQualityCaption, 2, 0);
    infoGrid->addWidget(FJpegQualityFigure, 2, 1);
    sideLayout->addWidget(info);
    sideLayout->addStretch(1);
    FSaveButton = new QPushButton(QStringLiteral("СОХРАНИТЬ КАК ИЗОБРАЖЕНИЕ"), side);
    FSaveButton->setObjectName(QStringLiteral("ButtonSaveAsImg"));
    FSaveButton->setMinimumHeight(40);
    sideLayout->addWidget(FSaveButton);

    // The left column: the tabs above a bottom panel whose widget is returned through
    // FPanelSaveBottom.
    QWidget* left = ColumnWithStripPlace(this, FTabs, QStringLiteral("PanelSaveBottom"), &FPanelSaveBottom);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left, 1);
    layout->addWidget(side);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("TimerChangeSaveParams"));
    // Single-shot: SaveParamsChanged restarts it on each change, and it fires once after the last
    // one.
    FTimer->setSingleShot(true);
    FTimer->setInterval(kTimerDelayMs);
    connect(FTimer, &QTimer::timeout, this, &TSavePage::TimerChangeSaveParamsTimer);

    // A switch unchecks one radio and checks another; only the checked one's signal passes, so
    // RB_JPEGClick runs once per switch.
    for (QRadioButton* b : FFormat)
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RB_JPEGClick();
        });
    linkTrackBar(FQualityBar, FQuality);
    linkTrackBar(FSmoothBar, FSmooth);
    const auto onChange = [this](TsKdSpinEdit* sender) { SaveParamsChanged(sender); };
    // The size edits and the size limit report themselves as sender. Quality and smoothing reach
    // SaveParamsChanged through their track bars instead.
    for (TsKdSpinEdit* edit : {FPixelsW, FPixelsH, FPercent, FSizeKB})
        connectSpinEditEvents(*edit, *findSpinEditDescription(edit->objectName()), this, onChange, onChange);
    // FAlg is not a size edit, so its change only re-matches presets and restarts the timer.
    connect(FAlg, &QComboBox::currentIndexChanged, this, [this] { SaveParamsChanged(FAlg); });
    connect(FPresetBox, &QComboBox::activated, this, [this] { CB_SavePresetChange(); });
    connect(FPresetSave, &QPushButton::clicked, this, &TSavePage::presetSaveRequested);
    connect(FPresetDelete, &QPushButton::clicked, this, &TSavePage::presetDeleteRequested);
    connect(FSaveButton, &QPushButton::clicked, this, &TSavePage::ButtonSaveAsImgClick);
    connect(FTabs, &QTabWidget::currentChanged, this, &TSavePage::PageControlSaveChange);
    // Set the enabled edits and the JPEG page once. Their SaveParamsChanged calls return at once,
    // since no photograph has been set yet.
    RB_SizeClick();
    jpegManualClick();
}

// A track bar and its number field move together; the track bar's change is the one that counts.
void TSavePage::linkTrackBar(QSlider* bar, TsKdSpinEdit* edit)
{
    // FLinking stops the echo between the pair. Moving the bar sets the edit, and the edit's
    // handler returns. Moving the edit sets the bar, which skips the edit but still reports the
    // change. Each change thus reaches SaveParamsChanged through the bar.
    connect(bar, &QSlider::valueChanged, this, [this, bar, edit](int v) {
        if (!FLinking) {
            FLinking = true;
            edit->SetValue(v);
            FLinking = false;
        }
        SaveParamsChanged(bar);
    });
    connect(edit, &TsKdSpinEdit::changed, this, [this, bar, edit] {
        if (FLinking)
            return;
        FLinking = true;
        // Clamped to the edit's own range first; a value that leaves the bar where it was emits no
        // valueChanged, so no preview follows.
        bar->setValue(edit->ClampValue(edit->GetValue()));
        FLinking = false;
    });
}

void TSavePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the notice centred over the tabs as the page changes size.
    placeProgress();
}

// Centred over the previews, as wide as its text needs (at least 400), never wider than they are.
void TSavePage::placeProgress()
{
    // FProgress is a child of the page, not of the tabs, so the tabs' centre is mapped into page
    // coordinates.
    const QPoint centre = FTabs->mapTo(this, FTabs->rect().center());
    // Room around the text: the layout's side margins, the frame on both sides and 16 pixels of
    // slack.
    const int margins = FProgress->layout()->contentsMargins().left() + FProgress->layout()->contentsMargins().right()
        + 2 * FProgress->frameWidth() + 16;
    const int text = FProgressText->fontMetrics().horizontalAdvance(FProgressText->text()) + margins;
    // Example: text needing 600 over tabs 500 wide gives min(600, 480) = 480; text needing 300
    // gives 400.
    const int width = std::min(std::max(400, text), std::max(400, FTabs->width() - 20));
    const int height = std::max(80, FProgress->sizeHint().height());
    FProgress->setGeometry(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

// Always starts from the optimising text with the bar hidden, and clears FFullSizeNotice; a
// full-size notice has to be set up after this call.
void TSavePage::showProgress(bool on)
{
    FFullSizeNotice = false;
    FProgressText->setText(MsgOptimizing());
    FProgressBar->hide();
    FProgress->setVisible(on);
    if (on) {
        placeProgress();
        FProgress->raise();
    }
    setCursor(on ? Qt::BusyCursor : Qt::ArrowCursor);
}

void TSavePage::ShowFullSizeNotice(bool on)
{
    // Turning the notice off hides the panel only if the full-size notice is the one showing, so a
    // preview's optimising notice stays.
    if (!on) {
        if (FFullSizeNotice)
            showProgress(false);
        return;
    }
    // Order matters: showProgress resets the flag and the text, which are then set for the
    // full-size notice.
    showProgress(true);
    FFullSizeNotice = true;
    FProgressText->setText(MsgDevelopingFullSize());
    FProgressBar->setRange(0, 0); // moving until the development reports its steps
    FProgressBar->show();
    // Placed again, because the full-size text is wider than the one showProgress measured.
    placeProgress();
}

void TSavePage::SetDevelopProgress(int position, int maximum)
{
    // Ignored unless the full-size notice shows, and for negative positions.
    if (!FFullSizeNotice || position < 0)
        return;
    // A maximum of zero or below falls back to 100. Example: position 150 with maximum 0 gives
    // range 0..100 and value 100.
    FProgressBar->setRange(0, maximum > 0 ? maximum : 100);
    FProgressBar->setValue(std::clamp(position, 0, FProgressBar->maximum()));
}

// --- the controls as the save state sees them ---

bool TSavePage::isFormatChecked(state::TImgFormat format) const
{
    // The radio at the format's index; formats past ifTIFF count as unchecked.
    return format <= state::ifTIFF && FFormat[format]->isChecked();
}

void TSavePage::checkFormat(state::TImgFormat format)
{
    if (format <= state::ifTIFF)
        FFormat[format]->setChecked(true);
}

bool TSavePage::sizeInPixels() const
{
    return FSizePixels->isChecked();
}

// The size radios exclude each other, so checking one unchecks the other and RB_SizeClick follows.
void TSavePage::setSizeInPixels(bool pixels)
{
    (pixels ? FSizePixels : FSizePercent)->setChecked(true);
}

bool TSavePage::jpegManual() const
{
    return FJpegManual->isChecked();
}

void TSavePage::setJpegManual(bool manual)
{
    (manual ? FJpegManual : FJpegLimit)->setChecked(true);
}

// Shows the quality page for manual mode and the size-limit page otherwise, then asks for a
// preview.
void TSavePage::jpegManualClick()
{
    FJpegPages->setCurrentIndex(FJpegManual->isChecked() ? 0 : 1);
    SaveParamsChanged(nullptr);
}

int32_t TSavePage::value(SaveValue control) const
{
    // Quality and smoothing come from the track bars, which linkTrackBar keeps as the values that
    // count.
    switch (control) {
    case SaveValue::PixelsW: return FPixelsW->GetValue();
    case SaveValue::PixelsH: return FPixelsH->GetValue();
    case SaveValue::SizePercent: return FPercent->GetValue();
    case SaveValue::Interpolation: return FAlg->currentIndex();
    case SaveValue::JpegQuality: return FQualityBar->value();
    case SaveValue::JpegSizeKB: return FSizeKB->GetValue();
    case SaveValue::JpegSmooth: return FSmoothBar->value();
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

void TSavePage::setValue(SaveValue control, int32_t v)
{
    switch (control) {
    case SaveValue::PixelsW: FPixelsW->SetValue(v); break;
    case SaveValue::PixelsH: FPixelsH->SetValue(v); break;
    case SaveValue::SizePercent: FPercent->SetValue(v); break;
    // Only iaLinear selects the linear entry; any other value selects bicubic.
    case SaveValue::Interpolation: FAlg->setCurrentIndex(v == state::iaLinear ? 0 : 1); break;
    // Setting a track bar moves its edit through linkTrackBar and reaches SaveParamsChanged.
    case SaveValue::JpegQuality: FQualityBar->setValue(v); break;
    case SaveValue::JpegSizeKB: FSizeKB->SetValue(v); break;
    case SaveValue::JpegSmooth: FSmoothBar->setValue(v); break;
    }
}

bool TSavePage::shownImagePortrait() const
{
    // False while no photograph is set (invalid size); a square photograph counts as landscape.
    return FPhotoSize.isValid() && FPhotoSize.width() < FPhotoSize.height();
}

state::TSaveParamState TSavePage::SaveStateFromForm() const
{
    return state::SaveStateFromForm(*this);
}

void TSavePage::SaveStateToForm(const state::TSaveParamState& s)
{
    state::SaveStateToForm(s, *this);
}

output::IOFileType TSavePage::GetSaveFileType() const
{
    const output::IOFileType types[4] = {output::IOFileType::ioJPEG, output::IOFileType::ioPNG,
                                         output::IOFileType::ioBMP, output::IOFileType::ioTIFF};
    for (int i = 0; i < 4; ++i)
        if (FFormat[i]->isChecked())
            return types[i];
    // Reached only when no format radio is checked.
    return output::IOFileType::ioAny;
}

// --- sizes ---

void TSavePage::CheckNewSize(QSize min, QSize max, QSize& size)
{
    // A zero or negative maximum leaves size untouched.
    if (max.width() <= 0 || max.height() <= 0)
        return;
    // Fixes one side into its range and recomputes the other from max's aspect ratio. Fixing the
    // height can push the width out again, so up to four rounds run. Example: max 4000x3000, min
    // 40x30, size 5000x3750 gives a width of 4000, a height of 3000 and a return. A size still out
    // of range after four rounds is left as the last round made it.
    const double r = double(max.width()) / max.height();
    for (int guard = 0; guard < 4; ++guard) {
        if (size.width() < min.width() || size.width() > max.width()) {
            size.setWidth(size.width() < min.width() ? min.width() : max.width());
            size.setHeight(roundHalfEven(size.width() / r));
        }
        if (size.height() < min.height() || size.height() > max.height()) {
            size.setHeight(size.height() < min.height() ? min.height() : max.height());
            size.setWidth(roundHalfEven(r * size.height()));
        }
        if (size.width() >= min.width() && size.width() <= max.width() && size.height() >= min.height()
            && size.height() <= max.height())
            return;
    }
}

void TSavePage::UpdateSizeCtrls()
{
    // Before any photograph, the edits keep their ranges.
    if (FPhotoSize.isEmpty())
        return;
    // FSettingSize tells SaveParamsChanged not to resize in answer to the edits moved here.
    FSettingSize = true;
    // The range is widened before the current values are read and refitted to the new photograph.
    for (TsKdSpinEdit* e : {FPixelsW, FPixelsH}) {
        e->SetMinValue(0);
        e->SetMaxValue(9999);
    }
    const QSize max = FPhotoSize;
    // The smallest size is 1% of each side, at least 1: 6000x4000 gives 60x40, and 50x50 gives 1x1
    // (0.5 rounds to 0).
    const QSize min(std::max(1, roundHalfEven(max.width() / 100.0)), std::max(1, roundHalfEven(max.height() / 100.0)));
    QSize size(FPixelsW->GetValue(), FPixelsH->GetValue());
    CheckNewSize(min, max, size);
    FPixelsW->SetMinValue(min.width());
    FPixelsW->SetMaxValue(max.width());
    FPixelsH->SetMinValue(min.height());
    FPixelsH->SetMaxValue(max.height());
    FPixelsW->SetValue(size.width());
    FPixelsH->SetValue(size.height());
    FSettingSize = false;
}

void TSavePage::PhotographChanged(QSize size, bool newlyLoaded)
{
    FPhotoSize = size;
    if (newlyLoaded)
        FPreviewState.PhotographLoaded();
    else
        FPreviewState.PhotographChanged();
    // Dropped, so the next ApplySaveParams fetches the image of the new photograph.
    FOriginal.reset();
    UpdateSizeCtrls();
    // A chosen preset's pixel size is a box: the new photograph is fitted into it afresh.
    if (const state::TPresetEntry* e = chosenPreset())
        fitEditsToBox(e->ParamsSave);
}

const state::TPresetEntry* TSavePage::chosenPreset() const
{
    // Null without presets, or when the box shows the user entry.
    if (!FPresets)
        return nullptr;
    const state::TPresetEntry* e = FPresets->Entry(FPresetBox->currentIndex());
    return e && e->DisplayedName != state::PresetNameUser() ? e : nullptr;
}

QSize TSavePage::boxSize(const state::TSaveParamState& s) const
{
    // The photograph's size fitted into the preset's pixel box, with the preset's orientation.
    return output::TSaveImgManager::PixelBoxSize(FPhotoSize.width(), FPhotoSize.height(), s.SizePixels.X,
                                                 s.SizePixels.Y, s.PortraitOrientation);
}

void TSavePage::fitEditsToBox(const state::TSaveParamState& s)
{
    // Only pixel-size settings have a box; percent settings and an empty photograph change
    // nothing.
    if (!s.SizeSetPixels || FPhotoSize.isEmpty())
        return;
    const QSize size = boxSize(s);
    FSettingSize = true;
    FPixelsW->SetValue(size.width());
    FPixelsH->SetValue(size.height());
    // Percent follows the width: a 6000-wide photograph fitted to 1500 gives 25.
    FPercent->SetValue(roundHalfEven(double(size.width()) / FPhotoSize.width() * 100.0));
    FSettingSize = false;
}

bool TSavePage::pixelEditsProportional() const
{
    const int w = FPixelsW->GetValue();
    const int h = FPixelsH->GetValue();
    // Edits outside the photograph, or at zero, never count as proportional.
    if (w <= 0 || h <= 0 || w > FPhotoSize.width() || h > FPhotoSize.height())
        return false;
    const double r = double(FPhotoSize.width()) / FPhotoSize.height();
    // Example on 6000x4000 (ratio 1.5): 1500x1000 matches, since 1500 / 1.5 = 1000. For 1500x1001,
    // 1500 / 1.5 = 1000 and 1001 x 1.5 = 1501.5, rounded to 1502; neither matches, so it does not.
    return roundHalfEven(w / r) == h || roundHalfEven(h * r) == w;
}

void TSavePage::EnterPage()
{
    // Marks the photograph changed for the preview state, then goes through SaveParamsChanged,
    // which restarts the timer.
    FPreviewState.PhotographChanged();
    SaveParamsChanged(nullptr);
}

void TSavePage::SaveParamsChanged(QObject* sender)
{
    // Nothing happens before a photograph is set; this is also how the constructor's calls return.
    if (FPhotoSize.isEmpty())
        return;
    QObject* changed = sender;
    // Without a sender, the edit that drives is the percent in percent mode. Otherwise it is the
    // height edit for a landscape photograph and the width edit for the rest.
    if (!changed)
        changed = FSizePercent->isChecked() ? static_cast<QObject*>(FPercent)
                  : FPhotoSize.width() > FPhotoSize.height() ? static_cast<QObject*>(FPixelsH)
                                                               : static_cast<QObject*>(FPixelsW);
    // Without a sender, pixel edits that already hold the photograph's proportions (a preset's box
    // fitted to it) stay as they are.
    const bool keep = !sender && FSizePixels->isChecked() && pixelEditsProportional();
    // Only size edits resize the others. FSettingSize stops the echo from the SetValue calls below
    // and from UpdateSizeCtrls and fitEditsToBox.
    if ((changed == FPercent || changed == FPixelsW || changed == FPixelsH) && !FSettingSize && !keep) {
        FSettingSize = true;
        const QSize max = FPhotoSize;
        const QSize min(FPixelsW->MinValue(), FPixelsH->MinValue());
        const double r = double(max.width()) / max.height();
        QSize size;
        if (changed == FPercent) {
            int percent = FPercent->GetValue();
            // A percent above the edit's maximum is clamped and written back.
            if (FPercent->MaxValue() > 0 && percent > FPercent->MaxValue()) {
                percent = FPercent->MaxValue();
                FPercent->SetValue(percent);
            }
            // Example on 6000x4000 at 50%: width 3000, height 3000 / 1.5 = 2000.
            size.setWidth(roundHalfEven(percent / 100.0 * max.width()));
            size.setHeight(roundHalfEven(size.width() / r));
        } else {
            // The other side follows the edited one and the pair is clamped. Example: width 7000
            // on 6000x4000 gives height 4667, clamped to 6000x4000, percent 100.
            if (changed == FPixelsW)
                size = QSize(FPixelsW->GetValue(), roundHalfEven(FPixelsW->GetValue() / r));
            else
                size = QSize(roundHalfEven(FPixelsH->GetValue() * r), FPixelsH->GetValue());
            CheckNewSize(min, max, size);
            FPercent->SetValue(roundHalfEven(double(size.width()) / max.width() * 100.0));
        }
        FPixelsW->SetValue(size.width());
        FPixelsH->SetValue(size.height());
        FSettingSize = false;
    }
    // While a preset is applied, CB_SavePresetChange matches once after all its controls are set.
    if (!FApplyingPreset)
        SelectMatchingPreset();
    // FUpdatesSuppressed keeps previewDone's raised size limit from asking for another preview.
    if (!FUpdatesSuppressed)
        FTimer->start();
}

void TSavePage::RB_JPEGClick()
{
    // FFormat[0] is JPEG; its panel and the quality figure show only for it.
    const bool isJpeg = FFormat[0]->isChecked();
    FJpegPanel->setVisible(isJpeg);
    FJpegQualityCaption->setVisible(isJpeg);
    FJpegQualityFigure->setVisible(isJpeg);
    SaveParamsChanged(nullptr);
}

void TSavePage::RB_SizeClick()
{
    // Pixel mode enables the two pixel edits, percent mode the percent edit; the change then asks
    // for a preview.
    const bool pixels = FSizePixels->isChecked();
    FPixelsW->setEnabled(pixels);
    FPixelsH->setEnabled(pixels);
    FPercent->setEnabled(!pixels);
    SaveParamsChanged(nullptr);
}

// --- presets ---

void TSavePage::setPresets(state::TPresets* presets)
{
    FPresets = presets;
    // Selects the first entry after loading.
    RefillPresets(0);
}

void TSavePage::RefillPresets(int select)
{
    // Signals are blocked while the list is cleared and rebuilt, so no intermediate index looks
    // like a choice.
    const QSignalBlocker blocker(FPresetBox);
    FPresetBox->clear();
    if (FPresets)
        for (int i = 0; i < FPresets->Count(); ++i)
            FPresetBox->addItem(FPresets->Entry(i)->DisplayedName);
    // An index past the end selects the last entry: 7 with 5 entries gives 4. With no entries the
    // index becomes -1. A negative select picks the entry the settings match.
    if (select >= 0)
        FPresetBox->setCurrentIndex(std::min(select, FPresetBox->count() - 1));
    else
        SelectMatchingPreset();
    const state::TPresetEntry* e = FPresets ? FPresets->Entry(FPresetBox->currentIndex()) : nullptr;
    FPresetDelete->setEnabled(e && !e->IsStandard);
}

void TSavePage::SelectMatchingPreset()
{
    // Needs presets and a filled box.
    if (!FPresets || FPresetBox->count() == 0)
        return;
    const state::TSaveParamState current = SaveStateFromForm();
    int match = FPresetBox->count() - 1; // "Пользовательский"
    // The loop stops before the last preset, the user entry that is the fallback; the first preset
    // matching the form wins.
    for (int i = 0; i + 1 < FPresets->Count(); ++i) {
        state::TSaveParamState preset = FPresets->Entry(i)->ParamsSave;
        // A pixel preset is compared as the photograph fitted into its box, in the photograph's
        // orientation, as fitEditsToBox would set the form.
        if (preset.SizeSetPixels && !FPhotoSize.isEmpty()) {
            // A pixel size matches the photograph's fit into the preset's box.
            const QSize fitted = boxSize(preset);
            preset.SizePixels = {fitted.width(), fitted.height()};
            preset.PortraitOrientation = shownImagePortrait();
        }
        if (!state::SaveStatesDiffer(current, preset)) {
            match = i;
            break;
        }
    }
    // Blocked so the selection is not taken as a user choice.
    const QSignalBlocker blocker(FPresetBox);
    FPresetBox->setCurrentIndex(match);
    const state::TPresetEntry* e = FPresets->Entry(match);
    FPresetDelete->setEnabled(e && !e->IsStandard);
}

void TSavePage::setOriginalView(std::function<TImageZoomForm*()> view)
{
    // With a provider, its zoom view is the original used for syncing, the page's own view is
    // hidden, and ApplySaveParams does not fill it.
    FOriginalZoom = std::move(view);
    FViewOriginal->setVisible(!FOriginalZoom);
}

// The view that comes to front shows the same part of the photograph at the same apparent size.
void TSavePage::PageControlSaveChange()
{
    // Nothing to sync without a provider or its view.
    TImageZoomForm* original = FOriginalZoom ? FOriginalZoom() : nullptr;
    const double percent = std::max(1, FPercent->GetValue());
    if (!original)
        return;
    // The optimised picture is percent of the original's size, so the factors are inverse: at 25
    // percent the optimised view gets 400 and the original gets 25.
    if (FTabs->currentIndex() == 1)
        FViewOptimised->SyncZoomAndScrollbars(*original, 100.0 * 100.0 / percent);
    else
        original->SyncZoomAndScrollbars(*FViewOptimised, percent);
}

void TSavePage::CB_SavePresetChange()
{
    if (!FPresets)
        return;
    const state::TPresetEntry* e = FPresets->Entry(FPresetBox->currentIndex());
    FPresetDelete->setEnabled(e && !e->IsStandard);
    // Choosing the user entry leaves the form unchanged.
    if (!e || e->DisplayedName == state::PresetNameUser())
        return;
    // FApplyingPreset keeps each control's change from re-matching midway. The box fit follows
    // because a pixel preset's size is a box. The final match shows the first equal entry, which
    // may be an earlier one.
    FApplyingPreset = true;
    SaveStateToForm(e->ParamsSave);
    fitEditsToBox(e->ParamsSave);
    FApplyingPreset = false;
    SelectMatchingPreset();
}

// --- the preview ---

SavePreviewJob TSavePage::jobFor(const state::TSaveParamState& s, bool forPreview, QSize image) const
{
    SavePreviewJob job;
    job.Params = s;
    // A preview keeps the decoded bitmap; a one-click save needs none and leaves ExactSize empty.
    job.WantBitmap = forPreview;
    // The preview follows the page's pixel edits, which the percent mode keeps in step too; any
    // other save fits the photograph into the settings' box or scales it by their per cent, as
    // every save with these settings does.
    if (forPreview)
        job.ExactSize = FPercent->GetValue() != 100 || s.SizeSetPixels
                            ? QSize(FPixelsW->GetValue(), FPixelsH->GetValue())
                            : image;
    return job;
}

// Where the preview may be shown, in device pixels: the preview's view, or the tab shown now when
// the preview's has not been laid out yet (the tabs share one size), or the screen while neither
// has.
QSize TSavePage::previewBox() const
{
    QSize box = FViewOptimised->ImgView32()->clientSize();
    // The larger of each side: a 1000x700 view in a 1100x750 tab gives 1100x750.
    if (const QWidget* tab = FTabs->currentWidget())
        box = box.expandedTo(tab->size());
    // Below 200 on either side the layout is not trusted; the screen's size stands in, or
    // 1920x1080 without a screen.
    if (box.width() < 200 || box.height() < 200) {
        const QScreen* screen = this->screen();
        box = screen ? screen->size() : QSize(1920, 1080);
    }
    // Scaled to device pixels: at ratio 1.5, 1100x750 becomes 1650x1125.
    return box * devicePixelRatioF();
}

bool TSavePage::PreviewPending() const
{
    // Pending while the timer waits, and while the worker runs, holds a job or has a result not
    // yet taken here.
    return FTimer->isActive() || FWorker.Busy();
}

void TSavePage::TimerChangeSaveParamsTimer()
{
    FTimer->stop();
    // Retried after another delay while size edits are being moved or a pixel edit is 0.
    if (FSettingSize || FPixelsW->GetValue() == 0 || FPixelsH->GetValue() == 0) {
        FTimer->start();
        return;
    }
    // A preview is made only when the preview state settles on these settings.
    if (FPreviewState.Settle(SaveStateFromForm()))
        ApplySaveParams();
}

void TSavePage::ApplySaveParams()
{
    if (FPhotoSize.isEmpty() || !FSource.Image)
        return;
    // The figures read "---" until the result arrives.
    FColorDepth->setText(QStringLiteral("---"));
    FFileSize->setText(QStringLiteral("---"));
    FJpegQualityFigure->setText(QStringLiteral("---"));
    showProgress(true);
    // The image is fetched once per photograph; PhotographChanged resets FOriginal.
    if (!FOriginal) {
        FOriginal = FSource.Image();
        if (!FOriginalZoom)
            FViewOriginal->setBitmap(FOriginal);
    }
    // With no image the notice is taken down and no job is posted.
    if (!FOriginal || FOriginal->isEmpty()) {
        showProgress(false);
        return;
    }
    SavePreviewJob job = jobFor(SaveStateFromForm(), true, FPhotoSize);
    job.Image = FOriginal;
    job.Exif = FSource.Exif ? FSource.Exif() : raw::TEXIFData{};
    job.FirstTry = FPreviewState.IsFirstTry();
    job.ScreenBox = previewBox();
    // While the whole picture is in view only its reduced copy is painted: that comes first.
    job.ReducedFirst = FViewOptimised->IsFitMode();
    // Post replaces any job still waiting, and an older result is dropped, so only the newest
    // settings reach previewDone.
    FWorker.Post(
        std::move(job), [this](SavePreviewResult r) { previewDone(std::move(r)); },
        [this](std::shared_ptr<const imaging::Bitmap32> full) { previewRefined(std::move(full)); });
}

void TSavePage::previewDone(SavePreviewResult r)
{
    showProgress(false);
    // The size limit raised by the first preview is written into its field, and the preview state
    // is told those settings. The suppression flag is restored to its earlier value afterwards.
    if (r.RaisedLimitKB > 0) {
        // The raised limit shows in its field without asking for another preview.
        const bool suppressed = FUpdatesSuppressed;
        FUpdatesSuppressed = true;
        FSizeKB->SetValue(r.RaisedLimitKB);
        FUpdatesSuppressed = suppressed;
        const state::TSaveParamState raised = SaveStateFromForm();
        FPreviewState.PreviewMade(&raised);
    } else {
        FPreviewState.PreviewMade();
    }
    FWriter = std::move(r.Writer);
    FOptimised = std::move(r.Optimised);
    FReduced = std::move(r.Reduced);
    // Only the reduced decoding came; the full-size bitmap follows in previewRefined. The
    // placeholder is kept when the size is unchanged, so the view shows the earlier picture rather
    // than untouched memory.
    if (!FOptimised && FReduced) {
        // Shown from the reduced decoding while the whole one is made. The view needs a picture of
        // the result's size for its geometry, painted only once it is shown larger than the
        // reduced copy: the picture it showed when of that size, else memory not yet touched.
        if (!FShownFull || QSize(FShownFull->width(), FShownFull->height()) != r.FullSize)
            FShownFull = std::make_shared<const imaging::Bitmap32>(r.FullSize.width(), r.FullSize.height());
    } else {
        FShownFull = FOptimised;
    }
    FViewOptimised->SetBitmap(FShownFull, FReduced);
    ++FPreviewCount;
    FLastPreviewSize = r.Size;
    if (r.Size >= 0)
        FFileSize->setText(QStringLiteral("%1 КБ").arg(r.Size / 1024));
    FColorDepth->setText(QStringLiteral("24 бит"));
    if (r.Quality != -1)
        FJpegQualityFigure->setText(QStringLiteral("%1 %").arg(r.Quality));
    // Switching to the optimised tab runs PageControlSaveChange.
    if (FTabs->currentIndex() != 1)
        FTabs->setCurrentIndex(1);
    // A missed limit is reported before an encoding error.
    if (r.LimitMissed)
        message(MsgLimitTooSmall());
    else if (!r.Error.isEmpty())
        message(MsgSaveFailed() + QStringLiteral("\r\n") + r.Error);
    emit previewReady();
    // A refined decoding still on its way keeps the worker busy, so a deferred save then waits for
    // previewRefined.
    if (FSaveAfterPreview && !PreviewPending()) {
        FSaveAfterPreview = false;
        ButtonSaveAsImgClick();
    }
}

void TSavePage::previewRefined(std::shared_ptr<const imaging::Bitmap32> full)
{
    // A null or empty picture (decoding stopped or failed) keeps the reduced display.
    if (full && !full->isEmpty()) {
        FOptimised = full;
        FShownFull = std::move(full);
        FViewOptimised->SetBitmap(FShownFull, FReduced);
    }
    if (FSaveAfterPreview && !PreviewPending()) {
        FSaveAfterPreview = false;
        ButtonSaveAsImgClick();
    }
}

void TSavePage::message(const QString& text)
{
    QMessageBox box(QMessageBox::Information, kCaption, text, QMessageBox::Ok, window());
    // Shown through FRunDialog, so tests can answer the box.
    FRunDialog(box);
}

// --- writing ---

void TSavePage::saveFromWriter(output::TSaveImgManager& writer, output::IOFileType type)
{
    // The writer asks for the path through this page's dialog.
    writer.SetSaveFileDialog(&FFileDialog);
    const QString photo = FSource.FileName ? FSource.FileName() : QString();
    const QString base = QFileInfo(photo).completeBaseName();
    // The dialog opens in the folder saved into last, else beside the photograph.
    QString folder = state::SettingsStore::RegReadString(kLastSaveFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = photo.isEmpty() ? QString() : QFileInfo(photo).absolutePath();
    FFileDialog.SetStartFolder(folder);
    bool written = false;
    // A writer exception is reported with its text, and nothing else follows.
    try {
        written = writer.SaveDialog(type, base);
    } catch (const std::exception& e) {
        // A full disk or a folder that cannot be written: nothing was left behind; say why.
        message(MsgSaveFailed() + QStringLiteral("\r\n") + QString::fromLocal8Bit(e.what()));
        return;
    }
    // A cancelled dialog writes nothing and reports nothing.
    if (!written)
        return;
    // The folder written into becomes the start folder of the next save.
    state::SettingsStore::RegWriteString(kLastSaveFolder, QFileInfo(writer.LastWrittenFile()).absolutePath());
    // Marked before the user is told: the box may stay open until the program is ended.
    if (FSource.MarkFileAsSaved)
        FSource.MarkFileAsSaved();
    message(MsgSaved());
    emit saved(writer.LastWrittenFile());
}

void TSavePage::ButtonSaveAsImgClick()
{
    if (FPhotoSize.isEmpty())
        return;
    // Settings changed since the last preview: what is written must be what the settings give,
    // so the preview is brought up to date first and the save follows it.
    if (PreviewPending() || !FWriter || FPreviewState.IsStale()) {
        FSaveAfterPreview = true;
        if (!FWorker.Busy()) {
            FTimer->stop();
            TimerChangeSaveParamsTimer();
            if (!FWorker.Busy()) // nothing to recompute
                FSaveAfterPreview = false;
            else
                return;
        } else {
            return;
        }
    }
    if (FWriter)
        saveFromWriter(*FWriter, GetSaveFileType());
}

void TSavePage::SaveWithPreset(int boxIndex)
{
    const state::TPresetEntry* preset = nullptr;
    state::TPresetEntry autoEntry;
    // A negative index or no presets means the auto save: the first preset, or a local entry with
    // the standard auto settings when there are no presets.
    if (boxIndex < 0 || !FPresets) {
        autoEntry.DisplayedName = state::PresetNameAuto();
        autoEntry.ParamsSave = state::StandardAutoSaveState();
        preset = FPresets ? FPresets->Entry(0) : &autoEntry;
    } else {
        // Looked up by the box item's name.
        const int i = FPresets->FindByName(FPresetBox->itemText(boxIndex));
        preset = i >= 0 ? FPresets->Entry(i) : nullptr;
    }
    if (!preset || !FSource.Image)
        return;
    // Remembered for SaveOneClickAgain.
    FLastOneClickPreset = preset->DisplayedName;
    // The photograph need not be at full size yet (the page may never have been shown): the
    // editor develops it first, and the save follows.
    if (EnsureFullImage) {
        // A copy is captured: autoEntry lives only for this call.
        const state::TPresetEntry chosen = *preset;
        EnsureFullImage([this, chosen] { saveWithPresetNow(chosen); });
        return;
    }
    saveWithPresetNow(*preset);
}

void TSavePage::saveWithPresetNow(const state::TPresetEntry& entry)
{
    const state::TPresetEntry* preset = &entry;
    // The auto preset offers every format in the dialog (ioAny); any other preset uses its own
    // format.
    const bool allFormats = preset->DisplayedName == state::PresetNameAuto();
    std::shared_ptr<const imaging::Bitmap32> image = FSource.Image();
    if (!image || image->isEmpty())
        return; // no photograph in the editor
    SavePreviewJob job = jobFor(preset->ParamsSave, false, QSize(image->width(), image->height()));
    job.Image = std::move(image);
    job.Exif = FSource.Exif ? FSource.Exif() : raw::TEXIFData{};
    const output::IOFileType type = allFormats ? output::IOFileType::ioAny
                                               : output::TSaveImgManager::ImgFormatToIOFileType(preset->ParamsSave.ImgFormat);
    showProgress(true);
    // The one-click worker keeps this job from replacing a preview waiting on FWorker.
    FOneClickWorker.Post(std::move(job), [this, type](SavePreviewResult r) {
        showProgress(false);
        if (r.LimitMissed) {
            message(MsgLimitTooSmall());
            return;
        }
        // An error, or a writer with no encoding, is reported as a failed save.
        if (!r.Error.isEmpty() || !r.Writer || r.Writer->IsEmpty()) {
            message(MsgSaveFailed());
            return;
        }
        saveFromWriter(*r.Writer, type);
    });
}

QMenu* TSavePage::BuildOneClickMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuSaveOneClick"));
    for (int i = 0; i < FPresetBox->count(); ++i) {
        // The user entry is no saved setting, so it gets no item.
        if (FPresetBox->itemText(i) == state::PresetNameUser())
            continue;
        QAction* item = menu->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), FPresetBox->itemText(i));
        item->setData(i);
        // Captures the box index, which SaveWithPreset resolves through the item's name.
        connect(item, &QAction::triggered, this, [this, i] { SaveWithPreset(i); });
    }
    return menu;
}

void TSavePage::ButtonSaveOneClickClick(QWidget* button)
{
    // With two presets or fewer, or none, the auto save runs directly.
    if (!FPresets || FPresets->Count() <= 2) {
        SaveWithPreset(-1);
        return;
    }
    QMenu* menu = BuildOneClickMenu();
    // WA_DeleteOnClose frees the menu once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Opens just below the button, or at the cursor when no button is given.
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height() + 1)) : QCursor::pos());
}

void TSavePage::SaveOneClickAgain(QWidget* button)
{
    // Repeats the last one-click preset while the box still lists its name; otherwise it falls
    // back to the menu or the auto save.
    const int index = FLastOneClickPreset.isEmpty() ? -1 : FPresetBox->findText(FLastOneClickPreset);
    if (index >= 0)
        SaveWithPreset(index);
    else
        ButtonSaveOneClickClick(button);
}

} // namespace dravik::app
