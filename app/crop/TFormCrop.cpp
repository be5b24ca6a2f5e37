/*
 * Runs the crop dialog. The constructor builds the mode buttons, the width and height fields, the
 * proportion presets and the image view, and it routes the frame layer's OnResizing hook into
 * RBLayerResizing. Until the first show (FShown false), mode changes only switch controls on and
 * off; FormShow then places the frame from CropRect. After that, every path that moves the frame
 * (a mouse drag, a preset or a typed size) ends by writing CropRect as fractions of the image and
 * refreshing the fields. BlockSpinEditHandler keeps those field updates from feeding back into the
 * frame.
 */
#include "TFormCrop.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CropImageView.h"
#include "widgets/SpinEditDescription.h"
#include "widgets/TsKdSpinEdit.h"

namespace dravik::app {

TFormCrop::TFormCrop(QImage image, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCrop"));
    setWindowTitle(QStringLiteral("Кадрирование"));
    setFixedSize(894, 468);
    // The flag stays set while the fields are created and given ranges, so SpinEditsChange ignores
    // the changed signals this causes. It is cleared at the end of the constructor.
    BlockSpinEditHandler = true;

    auto* panelImage = new QWidget(this);
    panelImage->setObjectName(QStringLiteral("PanelImage"));
    auto* imageLayout = new QVBoxLayout(panelImage);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    FView = new CropImageView(panelImage);
    FView->setImage(std::move(image));
    imageLayout->addWidget(FView);

    auto* side = new QWidget(this);
    side->setFixedWidth(270);
    auto* sideLayout = new QVBoxLayout(side);
    FModeFree = new QRadioButton(QStringLiteral("Свободное"), side);
    FModeFree->setObjectName(QStringLiteral("RB_ModeFree"));
    FModeProportions = new QRadioButton(QStringLiteral("Пропорции"), side);
    FModeProportions->setObjectName(QStringLiteral("RB_ModeProportions"));
    FModeSize = new QRadioButton(QStringLiteral("Точный размер"), side);
    FModeSize->setObjectName(QStringLiteral("RB_ModeSize"));
    FModeFree->setChecked(true);
    sideLayout->addWidget(FModeFree);
    sideLayout->addWidget(FModeProportions);
    sideLayout->addWidget(FModeSize);

    auto* sizes = new QGridLayout;
    FWidth = createSpinEdit(*findSpinEditDescription(u"SpinEditW"), *side);
    FHeight = createSpinEdit(*findSpinEditDescription(u"SpinEditH"), *side);
    FWidth->SetMinValue(0);
    FHeight->SetMinValue(0);
    FWidth->SetMaxValue(W());
    FHeight->SetMaxValue(H());
    sizes->addWidget(new QLabel(QStringLiteral("Ширина"), side), 0, 0);
    sizes->addWidget(FWidth, 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("Высота"), side), 1, 0);
    sizes->addWidget(FHeight, 1, 1);
    sideLayout->addLayout(sizes);

    // The heading is longer than the side is wide at the usual fonts: it wraps instead of being cut.
    FPropParams = new QGroupBox(side);
    FPropParams->setObjectName(QStringLiteral("PanelPropParams"));
    auto* propLayout = new QVBoxLayout(FPropParams);
    auto* heading = new QLabel(QStringLiteral("Параметры кадрирования по пропорциям:"), FPropParams);
    heading->setObjectName(QStringLiteral("LabelPropParams"));
    heading->setWordWrap(true);
    propLayout->addWidget(heading);
    propLayout->addWidget(new QLabel(QStringLiteral("Соотношение сторон"), FPropParams));
    FPropPreset = new QComboBox(FPropParams);
    FPropPreset->setObjectName(QStringLiteral("CB_PropPreset"));
    for (int i = 0; i < kCropPresetCount; ++i)
        FPropPreset->addItem(QString::fromUtf8(CropPresetName(i)));
    propLayout->addWidget(FPropPreset);
    FPortrait = new QCheckBox(QStringLiteral("Портретные пропорции"), FPropParams);
    FPortrait->setObjectName(QStringLiteral("CheckBoxPropPortrait"));
    FPortrait->setVisible(false);
    propLayout->addWidget(FPortrait);
    sideLayout->addWidget(FPropParams);
    FPropParams->setVisible(false);
    sideLayout->addStretch(1);

