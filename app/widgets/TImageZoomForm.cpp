/*
 * Shows a Bitmap32 in a ZoomImageView with a zoom panel below it: fit and 100% buttons, a track
 * bar over fixed zoom steps, minus and plus buttons, and a percentage label. The zoom is kept as a
 * percentage in FCurrentZoom, and the track bar stays on the nearest step. MoveTrackBarQuietly and
 * the FCanZoom flag stop moves made by code from applying their step again. Fit mode is the
 * checked state of the fit button, and while it is on, new bitmaps, resizes and changes of device
 * pixel ratio recompute the fit. An event filter on the view and its viewport handles dragging,
 * wheel zoom, colour picks and the progress bar's position.
 */
#include "TImageZoomForm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "PictureLoaders.h"
#include "ProgramCursors.h"
#include "ZoomImageView.h"

namespace dravik::app {

namespace {

// Zoom percentages in track bar order; position p reads element p - 1.
constexpr std::array<double, TImageZoomForm::kZoomStepCount> kZoomSteps
    = {1, 2, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 120, 150, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};
// The progress maximum used when SetProgress gets none above 0.
constexpr int kProgressMax = 20;
constexpr int kProgressHeight = 6;
constexpr int kZoomPanelHeight = 23;

// Thousandths of v, rounded halves to even.
double roundTo3Thousandths(double v)
{
    // This returns the count of thousandths, not a rounded v: 0.2381 gives 238.
    return std::nearbyint(v * 1000.0);
}

// A cursor from the Data folder's pictures for the screen's device pixel ratio (the drawn one when
// the picture is missing); made once per kind of screen. Hot spots are in widget pixels.
QCursor dataCursor(const QString& fileName, qreal devicePixelRatio, QPoint hotSpot, QCursor (*drawn)(qreal))
{
    // When the picture does not load, the drawn cursor is used with its own hot spot, not hotSpot.
    const QImage picture = LoadDataPicture(fileName, devicePixelRatio);
    if (picture.isNull())
        return drawn(devicePixelRatio);
    return QCursor(QPixmap::fromImage(picture), hotSpot.x(), hotSpot.y());
}

} // namespace

// Positions out of range are clamped, so 0 reads the first step and anything past the end reads
// the last.
double TImageZoomForm::ZoomSteps(int position)
{
    return kZoomSteps[size_t(std::clamp(position, 1, kZoomStepCount) - 1)];
}

// An exact step wins; otherwise the walk stops where the distance stops shrinking, so ties go to
// the lower step: 95 is 5 from both 90 and 100 and gives 90's position.
int TImageZoomForm::NearestZoomPosition(double zoom)
{
    for (int p = 1; p <= kZoomStepCount; ++p) {
        if (ZoomSteps(p) == zoom)
            return p;
    }
    // Starting from the distance to 0, a zoom below the first step stops at once and gives
    // position 1.
    double previous = std::abs(zoom - 0.0);
    for (int p = 1; p <= kZoomStepCount; ++p) {
        const double d = std::abs(zoom - ZoomSteps(p));
        if (d >= previous)
            return std::max(1, p - 1);
        previous = d;
    }
    // Reached only when the distance shrinks at every step, which means a zoom above the last
    // step: 1500 gives kStartPosition, not the last position.
    return kStartPosition;
}

// Returns 0 when either size is empty. Example: a 1000 x 800 client and a 4000 x 3000 bitmap give
// a width-bound ratio of 0.25; 0.25 / 1.05 is 238 thousandths, so the result is 23.8.
double TImageZoomForm::FitZoom(QSize client, QSize bitmap)
{
    if (bitmap.width() <= 0 || bitmap.height() <= 0 || client.width() <= 0 || client.height() <= 0)
        return 0;
    const int cw = client.width(), ch = client.height();
    const int bw = bitmap.width(), bh = bitmap.height();
    // A picture with at least 50 pixels to spare both ways is shown at 100%, never enlarged.
    if (cw - 50 >= bw && ch - 50 >= bh)
        return 100;
    // A picture wider in proportion than the client is bound by width, otherwise by height.
    const double ratio = double(bw) / bh >= double(cw) / ch ? double(cw) / bw : double(ch) / bh;
    // The ratio rounded to three decimals, in per cent; divided last so 1.015 gives exactly 101.5.
    return roundTo3Thousandths(ratio / 1.05) / 10.0;
}

QCursor TImageZoomForm::GrabCursor(qreal DevicePixelRatio)
{
    // Both cursors are built on the first call and kept for the process, so that call must come
    // once the GUI application exists, which QPixmap needs.
    static const QCursor cursors[2] = {
        dataCursor(QStringLiteral("CUR_GRAB.png"), 1.0, {16, 16}, &app::GrabCursor),
        dataCursor(QStringLiteral("CUR_GRAB.png"), 2.0, {16, 16}, &app::GrabCursor),
    };
    return cursors[DevicePixelRatio > 1.0 ? 1 : 0];
}

QCursor TImageZoomForm::EyedropperCursor(qreal DevicePixelRatio)
{
    static const QCursor cursors[2] = {
        dataCursor(QStringLiteral("CUR_EYEDROPPER.png"), 1.0, {2, 29}, &app::EyedropperCursor),
        dataCursor(QStringLiteral("CUR_EYEDROPPER.png"), 2.0, {2, 29}, &app::EyedropperCursor),
    };
    return cursors[DevicePixelRatio > 1.0 ? 1 : 0];
}

TImageZoomForm::TImageZoomForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageZoomForm"));
    // Each child is made in a unique_ptr and released into a layout; addWidget and setLayout
    // reparent it, so the form owns the whole tree.
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto viewHolder = std::make_unique<QWidget>();
    auto viewLayout = std::make_unique<QVBoxLayout>();
    viewLayout->setContentsMargins(2, 2, 2, 2);
    viewLayout->setSpacing(0);
    auto view = std::make_unique<ZoomImageView>();
    FView = view.get();
    viewLayout->addWidget(view.release(), 1);
    // The progress bar lies over the view's bottom edge, outside any layout: showing and hiding it
    // leaves the view's size, and so its fit zoom and the photograph's place, as they are.
    FProgressBar = new QProgressBar(FView);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setRange(0, kProgressMax);
    FProgressBar->setTextVisible(false);
    FProgressBar->setFixedHeight(kProgressHeight);
    FProgressBar->setAttribute(Qt::WA_TransparentForMouseEvents); // drags and picks reach the image
    FProgressBar->hide();
    viewHolder->setLayout(viewLayout.release());
    layout->addWidget(viewHolder.release(), 1);

