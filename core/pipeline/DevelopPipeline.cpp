#include "pipeline/DevelopPipeline.h"

#include "imaging/ImageAdjustments.h"
#include "imaging/LevelsApply.h"
#include "state/EditorStateForms.h"

namespace dravik::pipeline {

int ContrastArgument(int contrast) { return int(raw::MapRange(contrast, -100, 100, -150, 150)); }

int SaturationArgument(int saturation) { return int(raw::MapRange(saturation, -100, 100, -255, 255)); }

void StateToDecoder(const state::TEditorParamState& st, raw::TPyLibraw& decoder, bool halfSize, bool turn)
{
    state::EditorStateToRAW(st, decoder, !halfSize);
    decoder.RAWParameters()->HalfSize = halfSize;
    if (turn) {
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
    return st.Brightness == 0 && ContrastArgument(st.Contrast) == 0 && st.Hue == 0
        && SaturationArgument(st.Saturation) == 0 && st.Levels == imaging::TLevelsParams {}
        && (!crop || st.CropRect.isEmpty());
}

void ApplyCrop(const state::TEditorParamState& st, imaging::Bitmap32& bitmap)
{
    if (!st.CropRect.isEmpty())
        imaging::CropBitmap32(&bitmap, st.CropRect, false);
}

void ApplyCorrections(const state::TEditorParamState& st, const imaging::Bitmap32& developed, imaging::Bitmap32& out,
                      bool crop)
{
    // Zero arguments are exact copies; in place they are skipped altogether.
    imaging::AdjustBrightnessContrast(&developed, &out, st.Brightness, ContrastArgument(st.Contrast), true);
    imaging::AdjustHueSaturationInPlace(&out, st.Hue, SaturationArgument(st.Saturation), 0);
    if (!(st.Levels == imaging::TLevelsParams {}))
        imaging::ApplyLevels(out, st.Levels);
    if (crop)
        ApplyCrop(st, out);
}

bool DevelopState(raw::TPyLibraw& decoder, const state::TEditorParamState* st, bool halfSize, StateParts parts,
                  imaging::Bitmap32& out)
{
    PrepareDecoder(st, decoder, halfSize, parts);
    decoder.SetDevelopOnce(true);
    if (!decoder.UpdateProcessedImage(&out, 0, 0))
        return false;
    if (st)
        ApplyCorrections(*st, out, out, parts.Crop);
    return true;
}

} // namespace dravik::pipeline