    auto* apply = new QPushButton(QStringLiteral("Применить"), side);
    apply->setObjectName(QStringLiteral("ButtonApply"));
    apply->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), side);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    sideLayout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(panelImage, 1);
    layout->addWidget(side);

    TKdRubberbandLayer& frame = FView->frame();
    frame.MinWidth = MinSize;
    frame.MinHeight = MinSize;
    // The layer's hook passes the CropDrag itself; RBLayerResizing takes it as an int and converts
    // it back.
    frame.OnResizing = [this](const CropFrame& old, CropFrame& proposed, CropDrag drag) {
        return RBLayerResizing(old, proposed, int(drag));
    };
    frame.OnMouseUp = [this] { FView->update(); };

    // toggled fires for the button being unchecked as well as for the one being checked, so only
    // the checked one calls ModeRadioButtonClick, once per switch.
    for (QRadioButton* b : {FModeFree, FModeProportions, FModeSize})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ModeRadioButtonClick();
        });
    connect(FPropPreset, &QComboBox::currentIndexChanged, this, [this] { CB_PropPresetChange(); });
    connect(FPortrait, &QCheckBox::clicked, this, [this] { CB_PropPresetChange(); });
    connect(FWidth, &TsKdSpinEdit::changed, this, [this] { SpinEditsChange(); });
    connect(FHeight, &TsKdSpinEdit::changed, this, [this] { SpinEditsChange(); });
    connect(FWidth, &TsKdSpinEdit::exited, this, [this] { SpinEditsExit(FWidth); });
    connect(FHeight, &TsKdSpinEdit::exited, this, [this] { SpinEditsExit(FHeight); });
    FWidth->setEnabled(false);
    FHeight->setEnabled(false);
    BlockSpinEditHandler = false;
}

int TFormCrop::W() const
{
    return FView->image().width();
}

int TFormCrop::H() const
{
    return FView->image().height();
}

int TFormCrop::CropMode() const
{
    // Mode numbers are 0 free, 1 proportions and 2 exact size; SetCropMode maps them back the same
    // way, with any other number meaning free.
    return FModeProportions->isChecked() ? 1 : FModeSize->isChecked() ? 2 : 0;
}

// Checking a different button emits toggled, so ModeRadioButtonClick runs only when the mode
// really changes.
void TFormCrop::SetCropMode(int mode)
{
    (mode == 1 ? FModeProportions : mode == 2 ? FModeSize : FModeFree)->setChecked(true);
}

int TFormCrop::PropPreset() const
{
    return FPropPreset->currentIndex();
}

void TFormCrop::SetPropPreset(int index)
{
    // Signals are blocked so that choosing the preset from code does not reshape the frame. An
    // out-of-range index is clamped: 99 becomes kCropPresetCount - 1 and -1 becomes 0.
    const QSignalBlocker blocker(FPropPreset);
    FPropPreset->setCurrentIndex(std::clamp(index, 0, kCropPresetCount - 1));
    FPortrait->setVisible(FPropPreset->currentIndex() > 1);
}

bool TFormCrop::PropPortrait() const
{
    return FPortrait->isChecked();
}

void TFormCrop::SetPropPortrait(bool portrait)
{
    // setChecked does not emit clicked, so this never reaches CB_PropPresetChange and the frame is
    // not reshaped here.
    FPortrait->setChecked(portrait);
}

void TFormCrop::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow sets FShown itself, so a caller that ran FormShow before showing keeps it from
    // running a second time.
    if (!FShown)
        FormShow();
}

void TFormCrop::FormShow()
{
    // FShown is set first so that ModeRadioButtonClick below gets past its early return and
    // applies the proportional setting.
    FShown = true;
    // CropRect is saved because ModeRadioButtonClick can reach UpdateCropRect through
    // CB_PropPresetChange and overwrite it with the frame's current location.
    const imaging::TFloatRect remembered = CropRect;
    ModeRadioButtonClick();
    CropRect = remembered.isEmpty() ? imaging::TFloatRect{0, 0, 1, 1} : remembered;
    // The fractions are scaled to pixels and replace whatever the mode step left in Location. For
    // example, CropRect {0.25, 0, 0.75, 1} on a 4000×3000 image gives the frame {1000, 0, 3000,
    // 3000}.
    FView->frame().Location = {double(W()) * CropRect.Left, double(H()) * CropRect.Top, double(W()) * CropRect.Right,
                               double(H()) * CropRect.Bottom};
    UpdateControls();
    FView->update();
}