    auto zoomPanel = std::make_unique<QWidget>();
    FZoomPanel = zoomPanel.get();
    FZoomPanel->setObjectName(QStringLiteral("ZoomPanel"));
    FZoomPanel->setFixedHeight(kZoomPanelHeight);
    auto zl = std::make_unique<QHBoxLayout>();
    zl->setContentsMargins(4, 0, 4, 0);
    zl->setSpacing(4);
    // Each button is appended to zl, so the order of these calls is the left-to-right order of the
    // panel.
    auto makeButton = [&](const char* name, const QString& text, bool checkable) {
        auto b = std::make_unique<QToolButton>();
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        QToolButton* raw = b.get();
        zl->addWidget(b.release());
        return raw;
    };
    FButtonFitImage = makeButton("ButtonFitImage", QStringLiteral("Уместить"), true);
    FButtonFullsize = makeButton("ButtonFullsize", QStringLiteral("100%"), true);
    zl->addStretch(1);
    FButtonZoomOut = makeButton("ButtonZoomOut", QStringLiteral("−"), false);
    auto slider = std::make_unique<QSlider>(Qt::Horizontal);
    FTrackBarZoom = slider.get();
    FTrackBarZoom->setObjectName(QStringLiteral("TrackBarZoom"));
    // Track bar values are step positions, not percentages; ZoomSteps turns them into a zoom.
    FTrackBarZoom->setRange(1, kZoomStepCount);
    FTrackBarZoom->setValue(kStartPosition);
    FTrackBarZoom->setTickPosition(QSlider::NoTicks);
    FTrackBarZoom->setFixedWidth(160);
    FTrackBarZoom->setFocusPolicy(Qt::NoFocus);
    zl->addWidget(slider.release());
    FButtonZoomIn = makeButton("ButtonZoomIn", QStringLiteral("+"), false);
    auto label = std::make_unique<QLabel>(QStringLiteral("100%"));
    FLabelScale = label.get();
    FLabelScale->setObjectName(QStringLiteral("LabelScale"));
    FLabelScale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLabelScale->setMinimumWidth(48);
    zl->addWidget(label.release());
    FZoomPanel->setLayout(zl.release());
    layout->addWidget(zoomPanel.release());
    setLayout(layout.release());

