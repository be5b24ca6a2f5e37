// libFuzzer target: any bytes as an embedded JPEG thumbnail, decoded at full and reduced scale.
#include <cstddef>
#include <cstdint>

#include "imaging/JpegDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dravik::imaging::Bitmap32 picture;
    QString error;
    dravik::imaging::DecodeJpegScaled(data, size, 0, 0, picture, error);
    dravik::imaging::DecodeJpegScaled(data, size, 100, 75, picture, error);
    return 0;
}
