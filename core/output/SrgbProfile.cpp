// The sRGB ICC profile, made by lcms2 once per process.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include <lcms2.h>

#include "output/ImageCodecs.h"

namespace dravik::output {

namespace {

Bytes makeSrgbProfile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        return {};
    Bytes out;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        out.resize(size);
        if (!cmsSaveProfileToMem(profile, out.data(), &size))
            out.clear();
    }
    cmsCloseProfile(profile);
    // The header's creation time (twelve bytes at offset 24, big-endian year, month, day, hour,
    // minute, second) is the moment lcms2 made it; a fixed one keeps the files of two runs alike.
    static constexpr uint8_t kCreated[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}; // 2000-01-01
    if (out.size() >= 36)
        std::copy(std::begin(kCreated), std::end(kCreated), out.begin() + 24);
    return out;
}

} // namespace

const Bytes& SrgbIccProfile()
{
    // A version 4 profile with parametric curves: a few hundred bytes. Readers that know only
    // version 2 profiles take the picture for sRGB, which it is.
    static const Bytes profile = makeSrgbProfile();
    return profile;
}

} // namespace dravik::output
