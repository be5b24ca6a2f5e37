#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "imaging/Bitmap32.h"
#include "imaging/TLevels.h"
#include "imaging/TLevelsParams.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace dravik::imaging {
class TGimpColorBar32;
class TGimpHistogram32;
class TGimpLevelsTool32;
} // namespace dravik::imaging

namespace dravik::app {

class LevelsImage;
class UpDownButtons;

// The levels panel: a borderless QWidget over the levels engine (tool, colour bar, histogram).
// It shows the histogram of the image before levels, the input and output ramps with their
// sliders and the five numbers of the current channel. Every change the user makes is reported by
// the paramsChanged() signal, which the editor connects to its parameter-change entry point; an
// instance initialised with notifications off never emits it.
//
// The editor's panel does no pixel work: it is given the histogram its worker counted
// (SetSourceHistogram), shows it and sets the levels automatically from it, while the worker
// applies the levels. Bound to a working image instead (Init), the panel counts the histogram
// itself and UpdateLevels maps the image through the engine.
//
// A numeric field with its bound up-down is one QSpinBox named after the up-down
// (`UpDownLowInput`); its line edit carries the field's name (`EditLowInput`).
class TLevelsForm : public QWidget {
    Q_OBJECT
public:
    // levels_update bits.
    enum TLevelsUpdate : int {
        luLowInput = 1,
        luGamma = 2,
        luHighInput = 4,
        luLowOutput = 8,
        luHighOutput = 16,
        luInputRamp = 32,
        luOutputRamp = 64,
        luInputSliders = 128,
        luOutputSliders = 256,
        luInputFields = luLowInput | luGamma | luHighInput,
        luOutputFields = luLowOutput | luHighOutput,
        luAll = 4095,
    };

    // Bar and slider strip colour, histogram colours, the ramp's distance from the bar's edges.
    static constexpr uint32_t kBarColor = 0xFF313439;
    static constexpr uint32_t kHistogramLineColor = 0x00000000;
    static constexpr uint32_t kHistogramBackgroundColor = 0x00A4A0A0;
    static constexpr int kBarHeight = 20;
    static constexpr int kRampHeight = 12;
    static constexpr int kBarBorder = 3;
    // The largest gamma the gamma field takes; anything above it (or nothing) becomes "1".
    static constexpr double kGammaTextMax = 9.99;

    explicit TLevelsForm(QWidget* parent = nullptr);
    ~TLevelsForm() override;

    // Where Init finds the working image when it is given none: the editor view's bitmap. An
    // instance initialised that way asks again at every UpdateLevels, so it follows the view.
    void SetViewBitmapSource(std::function<imaging::Bitmap32*()> source);

    // Binds the panel to an image (not owned; none: the view's bitmap when SetViewBitmapSource
    // gave one, otherwise no image: a panel fed by SetSourceHistogram) and starts at default levels.
    void Init(imaging::Bitmap32* WorkingBitmap, bool ChangeNotifierDisable);
    // The histogram of the picture the levels act on, counted elsewhere (the counts are copied):
    // shown, and what "Автонастройка уровней" works from. Null shows an empty histogram.
    void SetSourceHistogram(const imaging::TGimpHistogram32* Histogram);
    // Re-reads the working image, shows its histogram and applies the current levels to it.
    // Never throws; a failure leaves the working image as far as the steps got.
    void UpdateLevels() noexcept;
    void GetLevelsParams(imaging::TLevelsParams* LevelsParams) const;
    // Takes the settings, refreshes every control and reports a change.
    void SetLevelsParams(const imaging::TLevelsParams* LevelsParams);
    // Applies the armed picker to the pixel (X, Y) of Bitmap32 (outside it: the outer colour 0).
    void ColorPick(const imaging::Bitmap32* Bitmap32, int X, int Y);
    bool IsPickerActive() const;
    // Disarms the pickers (the main window calls it whenever its page changes).
    void ResetPicker();
    // Maps the source into the processed bitmap and copies the result into the working image.
    void ExecuteGimpLevels();
    // Emits paramsChanged() unless notifications are off.
    void LevelsParamsChanged();
    // Refreshes the parts of the panel named by the TLevelsUpdate bits.
    void levels_update(int a_update);
    void ChangeLevelsChannelByIndex(int Index);
    // "Сброс уровней": every channel back to the defaults, reported.
    void ResetLevelsTool();