    connect(FButtonFitImage, &QToolButton::clicked, this, [this] { ScaleFitImg(); });
    connect(FButtonFullsize, &QToolButton::clicked, this, [this] { ScaleFullsize(); });
    connect(FButtonZoomIn, &QToolButton::clicked, this, [this] { ZoomInOutClick(true); });
    connect(FButtonZoomOut, &QToolButton::clicked, this, [this] { ZoomInOutClick(false); });
    // Every value change, whether made by the user or by code, goes through TrackBarZoomChange,
    // which applies it only while FCanZoom is set.
    connect(FTrackBarZoom, &QSlider::valueChanged, this, [this] { TrackBarZoomChange(); });
    // The fit is counted in device pixels, so a move to a screen with another ratio must recompute
    // it.
    connect(FView, &ZoomImageView::devicePixelRatioChanged, this, [this] {
        if (IsFitMode())
            ScaleFitImg();
    });
    // The view's own filter reports its resizes; the viewport's reports mouse, wheel, leave and
    // geometry events.
    FView->viewport()->installEventFilter(this);
    FView->installEventFilter(this);
}

void TImageZoomForm::SetBitmap(std::shared_ptr<const imaging::Bitmap32> Bitmap,
                               std::shared_ptr<const imaging::Bitmap32> Reduced)
{
    // Format_RGB32 reads the same 0xAARRGGBB words as the bitmap holds; alpha is ignored.
    const auto wrap = [](const std::shared_ptr<const imaging::Bitmap32>& b) {
        // The QImage reads the bitmap's pixels in place, so FBitmap must keep the bitmap alive for
        // as long as FImage and the view use it.
        return !b || b->isEmpty() ? QImage()
                                  : QImage(reinterpret_cast<const uchar*>(b->bits()), b->width(), b->height(),
                                           qsizetype(b->bytesPerLine()), QImage::Format_RGB32);
    };
    FBitmap = std::move(Bitmap);
    FImage = wrap(FBitmap);
    // A reduced picture is dropped when there is no main one.
    FReduced = FImage.isNull() ? nullptr : std::move(Reduced);
    FView->setImage(FImage, wrap(FReduced));
    if (IsFitMode())
        ScaleFitImg();
}

const imaging::Bitmap32& TImageZoomForm::Bitmap() const
{
    static const imaging::Bitmap32 empty;
    // Without a bitmap this returns a shared empty one, so callers can test isEmpty() without a
    // null check.
    return FBitmap ? *FBitmap : empty;
}

void TImageZoomForm::BeginUpdate()
{
    FView->beginUpdate();
}

void TImageZoomForm::EndUpdate()
{
    FView->endUpdate();
}

bool TImageZoomForm::IsFitMode() const
{
    // The button's checked state is the only record of fit mode.
    return FButtonFitImage->isChecked();
}

void TImageZoomForm::SetScale(double Zoom)
{
    FCurrentZoom = Zoom;
    // FCurrentZoom is in per cent; the view takes a factor, so 150 becomes 1.5.
    FView->setScale(Zoom / 100.0);
}

// Moves the track bar without its change event applying the position.
void TImageZoomForm::MoveTrackBarQuietly(int Position)
{
    // With FCanZoom clear, the value change reaches TrackBarZoomChange, which skips applying the
    // step and sets the flag again.
    FCanZoom = false;
    FTrackBarZoom->setValue(std::clamp(Position, 1, kZoomStepCount));
    // The change event sets it back; when the position did not change there was no event.
    FCanZoom = true;
}

void TImageZoomForm::ShowScaleLabel()
{
    FLabelScale->setText(QString::number(qint64(std::nearbyint(FCurrentZoom))) + u'%'); // halves to even
}

void TImageZoomForm::ScaleFitImg()
{
    // With no picture, fit mode is still switched on, so the next SetBitmap fits it.
    if (Bitmap().isEmpty()) {
        FButtonFitImage->setChecked(true);
        FButtonFullsize->setChecked(false);
        return;
    }
    // The fit is counted in device pixels, as the zoom is.
    const double zoom = FitZoom(FView->clientDeviceSize(), QSize(FBitmap->width(), FBitmap->height()));
    FView->setScrollBarsAuto(false);
    SetScale(zoom);
    FButtonFullsize->setChecked(false);
    FButtonFitImage->setChecked(true);
    // The track bar shows the nearest step while the zoom stays exact: a fit of 23.8 leaves it on
    // 20 and the label shows 24%.
    MoveTrackBarQuietly(NearestZoomPosition(zoom));
    ShowScaleLabel();
}

void TImageZoomForm::ScaleFullsize()
{
    // 100 is one of the steps, so the track bar lands exactly on it.
    MoveTrackBarQuietly(NearestZoomPosition(100));
    ApplyTrackBarZoom();
}

