#pragma once

// Field-by-field translation between our records and LibRaw's processing parameters.
// TPyLibraw calls these on its own handle; tests call them on a bare libraw_data_t.

#include <cstdint>

#include <libraw/libraw.h>

#include "raw/TEXIFData.h"
#include "raw/TRAWParameters.h"

namespace dravik::raw {

// LibRaw's markers for "take the file's own value".
constexpr int kLibRawUnsetBlack = -1;
constexpr int kLibRawUnsetChannelBlack = -1000001;

// The optional noise-cleaning values (cfa_clean, lclean, cclean). They are computed for every
// apply; they reach LibRaw only when the build has those fields (Debian's 0.20.2 does not).
struct TNoiseCleaning {
    int cfa_clean = 0;
    double lclean = 0;
    double cclean = 0;

    bool operator==(const TNoiseCleaning&) const = default;
};

// True when this LibRaw build has the optional noise-cleaning fields.
bool LibRawHasNoiseCleaning();

// Writes P into LibRaw's parameters. BaseBlackLevel is the file's black level (the decoder's
// base parameters), to which a non-zero P.BlackLevel is added. Returns the noise-cleaning values.
TNoiseCleaning WriteRAWParameters(libraw_output_params_t& params, const TRAWParameters& P, bool ForceFullSize,
                                  int32_t BaseBlackLevel);

// Reads LibRaw's current parameters and the file's colour data into D. D.WhiteBalance is left as it is.
void ReadRAWParameters(const libraw_data_t& data, TRAWParameters& D);

// The shooting data of an opened file.
void ReadEXIFData(const libraw_data_t& data, TEXIFData& E);

// LibRaw orientation code (sizes.flip) to TImageFlip; codes that are no pure rotation leave Current.
TImageFlip FlipFromLibRaw(int code, TImageFlip Current);
// TImageFlip to LibRaw's user_flip; an out-of-range value leaves Current.
int FlipToLibRaw(TImageFlip flip, int Current);

// Float to integer toward zero, saturating at the int32 limits, NaN giving 0 (hostile files
// can carry any value in their floating-point fields).
int32_t TruncToInt(long double value);

} // namespace dravik::raw
