/*
 * Zero-fills the bytes a short read from LibRaw's file stream could not supply and adds them to
 * FMissing, while LibRaw still sees the real result.
 */
#include "raw/LibRawOpen.h"

#include <algorithm>
#include <cstring>

namespace dravik::raw {

int CheckedFileStream::read(void* ptr, size_t size, size_t nmemb)
{
    const int got = LibRaw_file_datastream::read(ptr, size, nmemb);
    const size_t wanted = size * nmemb;
    // got counts items of size bytes: with size 2, nmemb 10 and got 7, 14 bytes are kept and 6
    // zeroed and counted.
    const size_t have = got > 0 ? std::min(wanted, size_t(got) * size) : 0;
    if (have < wanted && ptr) {
        std::memset(static_cast<char*>(ptr) + have, 0, wanted - have);
        FMissing += wanted - have;
    }
    return got;
}

int CheckedFileStream::get_char()
{
    const int c = LibRaw_file_datastream::get_char();
    if (c < 0)
        ++FMissing;
    return c;
}

} // namespace dravik::raw