void TImageZoomForm::ApplyTrackBarZoom()
{
    SetScale(ZoomSteps(FTrackBarZoom->value()));
    ImgViewInvalidateHack();
    FButtonFitImage->setChecked(false);
    // Only the 100 step itself checks the full-size button.
    FButtonFullsize->setChecked(FCurrentZoom == 100);
    FView->setScrollBarsAuto(true);
    ShowScaleLabel();
}

void TImageZoomForm::TrackBarZoomChange()
{
    // The flag is cleared during the apply, so a value change that the apply itself might cause is
    // not applied twice.
    if (FCanZoom) {
        FCanZoom = false;
        ApplyTrackBarZoom();
    }
    FCanZoom = true;
}

void TImageZoomForm::ZoomIn()
{
    ZoomInOutClick(true);
}

void TImageZoomForm::ZoomOut()
{
    ZoomInOutClick(false);
}

void TImageZoomForm::ZoomInOutClick(bool In)
{
    FCanZoom = true;
    // The target is the first step above the zoom when zooming in and the last step below it when
    // zooming out; with none, it is the end the bar already sits at.
    int target = In ? kZoomStepCount : 1;
    if (In) {
        for (int p = 1; p <= kZoomStepCount; ++p) {
            if (ZoomSteps(p) > FCurrentZoom) {
                target = p;
                break;
            }
        }
    } else {
        for (int p = kZoomStepCount; p >= 1; --p) {
            if (ZoomSteps(p) < FCurrentZoom) {
                target = p;
                break;
            }
        }
    }
    const int position = FTrackBarZoom->value();
    // From a fit of 23.8 the bar sits on 20: zooming in targets 30, which differs, so the bar
    // moves one notch and the change event applies 30. Zooming out targets 20, where the bar
    // already is, and setValue would send no change, so 20 is applied here.
    if (target != position)
        FTrackBarZoom->setValue(position + (In ? 1 : -1)); // the change event applies it
    else
        ApplyTrackBarZoom();
}

void TImageZoomForm::WheelZoomStep(bool In)
{
    // FWheelZoom ignores a wheel step that arrives while one is being applied.
    if (FWheelZoom)
        return;
    FWheelZoom = true;
    FButtonFitImage->setChecked(false);
    // The move is clamped, so at either end the same step is applied again.
    MoveTrackBarQuietly(FTrackBarZoom->value() + (In ? 1 : -1));
    ApplyTrackBarZoom();
    FWheelZoom = false;
}

void TImageZoomForm::ChangeParentTo(QWidget* NewParent)
{
    // A null parent or the current one leaves the form where it is.
    if (!NewParent || NewParent == parentWidget())
        return;
    hide();
    setParent(NewParent);
    if (QLayout* l = NewParent->layout()) {
        l->addWidget(this);
    } else {
        // A container without a layout gets one, so the view fills it.
        auto fill = std::make_unique<QVBoxLayout>();
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(this);
        NewParent->setLayout(fill.release());
    }
    // In a parent with a layout the layout places the form afterwards; without one this keeps it
    // at the corner.
    move(0, 0);
    show();
}

void TImageZoomForm::SyncZoomAndScrollbars(const TImageZoomForm& Source, double ZoomFactor)
{
    // In fit mode this form computes its own fit instead of copying the source's zoom.
    if (Source.IsFitMode()) {
        ScaleFitImg();
        return;
    }
    // ZoomFactor is a percentage of the source's zoom: 50 with a source at 200 gives 100.
    SetScale(ZoomFactor / 100.0 * Source.FCurrentZoom);
    FButtonFullsize->setChecked(FCurrentZoom == 100);
    FButtonFitImage->setChecked(false);
    FView->setScrollBarsAuto(true);
    MoveTrackBarQuietly(NearestZoomPosition(FCurrentZoom));
    ShowScaleLabel();
    const QPoint sourcePos = Source.ScrollPosition();
    const QPoint sourceRange = Source.ScrollRange();
    const QPoint ownRange = ScrollRange();
    auto follow = [](int pos, int range, int own) {
        // Each bar keeps the source's share of its range: position 300 of 600 becomes 500 of 1000;
        // a source without a range gives 0.
        return range <= 0 ? 0 : int(std::lround(double(pos) / range * own));
    };
    FView->horizontalScrollBar()->setValue(follow(sourcePos.x(), sourceRange.x(), ownRange.x()));
    FView->verticalScrollBar()->setValue(follow(sourcePos.y(), sourceRange.y(), ownRange.y()));
    FView->scrollBy(0, 0);
}

