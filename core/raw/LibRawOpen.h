#pragma once

#include <libraw/libraw.h>

#include <QString>

// Opening a file in LibRaw by its name; each platform has its own file (LibRawOpenPosix.cpp,
// LibRawOpenWin.cpp), as Windows names are wide and others are bytes.

namespace dravik::raw {

// libraw_open_file on the named file; LibRaw's return code.
int OpenLibRawFile(libraw_data_t* data, const QString& fileName);

} // namespace dravik::raw
