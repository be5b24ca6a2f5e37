/*
 * Keeps a 256-entry ramp, stored blue-green-red, and paints it into a bitmap through entryColor,
 * changing only the colour bits of each pixel. The ramp is filled as a plain channel ramp by
 * prty_Channel or from three caller tables. A horizontal paint spreads entries left to right and
 * sets the half flag, so every later horizontal paint covers only the upper rows. A vertical paint
 * runs the entries bottom to top.
 */
#include "imaging/TGimpColorBar32.h"

#include "imaging/TLevelsParams.h"

namespace dravik::imaging {

TGimpColorBar32::TGimpColorBar32()
{
    // The ramp starts as the one of its channel, 0 (grey).
    prty_Channel(f_Channel);
}

void TGimpColorBar32::prty_Channel(int channel)
{
    f_Channel = channel;
    for (int i = 0; i < 256; ++i) {
        const auto v = uint8_t(i);
        uint8_t r = v, g = v, b = v;
        switch (channel) {
        case lcRed:
            g = b = 0;
            break;
        case lcGreen:
            r = b = 0;
            break;
        case lcBlue:
            r = g = 0;
            break;
        default:
            break;
        }
        f_buf[size_t(i)] = { b, g, r };
    }
}

void TGimpColorBar32::gimp_color_bar_set_buffers(
    std::span<const uint8_t> red, std::span<const uint8_t> green, std::span<const uint8_t> blue)
{
    if (red.size() < 256 || green.size() < 256 || blue.size() < 256)
        return;
    for (size_t i = 0; i < 256; ++i)
        f_buf[i] = { blue[i], green[i], red[i] };
}

uint32_t TGimpColorBar32::entryColor(int i) const
{
    // Masking wraps any index: 256 reads entry 0, and -1 reads entry 255.
    const auto& e = f_buf[size_t(i) & 0xFF];
    return makeColor(e[2], e[1], e[0], 0) | kAlphaMask;
}

void TGimpColorBar32::gimp_color_bar_expose(Bitmap32& a_dest)
{
    if (a_dest.isEmpty())
        return;
    const int W = a_dest.width();
    const int H = a_dest.height();
    auto paint = [&](int x, int y, int entry) {
        const uint32_t keep = a_dest.pixel(x, y) & kAlphaMask;
        a_dest.setPixel(x, y, keep | (entryColor(entry) & ~kAlphaMask));
    };

    if (f_orientation == GTK_ORIENTATION_HORIZONTAL) {
        const int rows = f_Half_Process ? H / 2 : H;
        for (int y = 0; y < rows; ++y) {
            // Entry x*256/W spreads the columns evenly: with W = 512, column 1 gives entry 0 and
            // column 511 gives entry 255.
            for (int x = 0; x < W; ++x)
                paint(x, y, int(int64_t(x) * 256 / W));
        }
        f_Half_Process = true;
    } else {
        for (int y = 0; y < H; ++y) {
            // With H = 256, row 0 gets entry 255 and row 255 gets entry 0.
            const int entry = 255 - int(int64_t(y) * 256 / H);
            for (int x = 0; x < W; ++x)
                paint(x, y, entry);
        }
    }
}

} // namespace dravik::imaging