QPoint TImageZoomForm::ScrollPosition() const
{
    return {FView->horizontalScrollBar()->value(), FView->verticalScrollBar()->value()};
}

QPoint TImageZoomForm::ScrollRange() const
{
    return {FView->horizontalScrollBar()->maximum(), FView->verticalScrollBar()->maximum()};
}

void TImageZoomForm::SetResampler()
{
    FView->viewport()->update();
}

void TImageZoomForm::ImgViewInvalidateHack()
{
    FView->relayout();
}

void TImageZoomForm::SetProgress(int Position, int Maximum)
{
    // Any negative position hides the bar; the other arguments are then ignored.
    if (Position < 0) {
        FProgressBar->hide();
        return;
    }
    FProgressBar->setMaximum(Maximum > 0 ? Maximum : kProgressMax);
    FProgressBar->setValue(std::clamp(Position, 0, FProgressBar->maximum()));
    // The bar is placed and raised only when it appears; later moves come from the resize and move
    // events.
    if (!FProgressBar->isVisible()) {
        PlaceProgressBar();
        FProgressBar->raise();
        FProgressBar->show();
    }
}

void TImageZoomForm::PlaceProgressBar()
{
    // Along the bottom of the image area, above a horizontal scroll bar when there is one.
    const QRect area = FView->viewport()->geometry();
    // QRect::bottom() is one above the real bottom edge, so with a viewport 300 tall at y 0 the
    // bar covers rows 294 to 299.
    FProgressBar->setGeometry(area.left(), area.bottom() + 1 - kProgressHeight, area.width(), kProgressHeight);
}

void TImageZoomForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (IsFitMode())
        ScaleFitImg();
    ImgViewInvalidateHack();
}

bool TImageZoomForm::eventFilter(QObject* watched, QEvent* event)
{
    // This resize is passed on, so the view still handles it.
    if (watched == FView && event->type() == QEvent::Resize) {
        if (IsFitMode())
            ScaleFitImg();
        PlaceProgressBar();
        return false;
    }
    if (watched != FView->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
        PlaceProgressBar(); // scroll bars shown or hidden
        return false;
    case QEvent::MouseButtonPress:
        ImgViewMouseDown(static_cast<QMouseEvent*>(event));
        // Mouse presses, moves and releases stop here, so the view itself never handles them.
        return true;
    case QEvent::MouseMove:
        ImgViewMouseMove(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        ImgViewMouseUp(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Leave:
        ImgViewMouseLeave();
        return false;
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(event);
        const int dy = w->angleDelta().y();
        if (dy != 0)
            WheelZoomStep(dy < 0); // wheel turned down (towards the user): zoom in
        // Accepting and consuming the wheel keeps the view from scrolling by it as well.
        w->accept();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TImageZoomForm::ImgViewMouseDown(QMouseEvent* event)
{
    // The press point is where a drag starts measuring from.
    FMouseLastPos = event->position().toPoint();
    FMousePressed = true;
    // The grab cursor appears only when the picture is larger than the view and can be moved.
    if (FView->isScrollable())
        FView->viewport()->setCursor(GrabCursor(FView->devicePixelRatioF()));
}

void TImageZoomForm::ImgViewMouseMove(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (FMousePressed) {
        if (MouseNavigation) {
            // The view scrolls by the opposite of the mouse's movement, so the picture follows the
            // pointer: dragging 10 pixels right scrolls by -10.
            const QPoint d = FMouseLastPos - pos;
            FView->scrollBy(d.x(), d.y());
            FMouseLastPos = pos;
        }
        return;
    }
    // With no button held, the cursor shows whether a picker is waiting.
    if (IsPickerButtonDown())
        FView->viewport()->setCursor(EyedropperCursor(FView->devicePixelRatioF()));
    else
        FView->viewport()->unsetCursor();
}

void TImageZoomForm::ImgViewMouseUp(QMouseEvent* event)
{
    FMousePressed = false;
    FView->viewport()->unsetCursor();
    // A pick happens on release, and only with a picker armed and a picture loaded.
    if (!IsPickerArmed() || Bitmap().isEmpty())
        return;
    const QPointF p = FView->viewportToBitmap(event->position());
    // floor keeps points left of or above the picture negative: -0.5 becomes -1, where truncating
    // would give 0.
    emit ColorPickRequested(QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
}

void TImageZoomForm::ImgViewMouseLeave()
{
    // Clearing FMousePressed here ends any drag, so later moves only update the cursor.
    FMousePressed = false;
    FView->viewport()->unsetCursor();
}

} // namespace dravik::app
