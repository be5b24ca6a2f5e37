/*
 * Drives a levels panel: a channel chooser, a histogram, an input bar with three draggable sliders
 * over a colour ramp, an output bar with two sliders, number fields for each value, picker
 * toggles, and auto and reset buttons. Init builds a levels tool over a copy of the working
 * bitmap, plus a colour bar and a histogram. Every edit goes into the tool, levels_update pulls
 * the tool's numbers back into the widgets and redraws the bars, and paramsChanged reports the
 * change unless Init disabled notification. UpdateLevels rereads the working bitmap, recounts the
 * histogram and maps a copy through the tool back into it. The f_CanChange flag keeps the form's
 * own writes to its fields from being taken as user edits.
 */
#include "editor/TLevelsForm.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/levels/LevelsImage.h"
#include "editor/levels/UpDownButtons.h"
#include "imaging/LevelsSupport.h"
#include "imaging/TGimpColorBar32.h"
#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"

namespace dravik::app {

using imaging::Bitmap32;
using imaging::levels_detail::RoundHalfEven;

namespace {

    // The colour read for a picker click outside the bitmap.
    constexpr uint32_t kOuterColor = 0x00000000;

    // Clears f_CanChange while the panel writes its own fields and sets it again afterwards, also
    // when what runs in between throws.
    class CanChangeOff {
    public:
        // Clears the flag at once. The destructor sets it to true, not back to what it was, so a
        // guard opened while the flag is already clear still ends by setting it.
        explicit CanChangeOff(bool& flag)
            : FFlag(flag)
        {
            FFlag = false;
        }
        ~CanChangeOff() { FFlag = true; }
        CanChangeOff(const CanChangeOff&) = delete;
        CanChangeOff& operator=(const CanChangeOff&) = delete;

    private:
        bool& FFlag;
    };

    // The locale's decimal point, falling back to a full stop when the locale gives an empty
    // string.
    QChar DecimalSeparator()
    {
        const QString point = QLocale().decimalPoint();
        return point.isEmpty() ? QLatin1Char('.') : point.front();
    }

    // The digits of a typed gamma and the first decimal separator of the locale; everything else,
    // the other separator among it, is dropped.
    QString CleanGammaText(const QString& text, QChar separator)
    {
        QString out;
        bool separatorSeen = false;
        // Example with separator ',': "1,2.5x" keeps 1, the comma, 2 and 5 and gives "1,25"; a
        // second comma would be dropped like any other character.
        for (const QChar c : text) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                out += c;
            else if (c == separator && !separatorSeen) {
                out += c;
                separatorSeen = true;
            }
        }
        return out;
    }

    // The value of a cleaned text that holds at least one digit ("5", "1,", ",5").
    double ParseCleanGammaText(QString cleaned, QChar separator)
    {
        // Brought to C form: ",5" becomes "0.5" and "1," becomes "1"; a text that still fails to
        // parse gives 0.
        cleaned.replace(separator, QLatin1Char('.'));
        if (cleaned.startsWith(QLatin1Char('.')))
            cleaned.prepend(QLatin1Char('0'));
        if (cleaned.endsWith(QLatin1Char('.')))
            cleaned.chop(1);
        bool ok = false;
        const double v = cleaned.toDouble(&ok); // digits and a full stop only: the C rules are right
        return ok ? v : 0.0;
    }

    QString GammaToText(double gamma)
    {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // The shortest form that reads back as the same double, so 1.1 shows without trailing
        // zeros. With no group separator, the text holds only digits and the decimal point that
        // CleanGammaText keeps.
        return locale.toString(gamma, 'f', QLocale::FloatingPointShortest);
    }