    // For the editor and the tests.
    imaging::Bitmap32* WorkingBitmap() const { return WorkingBmp; }
    const imaging::Bitmap32& ProcessedBitmap() const { return f_ProcessedBmp; }
    const imaging::TGimpLevelsTool32* LevelsTool() const { return f_LevelsTool.get(); }
    const imaging::TGimpHistogram32* Histogram() const { return f_Histogram.get(); }
    bool ChangeNotifierDisabled() const { return FChangeNotifierDisabled; }
    bool IsDragging() const { return f_Drawing; }

signals:
    // A user change of the levels settings (also SetLevelsParams and the reset buttons).
    void paramsChanged();
    // A picker was armed or disarmed: the editor view shows the eyedropper cursor while armed.
    void activePickerChanged(bool active);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateWidgets();
    imaging::Bitmap32* CurrentWorkingBitmap() const;

    // Event handlers.
    void ChangeLevelsChannel(int index);
    void ButtonAutoLevelsClick();
    void ResetChannel();
    void ChangeHistogramType();
    void ChangeActivePicker(QAbstractButton* button);
    void ImageInputBarMouseDown(int X);
    void ImageInputBarMouseMove(int X);
    void ImageInputBarMouseUp(int X);
    void ImageOutputBarMouseDown(int X);
    void ImageOutputBarMouseMove(int X);
    void ImageOutputBarMouseUp(int X);
    void InputEditChange();
    void OutputEditChange();
    void EditGammaExit();
    void UpDownGammaClick(bool up);
    void FormResize();

    // Pointer positions on the bars; true when a setting changed.
    bool ApplyInputPosition(int X);
    bool ApplyOutputPosition(int X);
    // Mouse up on either bar: every control refreshed, the change reported.
    void EndSliderDrag();
    // Bars and ramps follow their controls' width, the histogram its control's size.
    void ResizeBars();
    void ResizeHistogram();
    // Counts the histogram from SrcBitmap32, draws the current channel and shows it.
    void RecountHistogram();
    void ShowHistogram();
    // Paints the lower half of the input ramp, which keeps the plain grey ramp.
    void PaintInputRampBase();
    void SetGammaText(double gamma);
    // After a change of the settings: every control refreshed (levels_update with all bits), reported.
    void RefreshAllAndReport();
    void SetPickerButtons();

    imaging::Bitmap32* WorkingBmp = nullptr;
    bool FFollowView = false;
    std::function<imaging::Bitmap32*()> FViewBitmapSource;
    imaging::Bitmap32 SrcBitmap32;
    imaging::Bitmap32 f_ProcessedBmp;
    imaging::Bitmap32 f_InputColorBarBmp;
    imaging::Bitmap32 f_OutputColorBarBmp;
    std::unique_ptr<imaging::TGimpLevelsTool32> f_LevelsTool;
    std::unique_ptr<imaging::TGimpColorBar32> f_ColorBar;
    std::unique_ptr<imaging::TGimpHistogram32> f_Histogram;
    bool f_Drawing = false;
    bool f_CanChange = true;
    bool FChangeNotifierDisabled = false;

    QLabel* LabelChannel = nullptr;
    QComboBox* CBChannel = nullptr;
    QPushButton* ButtonChReset = nullptr;
    QToolButton* ButtonHistogramLinear = nullptr;
    QToolButton* ButtonHistogramLogarithmic = nullptr;
    QButtonGroup* FHistogramButtons = nullptr;
    QLabel* LabelInputLevels = nullptr;
    LevelsImage* ImageHistogram = nullptr;
    LevelsImage* ImageInputBar = nullptr;
    LevelsImage* ImageOutputBar = nullptr;
    QWidget* FInputsRow = nullptr;
    QWidget* FLowInputGroup = nullptr;
    QWidget* FGammaGroup = nullptr;
    QWidget* FHighInputGroup = nullptr;
    QSpinBox* UpDownLowInput = nullptr;
    QLineEdit* EditLowInput = nullptr;
    QLineEdit* EditGamma = nullptr;
    UpDownButtons* UpDownGamma = nullptr;
    QSpinBox* UpDownHighInput = nullptr;
    QLineEdit* EditHighInput = nullptr;
    QLabel* LabelOutputLevels = nullptr;
    QSpinBox* UpDownLowOutput = nullptr;
    QLineEdit* EditLowOutput = nullptr;
    QSpinBox* UpDownHighOutput = nullptr;
    QLineEdit* EditHighOutput = nullptr;
    QToolButton* ButtonBlackPicker = nullptr;
    QToolButton* ButtonGrayPicker = nullptr;
    QToolButton* ButtonWhitePicker = nullptr;
    QPushButton* ButtonAutoLevels = nullptr;
    QPushButton* ButtonResetLevels = nullptr;
};

} // namespace dravik::app
