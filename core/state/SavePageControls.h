#pragma once

#include <cstdint>

#include "state/ParamStateTypes.h"

namespace dravik::state {

// The integer-valued controls of the save page.
enum class SaveValue : int {
    PixelsW,       // SpinEditPixelsW
    PixelsH,       // SpinEditPixelsH
    SizePercent,   // SpinEditSizePercent
    Interpolation, // item index of CB_Alg
    JpegQuality,   // TrackBarJPEGQuality
    JpegSizeKB,    // SpinEditJPEGSizeKB
    JpegSmooth,    // TrackBarJPEGSmooth
};

// What the save page holds, as the save-state transfers read and write it. The save page
// implements it with its widgets; tests use a plain fake.
class SavePageControls {
public:
    virtual ~SavePageControls() = default;

    // RB_JPEG, RB_PNG, RB_BMP, RB_TIFF.
    virtual bool isFormatChecked(TImgFormat format) const = 0;
    virtual void checkFormat(TImgFormat format) = 0;

    // RB_SizePixels checked; setting checks RB_SizePixels or RB_SizePercent.
    virtual bool sizeInPixels() const = 0;
    virtual void setSizeInPixels(bool pixels) = 0;

    // RB_JPEGManual checked; setting checks RB_JPEGManual or RB_JPEGSizeLimit.
    virtual bool jpegManual() const = 0;
    virtual void setJpegManual(bool manual) = 0;
    // The save page's RB_JPEGManualClick handler: shows the JPEG page that matches.
    virtual void jpegManualClick() = 0;

    virtual int32_t value(SaveValue control) const = 0;
    virtual void setValue(SaveValue control, int32_t v) = 0;

    // True when the image the editor shows now is taller than wide.
    virtual bool shownImagePortrait() const = 0;
};

} // namespace dravik::state
