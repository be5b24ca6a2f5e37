#pragma once

#include <QDialog>
#include <QImage>

#include "CropGeometry.h"
#include "imaging/TFloatRect.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace dravik::app {

class CropImageView;
class TsKdSpinEdit;

// The crop dialog "Кадрирование": the photograph with a crop frame that is free, held to a
// proportion, or of a typed size in pixels. The caller sets CropRect (fractions of the image) and
// the mode before showing it and reads them back after "Применить". A modal QDialog; it shows the
// photograph in a view of its own with the darkening and the frame painted over it.
class TFormCrop : public QDialog {
    Q_OBJECT
public:
    static constexpr int MinSize = 64;

    TFormCrop(QImage image, QWidget* parent = nullptr);

    imaging::TFloatRect CropRect;

    int CropMode() const;
    void SetCropMode(int mode);
    int PropPreset() const;
    void SetPropPreset(int index);
    bool PropPortrait() const;
    void SetPropPortrait(bool portrait);

    CropImageView* view() const { return FView; }
    static bool IsCropRectEmpty(const imaging::TFloatRect& r) { return r.isEmpty(); }

    // Puts the frame where CropRect says (the whole image for an empty one) in the chosen mode;
    // runs on the first show, and may be called earlier.
    void FormShow();
    void UpdateControls();
    void UpdateCropRect();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ModeRadioButtonClick();
    void CB_PropPresetChange();
    void SpinEditsChange();
    void SpinEditsExit(TsKdSpinEdit* sender);
    bool RBLayerResizing(const CropFrame& old, CropFrame& proposed, int drag);
    int W() const;
    int H() const;

    CropImageView* FView = nullptr;
    QRadioButton* FModeFree = nullptr;
    QRadioButton* FModeProportions = nullptr;
    QRadioButton* FModeSize = nullptr;
    TsKdSpinEdit* FWidth = nullptr;
    TsKdSpinEdit* FHeight = nullptr;
    QGroupBox* FPropParams = nullptr;
    QComboBox* FPropPreset = nullptr;
    QCheckBox* FPortrait = nullptr;
    bool BlockSpinEditHandler = false;
    bool FShown = false;
};

} // namespace dravik::app
