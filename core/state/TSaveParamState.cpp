/*
 * Builds the standard automatic save preset and compares two save settings only by the fields that
 * shape the written file.
 */
#include "state/TSaveParamState.h"

namespace dravik::state {

TSaveParamState StandardAutoSaveState()
{
    TSaveParamState s;
    s.ImgFormat = ifJPEG;
    s.SizePercent = 100;
    s.SizeSetPixels = false;
    s.InterpAlg = iaBicubic;
    s.JpegParamsManual = true;
    s.JpegMnlQuality = 80;
    s.JpegLimitSize = 2048;
    s.JpegSmooth = 0;
    return s;
}

bool SaveStatesDiffer(const TSaveParamState& A, const TSaveParamState& B)
{
    if (A.ImgFormat != B.ImgFormat || A.SizeSetPixels != B.SizeSetPixels || A.InterpAlg != B.InterpAlg)
        return true;
    const bool jpeg = A.ImgFormat == ifJPEG;
    if (jpeg && (A.JpegParamsManual != B.JpegParamsManual || A.JpegSmooth != B.JpegSmooth))
        return true;
    if (A.SizeSetPixels) {
        if (A.PortraitOrientation == B.PortraitOrientation) {
            // Different only when both dimensions differ: 800x600 against 800x480 counts as the
            // same size.
            if (A.SizePixels.X != B.SizePixels.X && A.SizePixels.Y != B.SizePixels.Y)
                return true;
        } else if (A.SizePixels.X != B.SizePixels.Y && A.SizePixels.Y != B.SizePixels.X) {
            return true;
        }
    } else if (A.SizePercent != B.SizePercent) {
        return true;
    }
    if (jpeg) {
        // Only the value of A's active JPEG mode is compared.
        if (A.JpegParamsManual ? A.JpegMnlQuality != B.JpegMnlQuality : A.JpegLimitSize != B.JpegLimitSize)
            return true;
    }
    return false;
}

} // namespace dravik::state
