#include "raw/LibRawOpen.h"

#include <QFile>

namespace dravik::raw {

int OpenLibRawFile(libraw_data_t* data, const QString& fileName)
{
    return libraw_open_file(data, QFile::encodeName(fileName).constData());
}

} // namespace dravik::raw
