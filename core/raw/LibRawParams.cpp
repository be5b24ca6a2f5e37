/*
 * Translates TRAWParameters to LibRaw's output parameters and back, maps orientation codes, and
 * reads the shooting data. Writing maps the editor's slider ranges onto LibRaw's multipliers and
 * powers, and reading maps them back through the same ranges, so a range changed on one side must
 * change on the other. The optional noise-cleaning fields are reached only through compile-time
 * checks, so the file builds against LibRaw with or without them. Floating values from the file
 * become integers only through TruncToInt, and text fields are read with a bounded length.
 */
#include "raw/LibRawParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <QString>

namespace dravik::raw {

namespace {

template <class Params> constexpr bool hasNoiseCleaning()
{
    // True when all three members can be named; used under if constexpr, the discarded branch that
    // touches them is never compiled on builds without them.
    return requires(Params& p) {
        p.cfa_clean;
        p.lclean;
        p.cclean;
    };
}

template <class Params> void storeNoiseCleaning(Params& params, const TNoiseCleaning& nc)
{
    if constexpr (hasNoiseCleaning<Params>()) {
        params.cfa_clean = nc.cfa_clean;
        // With cleaning off, lclean and cclean are not written, so LibRaw keeps whatever values it
        // already held.
        if (nc.cfa_clean) {
            params.lclean = nc.lclean;
            params.cclean = nc.cclean;
        }
    }
}

template <class Params> void loadNoiseCleaning(const Params& params, TRAWParameters& D)
{
    if constexpr (hasNoiseCleaning<Params>()) {
        // Multiplying by 2000 brings the strength back to the slider scale: 0.05 gives 100, 0.005
        // gives 10; the clamp holds stray file values to a byte.
        D.NoiseReductionLuminance = uint8_t(std::clamp(TruncToInt(params.lclean * 2000.0L), 0, 255));
        D.NoiseReductionColor = uint8_t(std::clamp(TruncToInt(params.cclean * 2000.0L), 0, 255));
    } else {
        // Without the noise-cleaning pack there is nothing to read: both are off.
        D.NoiseReductionLuminance = 0;
        D.NoiseReductionColor = 0;
    }
}

// LibRaw's fixed-size text fields are not guaranteed to be terminated in a hostile file.
template <size_t N> QString textField(const char (&field)[N])
{
    // strnlen stops at N, so a field without a terminating zero yields all N bytes instead of
    // reading past the array.
    return QString::fromLocal8Bit(field, qsizetype(strnlen(field, N)));
}

int32_t sliderFromMultiplier(long double value, long double max2)
{
    // Maps 0..max2 onto -100..100, so half of max2 gives 0.
    return TruncToInt(MapRange(value, 0, max2, -100, 100));
}

} // namespace

bool LibRawHasNoiseCleaning() { return hasNoiseCleaning<libraw_output_params_t>(); }

int32_t TruncToInt(long double value)
{
    // NaN compares false against both limits, so it is caught first; without the limit checks the
    // cast of an out-of-range value would be undefined. E.g. -2.7 gives -2, 3e9 gives 2147483647.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

TNoiseCleaning WriteRAWParameters(libraw_output_params_t& params, const TRAWParameters& P, bool ForceFullSize,
                                  int32_t BaseBlackLevel)
{
    // ForceFullSize overrides P.HalfSize.
    params.half_size = ForceFullSize ? 0 : (P.HalfSize ? 1 : 0);

    params.use_auto_wb = P.WhiteBalance == wbAutomatic ? 1 : 0;
    params.use_camera_wb = P.WhiteBalance == wbFromCamera ? 1 : 0;

    // Slider -100..100 onto multiplier 1..3; both greens get half of the computed green.
    params.user_mul[0] = float((P.WhiteBalanceManualMul.R + 100) / 100.0L + 1);
    params.user_mul[1] = float((P.WhiteBalanceManualMul.G + 100) / 100.0L + 1);
    params.user_mul[2] = float((P.WhiteBalanceManualMul.B + 100) / 100.0L + 1);
    // user_mul[3] takes half the full green before user_mul[1] is overwritten, so green slider 0
    // leaves 1 in both greens.
    params.user_mul[3] = params.user_mul[1] / 2;
    params.user_mul[1] = params.user_mul[3];

    // Gamma 0 is the standard power 1/2.222. At -100 and below the mapping reaches zero; such
    // values never come from the editor (0..100), so they are held at -99.
    const int32_t gamma = std::max<int32_t>(P.Gamma, -99);
    // Gamma 0 maps to 2.222, so gamm[0] is about 0.45; 100 maps to 4.444 (0.225); -99 maps to
    // 0.0222 (45).
    params.gamm[0] = double(1 / MapRange(gamma, -100, 100, 0, 4.444L));
    params.gamm[1] = P.GammaSlope;

    // A non-zero shift turns auto-brightening off; a zero shift leaves exp_shift and exp_preser as
    // they were.
    if (P.ExposureShift != 0) {
        params.no_auto_bright = 1;
        params.exp_correc = 1;
        // Each side has its own range meeting at 1.0: -50 gives 0.625, 50 gives 4.5.
        params.exp_shift = P.ExposureShift < 0 ? float(MapRange(P.ExposureShift, -100, 0, 0.25L, 1.0L))
                                                : float(MapRange(P.ExposureShift, 0, 100, 1.0L, 8.0L));
        params.exp_preser = float(P.ExposurePreserveHls / 100.0L);
    } else {
        params.no_auto_bright = 0;
        params.exp_correc = 0;
    }

    params.fbdd_noiserd = int(P.NoiseReductionFBDD);

    TNoiseCleaning nc;
    // Either strength above zero turns cleaning on; each then maps 0..100 onto 0.005..0.05, e.g.
    // 50 gives 0.0275.
    nc.cfa_clean = (P.NoiseReductionLuminance > 0 || P.NoiseReductionColor > 0) ? 1 : 0;
    if (nc.cfa_clean) {
        nc.lclean = double(MapRange(P.NoiseReductionLuminance, 0, 100, 0.005L, 0.05L));
        nc.cclean = double(MapRange(P.NoiseReductionColor, 0, 100, 0.005L, 0.05L));
    }
    storeNoiseCleaning(params, nc);

    if (P.BlackLevel != 0) {
        // The sum is taken in 64 bits, e.g. base 512 and offset 10 give 522; channels 1 and 3 get
        // twice the offset.
        params.user_black = int(int64_t(BaseBlackLevel) + P.BlackLevel);
        params.user_cblack[0] = P.BlackLevel;
        params.user_cblack[1] = 2 * P.BlackLevel;
        params.user_cblack[2] = P.BlackLevel;
        params.user_cblack[3] = 2 * P.BlackLevel;
    } else {
        // Without an offset, both markers send LibRaw back to the file's own black levels,
        // dropping earlier user values.
        params.user_black = kLibRawUnsetBlack;
        std::fill(std::begin(params.user_cblack), std::end(params.user_cblack), kLibRawUnsetChannelBlack);
    }

    // Passing the current user_flip as the fallback leaves it unchanged for a flip outside the
    // four cases.
    params.user_flip = FlipToLibRaw(P.Flip, params.user_flip);
    return nc;
}

void ReadRAWParameters(const libraw_data_t& data, TRAWParameters& D)
{
    const libraw_output_params_t& params = data.params;
    const libraw_colordata_t& color = data.color;

    D.HalfSize = params.half_size != 0;

    TCChannelCorr& wb = D.WhiteBalanceManualMul;
    // Camera multipliers win when present, then user multipliers, then pre_mul.
    if (color.cam_mul[0] > 0) {
        const float* c = color.cam_mul;
        // Green is doubled to undo the halving on write: cam_mul {2,1,1.5} gives m 4, so R 0, G 0,
        // B -25.
        const long double m = 2.0L * std::max({c[0], c[1], c[2]});
        wb.R = sliderFromMultiplier(c[0], m);
        wb.G = sliderFromMultiplier(2.0L * c[1], m);
        wb.B = sliderFromMultiplier(c[2], m);
    } else if (params.user_mul[0] != 0) {
        const float* u = params.user_mul;
        const long double g = u[1];
        // Dividing by the user green normalises it to 2: u {2,1,3} gives m 6, so R -33, G -33, B
        // 0.
        const long double m = 2.0L * std::max({u[0], u[1], u[2]}) / g;
        wb.R = sliderFromMultiplier(u[0] / g, m);
        wb.G = sliderFromMultiplier(2, m);
        wb.B = sliderFromMultiplier(u[2] / g, m);
    } else {
        const float* p = color.pre_mul;
        const long double m = 2.0L * std::max({p[0], p[1], p[2]});
        wb.R = sliderFromMultiplier(p[0], m);
        wb.G = sliderFromMultiplier(p[1], m);
        wb.B = sliderFromMultiplier(p[2], m);
    }

    // Inverse of the write mapping: gamm[0] of about 0.45 gives about 0.
    D.Gamma = TruncToInt(MapRange(1.0L / params.gamm[0], 0, 4.444L, -100, 100));
    D.GammaSlope = float(params.gamm[1]);

    // The split at 1.0 mirrors the write side: 4.5 gives 50, 0.625 gives -50.
    if (params.exp_shift >= 1.0f)
        D.ExposureShift = TruncToInt(MapRange(params.exp_shift, 1, 8, 0, 100));
    else
        D.ExposureShift = TruncToInt(MapRange(params.exp_shift, 0.25L, 1, -100, 0));
    // The preserve setting is not read back from LibRaw; it is always reset to 0.
    D.ExposurePreserveHls = 0;

    // The clamp keeps the enum in 0..2 whatever the field holds.
    D.NoiseReductionFBDD = TNoiseReductionFBDD(std::clamp(params.fbdd_noiserd, 0, 2));
    loadNoiseCleaning(params, D);

    // A user black set earlier wins over the file's value.
    D.BlackLevel = params.user_black != kLibRawUnsetBlack ? params.user_black : TruncToInt(color.black);

    auto channelBlack = [&](int i) {
        return params.user_cblack[i] != kLibRawUnsetChannelBlack ? params.user_cblack[i]
                                                                  : TruncToInt(color.cblack[i]);
    };
    // Only the first three channel blacks are read.
    D.BlackLevelCh = {channelBlack(0), channelBlack(1), channelBlack(2)};

    D.Flip = FlipFromLibRaw(data.sizes.flip, D.Flip);
}

void ReadEXIFData(const libraw_data_t& data, TEXIFData& E)
{
    E.Make = textField(data.idata.make);
    E.Model = textField(data.idata.model);
    E.Aperture = data.other.aperture;
    E.ShutterSpeed = data.other.shutter;
    E.ISO = TruncToInt(data.other.iso_speed);
    E.FocalLength = TruncToInt(data.other.focal_len);
    // Seconds since 1970 as unsigned 32-bit, onto the day count that starts on 30 December 1899.
    E.DateAndTime = double(uint32_t(data.other.timestamp)) / 86400.0 + 25569.0;
    E.ShotOrder = int32_t(data.other.shot_order);
    E.Artist = textField(data.other.artist);
    E.Description = textField(data.other.desc);
}

TImageFlip FlipFromLibRaw(int code, TImageFlip Current)
{
    // LibRaw's codes and plain degree counts give the same rotation, e.g. 6 and 90 both give
    // ifDeg90.
    switch (code) {
    case 0:
        return ifNone;
    case 3:
    case 180:
        return ifDeg180;
    case 5:
    case 270:
        return ifDeg270;
    case 6:
    case 90:
        return ifDeg90;
    default:
        return Current;
    }
}

int FlipToLibRaw(TImageFlip flip, int Current)
{
    switch (flip) {
    case ifNone:
        return 0;
    case ifDeg90:
        return 6;
    case ifDeg180:
        return 3;
    case ifDeg270:
        return 5;
    }
    // Reached only for a value outside the four enumerators.
    return Current;
}

} // namespace dravik::raw
