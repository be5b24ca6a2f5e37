#include "raw/LibRawOpen.h"

namespace dravik::raw {

int OpenLibRawFile(libraw_data_t* data, const QString& fileName)
{
    return libraw_open_wfile(data, reinterpret_cast<const wchar_t*>(fileName.utf16()));
}

} // namespace dravik::raw
