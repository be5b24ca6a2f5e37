#pragma once

#include <cstdint>

namespace dravik::raw {

// White balance: computed by LibRaw from the picture, the camera's as-shot values,
// or three manual channel values.
enum TWhiteBalance : uint8_t { wbAutomatic = 0, wbFromCamera = 1, wbManual = 2 };

// LibRaw's FBDD impulse-noise reduction; the ordinal is LibRaw's own fbdd_noiserd value.
enum TNoiseReductionFBDD : uint8_t { nrNone = 0, nrLight = 1, nrFull = 2 };

// Clockwise turn by 90 x ordinal degrees that makes the picture upright.
enum TImageFlip : uint8_t { ifNone = 0, ifDeg90 = 1, ifDeg180 = 2, ifDeg270 = 3 };

// Three per-channel values (manual white balance on the slider scale, black levels).
struct TCChannelCorr {
    int32_t R = 0;
    int32_t G = 0;
    int32_t B = 0;

    bool operator==(const TCChannelCorr&) const = default;
};

// How a RAW file is developed, on the editor's own scales (mostly -100..100 or 0..100).
// RAWParametersApply / RAWParametersReadFromFile (LibRawBinding.h) translate it to and from LibRaw.
struct TRAWParameters {
    bool HalfSize = false;
    TWhiteBalance WhiteBalance = wbAutomatic;
    TCChannelCorr WhiteBalanceManualMul; // -100..100 each; only meaningful with wbManual
    float GammaSlope = 4.5f;             // LibRaw gamm[1]; carried from the file, never edited
    int32_t Gamma = 0;                   // 0 is the standard power 1/2.222
    int32_t ExposureShift = 0;           // -100..100, 0 = no correction
    uint8_t ExposurePreserveHls = 0;     // 0..100
    TNoiseReductionFBDD NoiseReductionFBDD = nrNone;
    uint8_t NoiseReductionLuminance = 0; // 0..100, 0 = off
    uint8_t NoiseReductionColor = 0;     // 0..100, 0 = off
    int32_t BlackLevel = 0;              // offset to the file's black level; 0 keeps the file's own
    TCChannelCorr BlackLevelCh;          // per-channel black levels as read from the file
    TImageFlip Flip = ifNone;

    bool operator==(const TRAWParameters&) const = default;
};

using PRAWParameters = TRAWParameters*;

// Linear map of Value from [InMin, InMax] onto [OutMin, OutMax]; 0 for an empty input
// interval; no clamping.
long double MapRange(long double Value, long double InMin, long double InMax, long double OutMin,
                     long double OutMax);

} // namespace dravik::raw
