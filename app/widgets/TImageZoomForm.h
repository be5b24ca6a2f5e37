#pragma once

#include <memory>

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "imaging/Bitmap32.h"

class QLabel;
class QProgressBar;
class QSlider;
class QToolButton;

namespace dravik::app {

class ZoomImageView;

// A colour picker that takes clicks on the zoom view's picture.
class ImagePicker {
public:
    // A picker button is down: the cursor over the picture is the eyedropper.
    virtual bool pickerButtonDown() const = 0;
    // A click on the picture picks a colour now.
    virtual bool pickerArmed() const = 0;

protected:
    ~ImagePicker() = default;
};

// The zoom view: one 32-bit bitmap at a chosen zoom with scroll bars, drag scrolling, wheel zoom
// and a zoom bar under the image. A borderless panel (QWidget) that a page places in its own
// container and the main window moves between pages.
//
// The view shows a finished bitmap that it shares with its producer (the editor controller hands
// out bitmaps it never changes again), through a QImage over the same memory: nothing is copied.
class TImageZoomForm : public QWidget {
    Q_OBJECT
public:
    explicit TImageZoomForm(QWidget* parent = nullptr);

    static constexpr int kZoomStepCount = 26;
    static constexpr int kStartPosition = 13; // 100 %
    // The zoom in per cent of track bar position p; below 1 gives 1 %, above 26 gives 1200 %.
    static double ZoomSteps(int position);
    // The position nearest a zoom (ties downwards, 13 when no position is found).
    static int NearestZoomPosition(double zoom);
    // The zoom that fits a bitmap into a client area, in per cent (100 when it fits with 50
    // pixels to spare); 0 for an empty bitmap.
    static double FitZoom(QSize client, QSize bitmap);

    // Shows a bitmap (null or empty: nothing); refits in fit mode. Reduced, when given, is a
    // smaller copy of it that is painted while the bitmap is shown no larger than that copy.
    void SetBitmap(std::shared_ptr<const imaging::Bitmap32> Bitmap,
                   std::shared_ptr<const imaging::Bitmap32> Reduced = nullptr);
    // The bitmap shown; an empty one when there is none.
    const imaging::Bitmap32& Bitmap() const;
    // Holds repainting while the bitmap is rebuilt (counted).
    void BeginUpdate();
    void EndUpdate();

    double CurrentZoom() const { return FCurrentZoom; }
    bool IsFitMode() const;

    void ScaleFitImg();
    void ScaleFullsize();
    void ZoomIn();
    void ZoomOut();
    // Moves the view into another container, filling it; nothing for null or the current one.
    void ChangeParentTo(QWidget* NewParent);
    // Copies the zoom (times ZoomFactor per cent) and the scroll position of another view.
    void SyncZoomAndScrollbars(const TImageZoomForm& Source, double ZoomFactor);
    // A fresh linear resampler for new image data: repaints with smoothing.
    void SetResampler();
    // Forces a re-layout of the image view.
    void ImgViewInvalidateHack();

    // Drag scrolling allowed (switched off while the crop frame works on the view).
    bool MouseNavigation = true;

    // The picker the view's clicks go to (the levels panel's); null, the default, for none. It
    // outlives the view or is set back to null first.
    void SetPicker(const ImagePicker* Picker) { FPicker = Picker; }
    bool IsPickerButtonDown() const { return FPicker && FPicker->pickerButtonDown(); }
    bool IsPickerArmed() const { return FPicker && FPicker->pickerArmed(); }

    // Follows a development's progress: Position of Maximum; a negative Position hides the bar. The
    // bar lies over the bottom edge of the image and never changes the view's geometry.
    void SetProgress(int Position, int Maximum);

    ZoomImageView* ImgView32() const { return FView; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QSlider* TrackBarZoom() const { return FTrackBarZoom; }
    QToolButton* ButtonFitImage() const { return FButtonFitImage; }
    QToolButton* ButtonFullsize() const { return FButtonFullsize; }
    QLabel* LabelScale() const { return FLabelScale; }
    // Horizontal and vertical scroll positions and ranges.
    QPoint ScrollPosition() const;
    QPoint ScrollRange() const;

    // The cursors of the view for a screen's device pixel ratio, from the pictures in Data/Images
    // (their 2x pictures above 1; drawn ones when the pictures are missing).
    static QCursor GrabCursor(qreal DevicePixelRatio = 1.0);
    static QCursor EyedropperCursor(qreal DevicePixelRatio = 1.0);

signals:
    // A click on the image while a levels picker is armed: the bitmap position.
    void ColorPickRequested(QPoint BitmapPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TrackBarZoomChange();
    void ApplyTrackBarZoom();
    void ZoomInOutClick(bool In);
    void WheelZoomStep(bool In);
    void SetScale(double Zoom);
    void MoveTrackBarQuietly(int Position);
    void ShowScaleLabel();
    void ImgViewMouseDown(QMouseEvent* event);
    void ImgViewMouseMove(QMouseEvent* event);
    void ImgViewMouseUp(QMouseEvent* event);
    void ImgViewMouseLeave();
    void PlaceProgressBar();

    std::shared_ptr<const imaging::Bitmap32> FBitmap;
    std::shared_ptr<const imaging::Bitmap32> FReduced;
    QImage FImage;
    double FCurrentZoom = 100.0;
    bool FCanZoom = true;
    bool FWheelZoom = false;
    bool FMousePressed = false;
    QPoint FMouseLastPos;
    const ImagePicker* FPicker = nullptr;

    ZoomImageView* FView = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QWidget* FZoomPanel = nullptr;
    QToolButton* FButtonFitImage = nullptr;
    QToolButton* FButtonFullsize = nullptr;
    QToolButton* FButtonZoomOut = nullptr;
    QToolButton* FButtonZoomIn = nullptr;
    QSlider* FTrackBarZoom = nullptr;
    QLabel* FLabelScale = nullptr;
};

} // namespace dravik::app