    // Clamping that stays defined when a damaged setting puts the upper end below the lower one.
    int ClampBetween(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

    // Copies src onto dst with its top-left corner at (x, y), clipped to dst.
    void DrawAt(Bitmap32& dst, const Bitmap32& src, int x, int y)
    {
        // Rows and columns outside dst are skipped one by one, so a source wider than dst, or
        // placed at a negative offset, is cut rather than wrapped.
        for (int sy = 0; sy < src.height(); ++sy) {
            const int dy = y + sy;
            if (dy < 0 || dy >= dst.height())
                continue;
            for (int sx = 0; sx < src.width(); ++sx) {
                const int dx = x + sx;
                if (dx >= 0 && dx < dst.width())
                    dst.setPixel(dx, dy, src.pixel(sx, sy));
            }
        }
    }

    // Fills rows firstRow.. of a bitmap.
    void FillRowsFrom(Bitmap32& bmp, int firstRow, uint32_t color)
    {
        // A negative firstRow starts at row 0; a firstRow at or past the height fills nothing.
        for (int y = std::max(firstRow, 0); y < bmp.height(); ++y)
            std::fill_n(bmp.scanLine(y), bmp.width(), color);
    }

    // A level's number: a spin box that hands out its text field.
    class LevelSpinBox : public QSpinBox {
    public:
        using QSpinBox::QSpinBox;
        using QAbstractSpinBox::lineEdit;
    };

    // The text field of a spin box made by LevelSpin.
    QLineEdit* LevelEdit(QSpinBox* spin)
    {
        // The static_cast holds only for spin boxes that LevelSpin created as LevelSpinBox, which
        // is how every level field here is made.
        return static_cast<LevelSpinBox*>(spin)->lineEdit();
    }

    QSpinBox* LevelSpin(QWidget* parent, const QString& upDownName, const QString& editName, int value)
    {
        auto* spin = new LevelSpinBox(parent);
        spin->setObjectName(upDownName);
        // Level fields hold 0..255, and the spin box clamps typed values into that range.
        spin->setRange(0, 255);
        spin->setValue(value);
        // Keyboard tracking makes valueChanged fire on every keystroke, so the tool follows a
        // number while it is typed.
        spin->setKeyboardTracking(true);
        spin->setAlignment(Qt::AlignRight);
        spin->lineEdit()->setObjectName(editName);
        return spin;
    }

    QToolButton* HiddenToggle(QWidget* parent, const QString& name, const QString& hint)
    {
        // Checkable but hidden: the histogram-scale and picker toggles are read for their checked
        // state even though they are not shown.
        auto* b = new QToolButton(parent);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setCheckable(true);
        b->setVisible(false);
        return b;
    }

} // namespace

TLevelsForm::TLevelsForm(QWidget* parent)
    : QWidget(parent)
{
    // Only widgets are built here. The tool, colour bar and histogram exist only after Init, and
    // every handler checks for them.
    CreateWidgets();
}

TLevelsForm::~TLevelsForm() = default;

void TLevelsForm::CreateWidgets()
{
    setObjectName(QStringLiteral("LevelsForm"));
    setMinimumSize(278, 300);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(5, 4, 5, 4);
    main->setSpacing(4);

    // Channel row.
    auto* channelRow = new QHBoxLayout;
    LabelChannel = new QLabel(QStringLiteral("Канал"), this);
    LabelChannel->setObjectName(QStringLiteral("LabelChannel"));
    CBChannel = new QComboBox(this);
    CBChannel->setObjectName(QStringLiteral("CBChannel"));
    // The item order is the channel index that ChangeLevelsChannel hands to the tool.
    CBChannel->addItems({ QStringLiteral("Яркость"), QStringLiteral("Красный"), QStringLiteral("Зелёный"),
        QStringLiteral("Синий") });
    CBChannel->setCurrentIndex(0);
    LabelChannel->setBuddy(CBChannel);
    ButtonChReset = new QPushButton(QStringLiteral("Сбросить канал"), this);
    ButtonChReset->setObjectName(QStringLiteral("ButtonChReset"));
    ButtonHistogramLinear = HiddenToggle(this, QStringLiteral("ButtonHistogramLinear"), QStringLiteral("Линейная гистограмма"));
    ButtonHistogramLogarithmic = HiddenToggle(
        this, QStringLiteral("ButtonHistogramLogarithmic"), QStringLiteral("Логарифмическая гистограмма"));
    // Logarithmic is the initial scale, and Init reads this button when it builds the histogram.
    ButtonHistogramLogarithmic->setChecked(true);
    // The exclusive group keeps one scale button checked, so ChangeHistogramType can decide from
    // the linear button alone.
    FHistogramButtons = new QButtonGroup(this);
    FHistogramButtons->setExclusive(true);
    FHistogramButtons->addButton(ButtonHistogramLinear);
    FHistogramButtons->addButton(ButtonHistogramLogarithmic);
    channelRow->addWidget(LabelChannel);
    channelRow->addWidget(CBChannel, 1);
    channelRow->addWidget(ButtonChReset);
    channelRow->addWidget(ButtonHistogramLinear);
    channelRow->addWidget(ButtonHistogramLogarithmic);
    main->addLayout(channelRow);

    LabelInputLevels = new QLabel(QStringLiteral("Уровни на входе"), this);
    LabelInputLevels->setObjectName(QStringLiteral("LabelInputLevels"));
    main->addWidget(LabelInputLevels);

    // The histogram sits over the ramp (3 pixels in from either end of the bars), so that its
    // columns line up with the ramp's entries.
    ImageHistogram = new LevelsImage(this);
    ImageHistogram->setObjectName(QStringLiteral("ImageHistogram"));
    ImageHistogram->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ImageHistogram->setMinimumSize(32, 32);
    auto* histogramRow = new QHBoxLayout;
    histogramRow->setContentsMargins(kBarBorder, 0, kBarBorder, 0);
    histogramRow->addWidget(ImageHistogram);
    main->addLayout(histogramRow, 1);

    ImageInputBar = new LevelsImage(this);
    ImageInputBar->setObjectName(QStringLiteral("ImageInputBar"));
    ImageInputBar->setFixedHeight(kBarHeight);
    ImageInputBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    main->addWidget(ImageInputBar);

    // Inputs row: low input pinned left, high input right, gamma centred (FormResize).
    FInputsRow = new QWidget(this);
    FInputsRow->setObjectName(QStringLiteral("PanelInputs"));
    FLowInputGroup = new QWidget(FInputsRow);
    FGammaGroup = new QWidget(FInputsRow);
    FHighInputGroup = new QWidget(FInputsRow);
    UpDownLowInput = LevelSpin(FLowInputGroup, QStringLiteral("UpDownLowInput"), QStringLiteral("EditLowInput"), 0);
    EditLowInput = LevelEdit(UpDownLowInput);
    EditGamma = new QLineEdit(FGammaGroup);
    EditGamma->setObjectName(QStringLiteral("EditGamma"));
    EditGamma->setAlignment(Qt::AlignRight);
    EditGamma->setText(QStringLiteral("1"));
    EditGamma->setFixedWidth(EditGamma->fontMetrics().horizontalAdvance(QStringLiteral("0,000")) + 12);
    UpDownGamma = new UpDownButtons(FGammaGroup);
    UpDownGamma->setObjectName(QStringLiteral("UpDownGamma"));
    // The up-down counts tenths of gamma: position 10 is gamma 1.0, and the range 1..100 covers
    // 0.1..10.
    UpDownGamma->setRange(1, 100);
    UpDownGamma->setPosition(10);
    UpDownHighInput = LevelSpin(FHighInputGroup, QStringLiteral("UpDownHighInput"), QStringLiteral("EditHighInput"), 255);
    EditHighInput = LevelEdit(UpDownHighInput);
    for (QWidget* group : { FLowInputGroup, FGammaGroup, FHighInputGroup }) {
        auto* l = new QHBoxLayout(group);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
    }
    FLowInputGroup->layout()->addWidget(UpDownLowInput);
    FGammaGroup->layout()->addWidget(EditGamma);
    FGammaGroup->layout()->addWidget(UpDownGamma);
    FHighInputGroup->layout()->addWidget(UpDownHighInput);
    UpDownGamma->setFixedHeight(EditGamma->sizeHint().height());
    const int rowHeight = std::max({ FLowInputGroup->sizeHint().height(), FGammaGroup->sizeHint().height(),
        FHighInputGroup->sizeHint().height() });
    // The row has no layout of its own. Its height is the tallest group's hint, and FormResize
    // places the groups by hand.
    FInputsRow->setFixedHeight(rowHeight);
    FInputsRow->setMinimumWidth(FLowInputGroup->sizeHint().width() + FGammaGroup->sizeHint().width()
        + FHighInputGroup->sizeHint().width() + 8);
    // The filter catches the row's Resize events so the three groups are placed again for the new
    // width.
    FInputsRow->installEventFilter(this);
    main->addWidget(FInputsRow);

    LabelOutputLevels = new QLabel(QStringLiteral("Уровни на выходе"), this);
    LabelOutputLevels->setObjectName(QStringLiteral("LabelOutputLevels"));
    main->addWidget(LabelOutputLevels);

    ImageOutputBar = new LevelsImage(this);
    ImageOutputBar->setObjectName(QStringLiteral("ImageOutputBar"));
    ImageOutputBar->setFixedHeight(kBarHeight);
    ImageOutputBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    main->addWidget(ImageOutputBar);

    auto* outputsRow = new QHBoxLayout;
    UpDownLowOutput = LevelSpin(this, QStringLiteral("UpDownLowOutput"), QStringLiteral("EditLowOutput"), 0);
    EditLowOutput = LevelEdit(UpDownLowOutput);
    UpDownHighOutput = LevelSpin(this, QStringLiteral("UpDownHighOutput"), QStringLiteral("EditHighOutput"), 255);
    EditHighOutput = LevelEdit(UpDownHighOutput);
    ButtonBlackPicker = HiddenToggle(
        this, QStringLiteral("ButtonBlackPicker"), QStringLiteral("Отметить на изображении точку черного"));
    ButtonGrayPicker = HiddenToggle(
        this, QStringLiteral("ButtonGrayPicker"), QStringLiteral("Отметить на изображении точку серого"));
    ButtonWhitePicker = HiddenToggle(
        this, QStringLiteral("ButtonWhitePicker"), QStringLiteral("Отметить на изображении точку белого"));
    outputsRow->addWidget(UpDownLowOutput);
    outputsRow->addStretch(1);
    outputsRow->addWidget(ButtonBlackPicker);
    outputsRow->addWidget(ButtonGrayPicker);
    outputsRow->addWidget(ButtonWhitePicker);
    outputsRow->addStretch(1);
    outputsRow->addWidget(UpDownHighOutput);
    main->addLayout(outputsRow);

    // Bottom row: the two buttons share the width, half of it minus 2 each.
    auto* buttonsRow = new QHBoxLayout;
    buttonsRow->setSpacing(4);
    ButtonAutoLevels = new QPushButton(QStringLiteral("Автонастройка уровней"), this);
    ButtonAutoLevels->setObjectName(QStringLiteral("ButtonAutoLevels"));
    ButtonResetLevels = new QPushButton(QStringLiteral("Сброс уровней"), this);
    ButtonResetLevels->setObjectName(QStringLiteral("ButtonResetLevels"));
    for (QPushButton* b : { ButtonAutoLevels, ButtonResetLevels }) {
        // The Ignored horizontal policy lets the equal stretch factors split the width, whatever
        // the length of each button's text.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(60);
        buttonsRow->addWidget(b, 1);
    }
    main->addLayout(buttonsRow);

    // Wiring.
    connect(CBChannel, &QComboBox::currentIndexChanged, this, &TLevelsForm::ChangeLevelsChannel);
    connect(ButtonChReset, &QPushButton::clicked, this, &TLevelsForm::ResetChannel);
    connect(ButtonAutoLevels, &QPushButton::clicked, this, &TLevelsForm::ButtonAutoLevelsClick);
    connect(ButtonResetLevels, &QPushButton::clicked, this, &TLevelsForm::ResetLevelsTool);
    connect(FHistogramButtons, &QButtonGroup::buttonClicked, this, [this] { ChangeHistogramType(); });
    for (QToolButton* b : { ButtonBlackPicker, ButtonGrayPicker, ButtonWhitePicker })
        connect(b, &QToolButton::clicked, this, [this, b] { ChangeActivePicker(b); });
    connect(ImageInputBar, &LevelsImage::mousePressed, this, &TLevelsForm::ImageInputBarMouseDown);
    connect(ImageInputBar, &LevelsImage::mouseMoved, this, &TLevelsForm::ImageInputBarMouseMove);
    connect(ImageInputBar, &LevelsImage::mouseReleased, this, &TLevelsForm::ImageInputBarMouseUp);
    connect(ImageOutputBar, &LevelsImage::mousePressed, this, &TLevelsForm::ImageOutputBarMouseDown);
    connect(ImageOutputBar, &LevelsImage::mouseMoved, this, &TLevelsForm::ImageOutputBarMouseMove);
    connect(ImageOutputBar, &LevelsImage::mouseReleased, this, &TLevelsForm::ImageOutputBarMouseUp);
    connect(ImageInputBar, &LevelsImage::resized, this, &TLevelsForm::ResizeBars);
    connect(ImageOutputBar, &LevelsImage::resized, this, &TLevelsForm::ResizeBars);
    connect(ImageHistogram, &LevelsImage::resized, this, &TLevelsForm::ResizeHistogram);
    // Both input spins and the gamma text feed one handler, which rereads all three fields on each
    // change.
    connect(UpDownLowInput, &QSpinBox::valueChanged, this, &TLevelsForm::InputEditChange);
    connect(UpDownHighInput, &QSpinBox::valueChanged, this, &TLevelsForm::InputEditChange);
    connect(EditGamma, &QLineEdit::textChanged, this, &TLevelsForm::InputEditChange);
    // Enter, and losing focus through the event filter, both rewrite the gamma field from the
    // tool's value.
    connect(EditGamma, &QLineEdit::returnPressed, this, &TLevelsForm::EditGammaExit);
    EditGamma->installEventFilter(this);
    connect(UpDownGamma, &UpDownButtons::clicked, this, &TLevelsForm::UpDownGammaClick);
    connect(UpDownLowOutput, &QSpinBox::valueChanged, this, &TLevelsForm::OutputEditChange);
    connect(UpDownHighOutput, &QSpinBox::valueChanged, this, &TLevelsForm::OutputEditChange);

    // No tool exists yet, so these calls only size the bitmaps and fill them with the background
    // colour.
    ResizeBars();
    ResizeHistogram();
}

void TLevelsForm::SetViewBitmapSource(std::function<Bitmap32*()> source) { FViewBitmapSource = std::move(source); }

// With FFollowView, the bitmap is asked for anew on each call, so a view that swaps its bitmap is
// followed. With no source set, the answer is null.
Bitmap32* TLevelsForm::CurrentWorkingBitmap() const
{
    if (FFollowView)
        return FViewBitmapSource ? FViewBitmapSource() : nullptr;
    return WorkingBmp;
}

void TLevelsForm::Init(Bitmap32* WorkingBitmap, bool ChangeNotifierDisable)
{
    // A null WorkingBitmap switches the form to following the view source set by
    // SetViewBitmapSource.
    FFollowView = WorkingBitmap == nullptr;
    WorkingBmp = FFollowView ? CurrentWorkingBitmap() : WorkingBitmap;
    FChangeNotifierDisabled = ChangeNotifierDisable;
    f_Drawing = false;
    // The tool works on its own copy, and a missing working bitmap gives an empty one.
    SrcBitmap32 = WorkingBmp != nullptr ? *WorkingBmp : Bitmap32();
    {
        // Blocked so that resetting the index does not switch the channel of the tool that is
        // about to be replaced.
        const QSignalBlocker block(CBChannel);
        CBChannel->setCurrentIndex(0);
    }

    // Read before the tool is replaced, because the active picker is kept in the tool.
    const bool pickerWasActive = IsPickerActive();
    f_LevelsTool = std::make_unique<imaging::TGimpLevelsTool32>(SrcBitmap32);
    f_ColorBar = std::make_unique<imaging::TGimpColorBar32>();
    f_Histogram = std::make_unique<imaging::TGimpHistogram32>();
    f_Histogram->prty_LineColor(kHistogramLineColor);
    f_Histogram->prty_BackgroundColor(kHistogramBackgroundColor);
    f_Histogram->prty_scale(ButtonHistogramLogarithmic->isChecked() ? imaging::GIMP_HISTOGRAM_SCALE_LOGARITHMIC
                                                                    : imaging::GIMP_HISTOGRAM_SCALE_LINEAR);

    ResizeBars();
    ResizeHistogram();
    // Counts come from the unmapped copy. levels_update then fills every field and bar from the
    // new tool.
    RecountHistogram();
    levels_update(luAll);

    SetPickerButtons();
    // Listeners that were told a picker was active learn that it is off now that the tool is
    // replaced.
    if (pickerWasActive)
        emit activePickerChanged(false);
    // The processed copy starts as the unmapped image, and ExecuteGimpLevels maps it in place.
    f_ProcessedBmp = WorkingBmp != nullptr ? *WorkingBmp : Bitmap32();
}

void TLevelsForm::UpdateLevels() noexcept
{
    try {
        if (!f_LevelsTool)
            return;
        // The source, the processed copy and the histogram are all taken from the working bitmap
        // as it is now, before mapping writes the result back into it.
        WorkingBmp = CurrentWorkingBitmap();
        if (WorkingBmp == nullptr)
            return;
        SrcBitmap32 = *WorkingBmp;
        f_LevelsTool->gimp_levels_update_source_bitmap(&SrcBitmap32);
        f_ProcessedBmp = *WorkingBmp;
        RecountHistogram();
        // The tool ignores an empty source and would map its previous image into this one.
        if (SrcBitmap32.isEmpty())
            return;
        ExecuteGimpLevels();
    } catch (...) {
        // The working image stays as far as the steps got.
    }
}

void TLevelsForm::SetSourceHistogram(const imaging::TGimpHistogram32* Histogram)
{
    if (!f_Histogram)
        return;
    // A null histogram clears the counts to an empty histogram. Given counts are drawn as they
    // are, without recounting from the image.
    f_Histogram->gimp_histogram_take_counts(Histogram ? *Histogram : imaging::TGimpHistogram32());
    ShowHistogram();
}

void TLevelsForm::ExecuteGimpLevels()
{
    if (!f_LevelsTool)
        return;
    // Maps the copy in place, then writes it over the working bitmap; an empty result leaves the
    // working bitmap untouched.
    f_LevelsTool->gimp_levels_tool_map(f_ProcessedBmp);
    if (WorkingBmp != nullptr && !f_ProcessedBmp.isEmpty())
        *WorkingBmp = f_ProcessedBmp;
}

void TLevelsForm::GetLevelsParams(imaging::TLevelsParams* LevelsParams) const
{
    // A null target is ignored. Without a tool, the default parameters are returned.
    if (LevelsParams == nullptr)
        return;
    *LevelsParams = f_LevelsTool ? f_LevelsTool->levels().params() : imaging::TLevelsParams {};
}

void TLevelsForm::SetLevelsParams(const imaging::TLevelsParams* LevelsParams)
{
    if (LevelsParams == nullptr || !f_LevelsTool)
        return;
    // Parameters set from outside redraw everything and are reported like a user edit.
    f_LevelsTool->levels().setParams(*LevelsParams);
    RefreshAllAndReport();
}

void TLevelsForm::LevelsParamsChanged()
{
    // Suppressed for a form that was initialised with ChangeNotifierDisable.
    if (!FChangeNotifierDisabled)
        emit paramsChanged();
}

void TLevelsForm::RefreshAllAndReport()
{
    levels_update(luAll);
    LevelsParamsChanged();
}

void TLevelsForm::SetGammaText(double gamma)
{
    const CanChangeOff off(f_CanChange);
    // Written with f_CanChange off, so InputEditChange does not parse the text back into the tool.
    EditGamma->setText(GammaToText(gamma));
}

void TLevelsForm::levels_update(int a_update)
{
    if (!f_LevelsTool || !f_ColorBar)
        return;
    imaging::TGimpLevelsTool32& tool = *f_LevelsTool;
    const int channel = tool.prty_Channel();
    // Transfers are recomputed first so the ramps drawn below use the current values.
    tool.gimp_levels_calculate_transfers();

    {
        // The guard keeps the spin boxes' valueChanged and the gamma textChanged from re-entering
        // InputEditChange or OutputEditChange while the tool's own numbers are written back.
        const CanChangeOff off(f_CanChange);
        if (a_update & luLowInput)
            UpDownLowInput->setValue(tool.prty_Levels_Low_Input());
        if (a_update & luGamma) {
            // Position in tenths, rounded half to even: gamma 1.25 gives 12.5, which becomes 12.
            UpDownGamma->setPosition(RoundHalfEven(tool.prty_Levels_Gamma() * 10.0));
            EditGamma->setText(GammaToText(tool.prty_Levels_Gamma()));
        }
        if (a_update & luHighInput)
            UpDownHighInput->setValue(tool.prty_Levels_High_Input());
        if (a_update & luLowOutput)
            UpDownLowOutput->setValue(tool.prty_Levels_Low_Output());
        if (a_update & luHighOutput)
            UpDownHighOutput->setValue(tool.prty_Levels_High_Output());
    }

    f_ColorBar->prty_Channel(channel);
    Bitmap32& inputBar = ImageInputBar->bitmap();
    Bitmap32& outputBar = ImageOutputBar->bitmap();

    if (a_update & luInputRamp) {
        inputBar.fill(kBarColor);
        const auto& in = tool.levels().f_input;
        // The value channel feeds its one input transfer to all three colour buffers, which gives
        // a grey ramp.
        if (channel == imaging::lcValue)
            f_ColorBar->gimp_color_bar_set_buffers(in[0], in[0], in[0]);
        else
            f_ColorBar->gimp_color_bar_set_buffers(in[imaging::lcRed], in[imaging::lcGreen], in[imaging::lcBlue]);
        // The half-paint flag stays set: only the upper rows show the transfer, the lower rows
        // keep the plain ramp (PaintInputRampBase) to compare against.
        f_ColorBar->gimp_color_bar_expose(f_InputColorBarBmp);
        DrawAt(inputBar, f_InputColorBarBmp, kBarBorder, 0);
    }
    if (a_update & luOutputRamp) {
        outputBar.fill(kBarColor);
        // The output ramp is drawn whole, with half painting off, for the current channel.
        f_ColorBar->prty_Half_Process(false);
        f_ColorBar->prty_Channel(channel);
        f_ColorBar->gimp_color_bar_expose(f_OutputColorBarBmp);
        DrawAt(outputBar, f_OutputColorBarBmp, kBarBorder, 0);
    }
    if (a_update & luInputSliders) {
        // Rows from kRampHeight down are cleared before the sliders are drawn, and the ramp above
        // them is left as it is.
        FillRowsFrom(inputBar, kRampHeight, kBarColor);
        if (!inputBar.isEmpty())
            tool.levels_input_area_expose(inputBar, kBarBorder);
    }
    if (a_update & luOutputSliders) {
        FillRowsFrom(outputBar, kRampHeight, kBarColor);
        if (!outputBar.isEmpty())
            tool.levels_output_area_expose(outputBar, kBarBorder);
    }
    // Only bars whose bitmap changed are scheduled for a repaint.
    if (a_update & (luInputRamp | luInputSliders))
        ImageInputBar->update();
    if (a_update & (luOutputRamp | luOutputSliders))
        ImageOutputBar->update();
}

void TLevelsForm::PaintInputRampBase()
{
    if (!f_ColorBar)
        return;
    // A plain value ramp over the whole ramp bitmap. The half exposure in levels_update later
    // paints over only its upper rows.
    f_ColorBar->prty_Channel(imaging::lcValue);
    f_ColorBar->prty_Half_Process(false);
    f_ColorBar->gimp_color_bar_expose(f_InputColorBarBmp);
}

void TLevelsForm::ResizeBars()
{
    // Both ramp bitmaps take the input bar's width less one border at each side. With border b, a
    // bar of 256 + 2b pixels gives 256-pixel ramps.
    const int width = ImageInputBar->width();
    ImageInputBar->bitmap().setSize(width, kBarHeight);
    ImageInputBar->bitmap().fill(kBarColor);
    ImageOutputBar->bitmap().setSize(ImageOutputBar->width(), kBarHeight);
    ImageOutputBar->bitmap().fill(kBarColor);
    // Both ramps take the input bar's width.
    f_InputColorBarBmp.setSize(width - 2 * kBarBorder, kRampHeight);
    f_InputColorBarBmp.fill(kBarColor);
    f_OutputColorBarBmp.setSize(width - 2 * kBarBorder, kRampHeight);
    f_OutputColorBarBmp.fill(kBarColor);
    // The base ramp is repainted after the resize cleared it, before levels_update lays the
    // transfer over its upper half.
    PaintInputRampBase();
    levels_update(luInputRamp | luOutputRamp | luInputSliders | luOutputSliders);
    ImageInputBar->update();
    ImageOutputBar->update();
}

void TLevelsForm::ResizeHistogram()
{
    // Without a histogram object, which is the case before Init, the view shows only an empty
    // background at its current size.
    if (!f_Histogram) {
        Bitmap32& shown = ImageHistogram->bitmap();
        shown.setSize(ImageHistogram->width(), ImageHistogram->height());
        shown.fill(kHistogramBackgroundColor);
        ImageHistogram->update();
        return;
    }
    f_Histogram->setMapSize(ImageHistogram->width(), ImageHistogram->height());
    ShowHistogram();
}

void TLevelsForm::RecountHistogram()
{
    if (!f_Histogram)
        return;
    f_Histogram->gimp_histogram_calculate(SrcBitmap32);
    ShowHistogram();
}

void TLevelsForm::ShowHistogram()
{
    if (!f_Histogram)
        return;
    // The drawn channel follows the tool's channel, and is channel 0 before a tool exists.
    f_Histogram->gimp_histogram_view_expose(f_LevelsTool ? f_LevelsTool->prty_Channel() : 0);
    ImageHistogram->bitmap() = f_Histogram->prty_HistogramMap();
    ImageHistogram->update();
}

void TLevelsForm::ChangeLevelsChannelByIndex(int Index)
{
    if (Index < 0 || Index >= CBChannel->count())
        return;
    // setCurrentIndex emits only on a real change, so an unchanged index calls the handler
    // directly to still refresh the channel.
    if (CBChannel->currentIndex() != Index)
        CBChannel->setCurrentIndex(Index); // its change event switches the channel
    else
        ChangeLevelsChannel(Index);
}

void TLevelsForm::ChangeLevelsChannel(int index)
{
    // Ignores the -1 index that an emptied combo box reports.
    if (!f_LevelsTool || index < 0)
        return;
    f_LevelsTool->prty_Channel(index);
    levels_update(luAll);
    ShowHistogram();
}

void TLevelsForm::ButtonAutoLevelsClick()
{
    if (!f_LevelsTool || !f_Histogram)
        return;
    // Stretches from the counts held now, which may have come through SetSourceHistogram rather
    // than from this form's own count.
    f_LevelsTool->gimp_levels_stretch(f_Histogram.get());
    // Each button action ends in RefreshAllAndReport, so every field and bar is redrawn and
    // paramsChanged is emitted.
    RefreshAllAndReport();
}

void TLevelsForm::ResetChannel()
{
    if (!f_LevelsTool)
        return;
    f_LevelsTool->gimp_levels_channel_reset();
    RefreshAllAndReport();
}

void TLevelsForm::ResetLevelsTool()
{
    if (!f_LevelsTool)
        return;
    f_LevelsTool->gimp_levels_tool_reset();
    RefreshAllAndReport();
}

void TLevelsForm::ChangeHistogramType()
{
    if (!f_Histogram)
        return;
    f_Histogram->prty_scale(ButtonHistogramLinear->isChecked() ? imaging::GIMP_HISTOGRAM_SCALE_LINEAR
                                                               : imaging::GIMP_HISTOGRAM_SCALE_LOGARITHMIC);
    // The counts stay (they may have been given, not counted here): only the drawing changes.
    ShowHistogram();
}

bool TLevelsForm::IsPickerActive() const
{
    // No tool means no picker is active.
    return f_LevelsTool && f_LevelsTool->prty_Active_Picker() != imaging::lapNone;
}

void TLevelsForm::ResetPicker() { ChangeActivePicker(nullptr); }

void TLevelsForm::ChangeActivePicker(QAbstractButton* button)
{
    const bool wasActive = IsPickerActive();
    if (f_LevelsTool) {
        imaging::TLevelsActivePicker picker = imaging::lapNone;
        // A null or unchecked button turns the picker off, so a second click on the armed picker
        // releases it.
        if (button != nullptr && button->isChecked()) {
            if (button == ButtonBlackPicker)
                picker = imaging::lapBlack;
            else if (button == ButtonGrayPicker)
                picker = imaging::lapGray;
            else if (button == ButtonWhitePicker)
                picker = imaging::lapWhite;
        }
        f_LevelsTool->prty_Active_Picker(picker);
    }
    SetPickerButtons();
    // Emitted only when the active state flips, not when one picker replaces another.
    if (wasActive != IsPickerActive())
        emit activePickerChanged(IsPickerActive());
}

void TLevelsForm::SetPickerButtons()
{
    // The buttons mirror the tool, so a picker changed without a click is shown too. With no tool,
    // all three are unchecked.
    const imaging::TLevelsActivePicker picker = f_LevelsTool ? f_LevelsTool->prty_Active_Picker() : imaging::lapNone;
    ButtonBlackPicker->setChecked(picker == imaging::lapBlack);
    ButtonGrayPicker->setChecked(picker == imaging::lapGray);
    ButtonWhitePicker->setChecked(picker == imaging::lapWhite);
}

void TLevelsForm::ColorPick(const Bitmap32* Bitmap32, int X, int Y)
{
    // Clicks are ignored unless a picker is armed and the bitmap has pixels.
    if (Bitmap32 == nullptr || Bitmap32->isEmpty() || !IsPickerActive())
        return;
    const bool inside = X >= 0 && Y >= 0 && X < Bitmap32->width() && Y < Bitmap32->height();
    // A click outside the bitmap is treated as a pick of kOuterColor.
    const uint32_t color = inside ? Bitmap32->pixel(X, Y) : kOuterColor;
    f_LevelsTool->gimp_levels_tool_color_picked(color);
    // A pick disarms the picker, so each armed click on the image sets one point.
    ChangeActivePicker(nullptr);
    LevelsParamsChanged();
    // The pickers move inputs and gammas of several channels: every number is refreshed.
    levels_update(luAll);
}

// --- Sliders -------------------------------------------------------------------------------

bool TLevelsForm::ApplyInputPosition(int X)
{
    // Callers check f_LevelsTool first. Example with w = 256: a press at X = border + 100 gives v
    // = 100 for the low or high input, clamped so that the low input never passes the high one and
    // the reverse.
    imaging::TGimpLevelsTool32& tool = *f_LevelsTool;
    // The inverse of the slider drawing (position = border + Round(w * value / 256)), so that a
    // press on a slider that does not move it leaves its value alone.
    const int w = ImageInputBar->bitmap().width() - 2 * kBarBorder;
    if (w < 1)
        return false;
    const double v = double(X - kBarBorder) * 256.0 / w;
    const imaging::TLevelsParams before = tool.levels().params();
    switch (tool.prty_Active_Slider()) {
    case imaging::lsLowInput:
        tool.prty_Levels_Low_Input(ClampBetween(RoundHalfEven(v), 0, tool.prty_Levels_High_Input()));
        break;
    case imaging::lsHighInput:
        tool.prty_Levels_High_Input(ClampBetween(RoundHalfEven(v), tool.prty_Levels_Low_Input(), 255));
        break;
    case imaging::lsGamma: {
        const auto& pos = tool.sliderPositions();
        const int p0 = pos[imaging::lsLowInput];
        const int p2 = pos[imaging::lsHighInput];
        const double d = (p2 - p0) / 2.0;
        // Low and high sliders together leave no room to place the gamma: it stays as it is.
        if (d == 0.0)
            return false;
        const double mid = p0 + d;
        // The pointer is held between the two input sliders, whichever side each one is on.
        const int x = std::clamp(X, std::min(p0, p2), std::max(p0, p2));
        // Example: low at p0 = 10 and high at p2 = 210 give d = 100 and mid = 110. X = 160 yields
        // 1/10^0.5 ≈ 0.316, stored as 0.32; X = 60 gives 3.16. The two ends give 10 and 0.1.
        const double gamma = 1.0 / std::pow(10.0, (x - mid) / d);
        tool.prty_Levels_Gamma(std::round(gamma * 100.0) / 100.0);
        break;
    }
    default:
        return false;
    }
    // The numbers follow the drag live.
    levels_update(luInputRamp | luInputSliders | luInputFields);
    // True only when a value actually moved, so callers emit paramsChanged just for real changes.
    return !(tool.levels().params() == before);
}

bool TLevelsForm::ApplyOutputPosition(int X)
{
    imaging::TGimpLevelsTool32& tool = *f_LevelsTool;
    const int w = ImageOutputBar->bitmap().width() - 2 * kBarBorder;
    if (w <= 0)
        return false;
    // The same inverse mapping as the input bar, clamped to 0..255 only; the other output slider
    // does not bound it.
    const int value = std::clamp(RoundHalfEven(double(X - kBarBorder) * 256.0 / w), 0, 255);
    const imaging::TLevelsParams before = tool.levels().params();
    if (tool.prty_Active_Slider() == imaging::lsLowOutput)
        tool.prty_Levels_Low_Output(value);
    else if (tool.prty_Active_Slider() == imaging::lsHighOutput)
        tool.prty_Levels_High_Output(value);
    else
        return false;
    levels_update(luOutputSliders | luOutputFields);
    return !(tool.levels().params() == before);
}

void TLevelsForm::ImageInputBarMouseDown(int X)
{
    if (!f_LevelsTool)
        return;
    // The slider nearest the press becomes the one dragged, and the press itself already moves it
    // to X.
    const auto& pos = f_LevelsTool->sliderPositions();
    int nearest = imaging::lsLowInput;
    for (int s : { imaging::lsGamma, imaging::lsHighInput }) {
        // Only a strictly nearer slider wins: ties go to the lower-numbered one.
        if (std::abs(X - pos[s]) < std::abs(X - pos[nearest]))
            nearest = s;
    }
    f_LevelsTool->prty_Active_Slider(nearest);
    // f_Drawing marks a drag in progress. Moves without it are ignored, and the release ends it.
    f_Drawing = true;
    if (ApplyInputPosition(X))
        LevelsParamsChanged();
}

void TLevelsForm::ImageInputBarMouseMove(int X)
{
    if (f_Drawing && f_LevelsTool && ApplyInputPosition(X))
        LevelsParamsChanged();
}

void TLevelsForm::ImageInputBarMouseUp(int X) { EndSliderDrag(); }

void TLevelsForm::EndSliderDrag()
{
    if (!f_Drawing || !f_LevelsTool)
        return;
    f_Drawing = false;
    // During a drag, only one side's fields and bars are updated as it goes. The end of the drag
    // refreshes everything and reports once more.
    RefreshAllAndReport();
}

void TLevelsForm::ImageOutputBarMouseDown(int X)
{
    if (!f_LevelsTool)
        return;
    const auto& pos = f_LevelsTool->sliderPositions();
    // Ties go to the low output slider, because the high one must be strictly nearer.
    const bool high = std::abs(X - pos[imaging::lsHighOutput]) < std::abs(X - pos[imaging::lsLowOutput]);
    f_LevelsTool->prty_Active_Slider(high ? imaging::lsHighOutput : imaging::lsLowOutput);
    f_Drawing = true;
    if (ApplyOutputPosition(X))
        LevelsParamsChanged();
}

void TLevelsForm::ImageOutputBarMouseMove(int X)
{
    if (f_Drawing && f_LevelsTool && ApplyOutputPosition(X))
        LevelsParamsChanged();
}

void TLevelsForm::ImageOutputBarMouseUp(int X) { EndSliderDrag(); }

// --- Numeric fields ------------------------------------------------------------------------

void TLevelsForm::InputEditChange()
{
    // Skips changes that the form writes itself under CanChangeOff.
    if (!f_CanChange || !f_LevelsTool)
        return;
    imaging::TGimpLevelsTool32& tool = *f_LevelsTool;
    const imaging::TLevelsParams before = tool.levels().params();
    // Both input spins are reread on every change, whichever field fired.
    tool.prty_Levels_Low_Input(UpDownLowInput->value());
    tool.prty_Levels_High_Input(UpDownHighInput->value());

    const QChar separator = DecimalSeparator();
    const QString cleaned = CleanGammaText(EditGamma->text(), separator);
    // A lone separator is the start of a number still being typed ("," before "5"): the gamma
    // stays as it is, and leaving the field writes it back.
    if (cleaned != QString(separator)) {
        // Example with separator ',': "1,5" parses as 1.5. Empty text, or a value above
        // kGammaTextMax, resets both the tool and the field to 1.
        double gamma = cleaned.isEmpty() ? 0.0 : ParseCleanGammaText(cleaned, separator);
        if (cleaned.isEmpty() || gamma > kGammaTextMax) {
            gamma = 1.0;
            const CanChangeOff off(f_CanChange);
            EditGamma->setText(QStringLiteral("1"));
        }
        tool.prty_Levels_Gamma(gamma);
        // The up-down follows in tenths, so 1.5 becomes position 15.
        UpDownGamma->setPosition(RoundHalfEven(gamma * 10.0));
    }
    levels_update(luInputRamp | luInputSliders);
    if (!(tool.levels().params() == before))
        LevelsParamsChanged();
}

void TLevelsForm::OutputEditChange()
{
    if (!f_CanChange || !f_LevelsTool)
        return;
    imaging::TGimpLevelsTool32& tool = *f_LevelsTool;
    const imaging::TLevelsParams before = tool.levels().params();
    tool.prty_Levels_Low_Output(UpDownLowOutput->value());
    tool.prty_Levels_High_Output(UpDownHighOutput->value());
    // Only the output sliders are redrawn; the output ramp is left as it is.
    levels_update(luOutputSliders);
    if (!(tool.levels().params() == before))
        LevelsParamsChanged();
}

void TLevelsForm::EditGammaExit()
{
    // Rewrites the field from the tool, which turns half-typed text such as a lone separator into
    // the gamma in use.
    if (f_LevelsTool)
        SetGammaText(f_LevelsTool->prty_Levels_Gamma());
}

void TLevelsForm::UpDownGammaClick(bool up)
{
    if (!f_CanChange || !f_LevelsTool)
        return;
    // Steps one tenth: position 10 up gives 11, and the field then reads 1.1 with the locale's
    // separator.
    const int next = UpDownGamma->position() + (up ? 1 : -1);
    // Within the up-down's range, and never to a value the field would turn into "1".
    if (next < UpDownGamma->minimum() || next > UpDownGamma->maximum() || next / 10.0 > kGammaTextMax)
        return;
    // The field shows the new value; its change event applies it.
    EditGamma->setText(GammaToText(next / 10.0));
}

// --- Life cycle and layout -----------------------------------------------------------------

void TLevelsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Places the input groups at the width the row has once it is shown.
    FormResize();
}

bool TLevelsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FInputsRow && event->type() == QEvent::Resize)
        FormResize();
    else if (watched == EditGamma && event->type() == QEvent::FocusOut)
        EditGammaExit();
    // Events are only watched here, never consumed.
    return QWidget::eventFilter(watched, event);
}

void TLevelsForm::FormResize()
{
    const int rowWidth = FInputsRow->width();
    const int height = FInputsRow->height();
    const int lowWidth = FLowInputGroup->sizeHint().width();
    const int gammaWidth = FGammaGroup->sizeHint().width();
    const int highWidth = FHighInputGroup->sizeHint().width();
    FLowInputGroup->setGeometry(0, 0, lowWidth, height);
    // Example: a 300-pixel row with an 80-pixel gamma group puts the gamma at x = 110, while the
    // low and high groups stay flush with either edge.
    FGammaGroup->setGeometry((rowWidth - gammaWidth) / 2, 0, gammaWidth, height);
    FHighInputGroup->setGeometry(rowWidth - highWidth, 0, highWidth, height);
}

} // namespace dravik::app
