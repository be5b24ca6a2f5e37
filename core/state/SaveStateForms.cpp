/*
 * Converts the save page's settings between its controls and a TSaveParamState record, in both
 * directions. Reading takes the format from the checked boxes and keeps the values of both size
 * modes. Writing fills only the size controls of the stored mode, and swaps the pixel width and
 * height when the stored orientation differs from the one shown.
 */
#include "state/SaveStateForms.h"

#include <utility>

namespace dravik::state {

TSaveParamState SaveStateFromForm(const SavePageControls& form)
{
    TSaveParamState s;
    // JPEG is the result when none of PNG, BMP or TIFF is checked; otherwise the first checked of
    // those three, in that order, wins.
    s.ImgFormat = ifJPEG;
    for (TImgFormat f : {ifPNG, ifBMP, ifTIFF}) {
        if (form.isFormatChecked(f)) {
            s.ImgFormat = f;
            break;
        }
    }
    s.SizePixels = {form.value(SaveValue::PixelsW), form.value(SaveValue::PixelsH)};
    s.SizePercent = form.value(SaveValue::SizePercent);
    s.SizeSetPixels = form.sizeInPixels();
    s.PortraitOrientation = form.shownImagePortrait();
    // Any interpolation value other than iaBicubic reads as iaLinear.
    s.InterpAlg = form.value(SaveValue::Interpolation) == iaBicubic ? iaBicubic : iaLinear;
    s.JpegParamsManual = form.jpegManual();
    s.JpegMnlQuality = form.value(SaveValue::JpegQuality);
    s.JpegLimitSize = form.value(SaveValue::JpegSizeKB);
    s.JpegSmooth = form.value(SaveValue::JpegSmooth);
    return s;
}

void SaveStateToForm(const TSaveParamState& state, SavePageControls& form)
{
    if (state.ImgFormat <= ifTIFF)
        form.checkFormat(state.ImgFormat);
    form.setSizeInPixels(state.SizeSetPixels);
    if (state.SizeSetPixels) {
        int32_t w = state.SizePixels.X;
        int32_t h = state.SizePixels.Y;
        if (state.PortraitOrientation != form.shownImagePortrait())
            std::swap(w, h);
        form.setValue(SaveValue::PixelsW, w);
        form.setValue(SaveValue::PixelsH, h);
    } else {
        form.setValue(SaveValue::SizePercent, state.SizePercent);
    }
    form.setValue(SaveValue::Interpolation, state.InterpAlg);
    form.setJpegManual(state.JpegParamsManual);
    form.jpegManualClick();
    form.setValue(SaveValue::JpegQuality, state.JpegMnlQuality);
    form.setValue(SaveValue::JpegSizeKB, state.JpegLimitSize);
    form.setValue(SaveValue::JpegSmooth, state.JpegSmooth);
}

} // namespace dravik::state
