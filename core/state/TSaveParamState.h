#pragma once

#include <cstdint>

#include "state/ParamStateTypes.h"

namespace dravik::state {

// Target size in pixels: X is the width, Y the height.
struct SizePoint {
    int32_t X = 0;
    int32_t Y = 0;

    bool operator==(const SizePoint&) const = default;
};

// The save settings of one output. A plain value record; default-constructed it is
// zero-filled, like a fresh preset entry.
struct TSaveParamState {
    TImgFormat ImgFormat = ifJPEG;
    SizePoint SizePixels;             // 0..99999 each
    int32_t SizePercent = 0;          // 1..100
    bool SizeSetPixels = false;       // true: size in pixels; false: in per cent
    bool PortraitOrientation = false; // the image was taller than wide when the pixel size was taken
    TInterpAlg InterpAlg = iaLinear;
    bool JpegParamsManual = false;    // true: fixed quality; false: file-size limit
    int32_t JpegMnlQuality = 0;       // 10..100
    int32_t JpegLimitSize = 0;        // kilobytes, 1..99999
    int32_t JpegSmooth = 0;           // 0..100

    // Exact field-by-field equality (unlike SaveStatesDiffer, which ignores fields by context).
    bool operator==(const TSaveParamState&) const = default;
};

// The contents of the standard save preset "Авто": JPEG at 100 per cent, bicubic, fixed quality
// 80, size limit 2048 KB, no smoothing, pixel size 0 x 0, landscape.
TSaveParamState StandardAutoSaveState();

// True when writing with A would give a different file than with B; A decides which fields
// count (a pixel size matching in either dimension, or turned by 90 degrees, is the same size).
bool SaveStatesDiffer(const TSaveParamState& A, const TSaveParamState& B);

} // namespace dravik::state
