/*
 * Runs a lookup-table set over a 32-bit bitmap. The first three tables are widened into 32-bit
 * tables already shifted to their place in the pixel, and dest is sized to match src. Row bands
 * are then mapped in parallel, and each pixel keeps its alpha.
 */
#include "imaging/TGimpLut.h"

#include "imaging/LevelsSupport.h"

namespace dravik::imaging {

void LutMapBitmap32(const Bitmap32& src, Bitmap32& dest, const TGimpLut& lut)
{
    // Each table pre-shifted to its place in the pixel, so a pixel is three loads and two ORs.
    std::array<std::array<uint32_t, 256>, 3> shifted;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c; // red, green, blue
        // A set with fewer tables gives the identity i for the channels it lacks, so those
        // channels pass through unchanged.
        const bool have = c < int(lut.luts.size());
        for (int i = 0; i < 256; ++i)
            shifted[c][i] = uint32_t(have ? lut.luts[c][i] : i) << shift;
    }

    if (&dest != &src)
        dest.setSize(src.width(), src.height());
    if (src.isEmpty())
        return;

    const size_t width = size_t(src.width());
    const uint32_t* in = src.bits();
    uint32_t* out = dest.bits();
    const auto& r = shifted[0];
    const auto& g = shifted[1];
    const auto& b = shifted[2];
    levels_detail::ForEachRowBand(
        src.height(), levels_detail::BandCount(src.height(), width), [&](int, int y0, int y1) {
            const size_t end = size_t(y1) * width;
            for (size_t i = size_t(y0) * width; i < end; ++i) {
                const uint32_t p = in[i];
                // Each index is one byte of p, so it always stays within 0..255. For example, p =
                // 0x80FF1000 reads r[0xFF], g[0x10] and b[0x00].
                out[i] = (p & kAlphaMask) | r[(p >> 16) & 0xFF] | g[(p >> 8) & 0xFF] | b[p & 0xFF];
            }
        });
}

} // namespace dravik::imaging
