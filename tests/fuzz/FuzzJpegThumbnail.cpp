// libFuzzer target: any bytes as an embedded JPEG thumbnail, decoded at full and reduced scale.
#include "DecoderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dravik::fuzz::abortOn(dravik::fuzz::exerciseJpegThumbnail(data, size).problem);
    return 0;
}
