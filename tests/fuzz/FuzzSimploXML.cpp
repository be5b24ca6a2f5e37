// libFuzzer target: arbitrary UTF-16 text through the project file's XML reader and writer.
#include "ProjectFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dravik::fuzz::abortOn(dravik::fuzz::exerciseSimploXML(data, size));
    return 0;
}
