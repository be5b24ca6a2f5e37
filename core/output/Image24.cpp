#include "output/Image24.h"

namespace dravik::output {

void PackRgbRow(const uint32_t* argb, int width, uint8_t* rgb)
{
    for (int x = 0; x < width; ++x, rgb += 3) {
        rgb[0] = imaging::redOf(argb[x]);
        rgb[1] = imaging::greenOf(argb[x]);
        rgb[2] = imaging::blueOf(argb[x]);
    }
}

Image24 Image24FromBitmap32(const imaging::Bitmap32& bitmap)
{
    Image24 image;
    image.resize(bitmap.width(), bitmap.height());
    for (int y = 0; y < image.height; ++y)
        PackRgbRow(bitmap.scanLine(y), image.width, image.row(y));
    return image;
}

} // namespace dravik::output