void TFormCrop::ModeRadioButtonClick()
{
    FPropParams->setVisible(CropMode() == 1);
    FWidth->setEnabled(CropMode() == 2);
    FHeight->setEnabled(CropMode() == 2);
    // Before the first show the caller is still setting the mode and the rectangle: the frame is
    // placed once, when the dialog shows.
    if (!FShown)
        return;
    // In the proportions mode the chosen preset reshapes the frame and locks its aspect; the other
    // two modes release the lock.
    if (CropMode() == 1)
        CB_PropPresetChange();
    else
        FView->frame().Proportional = false;
}

void TFormCrop::CB_PropPresetChange()
{
    const int index = FPropPreset->currentIndex();
    // The portrait box matters only for presets above 1. Preset 1 takes its orientation from the
    // image, with taller than wide meaning portrait.
    FPortrait->setVisible(index > 1);
    if (!FShown)
        return;
    TKdRubberbandLayer& frame = FView->frame();
    // The lock is off while ProportionalCropRect reshapes the current frame to the preset's ratio.
    // It is switched on afterwards for every preset, including 0, which leaves the frame as it is.
    frame.Proportional = false;
    if (index > 0) {
        bool portrait = FPortrait->isChecked();
        if (index == 1)
            portrait = W() < H();
        frame.Location = ProportionalCropRect(W(), H(), portrait, CropPresetRatio(index), frame.Location);
        UpdateControls();
        UpdateCropRect();
    }
    frame.Proportional = true;
}

bool TFormCrop::RBLayerResizing(const CropFrame& old, CropFrame& proposed, int drag)
{
    TKdRubberbandLayer& frame = FView->frame();
    // CropResizing may correct the proposal in place using the lock and the image size. When it
    // refuses, Location keeps its old value and the layer is told false; otherwise CropRect and
    // the fields follow the accepted frame.
    if (!CropResizing(old, proposed, CropDrag(drag), frame.Proportional, W(), H()))
        return false;
    frame.Location = proposed;
    UpdateCropRect();
    UpdateControls();
    return true;
}

void TFormCrop::SpinEditsChange()
{
    // Values below MinSize are ignored, so typing 640 does not first apply a frame 6 pixels wide.
    if (BlockSpinEditHandler || FWidth->GetValue() < MinSize || FHeight->GetValue() < MinSize)
        return;
    // The handler blocks itself so that writing w and h back into the fields does not re-enter it.
    BlockSpinEditHandler = true;
    int w = FWidth->GetValue(), h = FHeight->GetValue();
    FView->frame().Location = CropFrameForTypedSize(FView->frame().Location, w, h, W(), H());
    FWidth->SetValue(w);
    FHeight->SetValue(h);
    UpdateCropRect();
    BlockSpinEditHandler = false;
}

void TFormCrop::SpinEditsExit(TsKdSpinEdit* sender)
{
    // Leaving a field raises a value below MinSize to it and clamps both values to the image: 10
    // becomes 64, and 5000 on a 3000-wide image becomes 3000. The clamping runs blocked, and
    // SpinEditsChange is then called unblocked to apply the result.
    if (sender->GetValue() < MinSize)
        sender->SetValue(MinSize);
    BlockSpinEditHandler = true;
    FWidth->SetValue(std::min(FWidth->GetValue(), W()));
    FHeight->SetValue(std::min(FHeight->GetValue(), H()));
    BlockSpinEditHandler = false;
    SpinEditsChange();
    UpdateCropRect();
    UpdateControls();
}

void TFormCrop::UpdateControls()
{
    // The caller's block state is restored rather than cleared, so this can be called whether or
    // not a block is already in place.
    const bool blocked = BlockSpinEditHandler;
    BlockSpinEditHandler = true;
    // Sizes are rounded to whole pixels for the fields; for example, 640.4 shows as 640 and 640.6
    // as 641.
    FWidth->SetValue(int(std::nearbyint(FView->frame().Location.width())));
    FHeight->SetValue(int(std::nearbyint(FView->frame().Location.height())));
    BlockSpinEditHandler = blocked;
}

void TFormCrop::UpdateCropRect()
{
    const CropFrame& f = FView->frame().Location;
    // An image with no width or height would divide by zero, so CropRect is then left unchanged.
    if (W() <= 0 || H() <= 0)
        return;
    // Pixels become fractions of the image; for example, Left 1000 on a 4000-wide image gives
    // 0.25.
    CropRect = {float(f.Left / W()), float(f.Top / H()), float(f.Right / W()), float(f.Bottom / H())};
    FView->update();
}

} // namespace dravik::app
