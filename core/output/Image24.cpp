#include "output/Image24.h"

#include "imaging/ParallelPixels.h"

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
    // Rows on every core: a 24-megapixel picture is converted for each preview that needs it.
    imaging::parallelChunks(size_t(image.height), 64, [&](size_t begin, size_t end) {
        for (size_t y = begin; y < end; ++y)
            PackRgbRow(bitmap.scanLine(int(y)), image.width, image.row(int(y)));
    });
    return image;
}

} // namespace dravik::output
