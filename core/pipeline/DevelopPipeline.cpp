/*
 * Carries an editor state, or no state at all, from an opened decoder to a finished bitmap.
 * PrepareDecoder either writes the state into the decoder or sets the plain "Авто" parameters.
 * DevelopState then develops once through a StagedRender, which recycles the caller's bitmap and
 * renders the corrections back into it. ApplyCorrections runs the same corrections directly:
 * colour into out, then levels in place, then the optional crop.
 */
#include "pipeline/DevelopPipeline.h"

#include "imaging/ImageAdjustments.h"
#include "imaging/LevelsApply.h"
#include "pipeline/StagedRender.h"
#include "state/EditorStateForms.h"

namespace dravik::pipeline {

int ContrastArgument(int contrast) { return int(raw::MapRange(contrast, -100, 100, -150, 150)); }

int SaturationArgument(int saturation) { return int(raw::MapRange(saturation, -100, 100, -255, 255)); }

void StateToDecoder(const state::TEditorParamState& st, raw::TPyLibraw& decoder, bool halfSize, bool turn)
{
    state::EditorStateToRAW(st, decoder, !halfSize);
    decoder.RAWParameters()->HalfSize = halfSize;
    if (turn) {
        // Flip is reset to the file's own orientation before Rotate, so FlipRel turns from that
        // base and does not add to a turn left from an earlier development.
        decoder.RAWParameters()->Flip = decoder.BaseRAWParameters()->Flip;
        decoder.Rotate(st.FlipRel);
    }
}

void PlainToDecoder(raw::TPyLibraw& decoder, bool halfSize)
{
    decoder.RAWParameters()->BlackLevel = 0;
    decoder.RAWParameters()->HalfSize = halfSize;
}

void PrepareDecoder(const state::TEditorParamState* st, raw::TPyLibraw& decoder, bool halfSize, StateParts parts)
{
    if (st)
        StateToDecoder(*st, decoder, halfSize, parts.Turn);
    else
        PlainToDecoder(decoder, halfSize);
}

raw::TRAWParameters OriginalParameters(const raw::TRAWParameters& base, raw::TImageFlip flip)
{
    raw::TRAWParameters p = base;
    p.Flip = flip;
    p.WhiteBalance = raw::wbFromCamera;
    p.BlackLevel = 0;
    p.HalfSize = false;
    return p;
}

bool CorrectionsAreIdentity(const state::TEditorParamState& st, bool crop)
{
    // Compares the mapped arguments, the same values ApplyColour tests, so both agree on when
    // colour changes nothing.
    return st.Brightness == 0 && ContrastArgument(st.Contrast) == 0 && st.Hue == 0
        && SaturationArgument(st.Saturation) == 0 && st.Levels == imaging::TLevelsParams {}
        && (!crop || st.CropRect.isEmpty());
}

void ApplyCrop(const state::TEditorParamState& st, imaging::Bitmap32& bitmap)
{
    if (!st.CropRect.isEmpty())
        imaging::CropBitmap32(&bitmap, st.CropRect, false);
}

bool ApplyColour(const state::TEditorParamState& st, const imaging::Bitmap32& src, imaging::Bitmap32& dst)
{
    const int contrast = ContrastArgument(st.Contrast), saturation = SaturationArgument(st.Saturation);
    if (st.Brightness == 0 && contrast == 0 && st.Hue == 0 && saturation == 0)
        return false;
    // One pass over the pixels, with exactly the result of the two steps one after the other.
    imaging::AdjustBrightnessContrastHueSaturation(&src, &dst, st.Brightness, contrast, true, st.Hue, saturation, 0);
    return true;
}

bool ApplyLevelsOf(const state::TEditorParamState& st, const imaging::Bitmap32& src, imaging::Bitmap32& dst)
{
    return !(st.Levels == imaging::TLevelsParams {}) && imaging::ApplyLevels(src, dst, st.Levels);
}

void ApplyCorrections(const state::TEditorParamState& st, const imaging::Bitmap32& developed, imaging::Bitmap32& out,
                      bool crop)
{
    // When colour changes nothing, out must still get developed's pixels, because levels and crop
    // then work in place on out. The address check skips copying a bitmap onto itself.
    if (!ApplyColour(st, developed, out) && &out != &developed)
        out = developed;
    // The result is not needed: on false, out already holds the input unchanged.
    ApplyLevelsOf(st, out, out);
    if (crop)
        ApplyCrop(st, out);
}

bool DevelopState(raw::TPyLibraw& decoder, const state::TEditorParamState* st, bool halfSize, StateParts parts,
                  imaging::Bitmap32& out)
{
    PrepareDecoder(st, decoder, halfSize, parts);
    decoder.SetDevelopOnce(true);
    StagedRender render({.Keep = false});
    // out's memory is handed to the render so the development can reuse it. out gets a bitmap back
    // only through takeView.
    render.recycle(std::move(out));
    if (render.develop(decoder) != StagedRender::Development::Made)
        return false;
    if (st) {
        render.render(*st, parts.Crop);
    } else {
        // "Авто": no corrections at all.
        state::TEditorParamState plain;
        // Levels are set to the default TLevelsParams, the value that means no levels step.
        plain.Levels = {};
        render.render(plain, false);
    }
    out = render.takeView();
    return true;
}

} // namespace dravik::pipeline
