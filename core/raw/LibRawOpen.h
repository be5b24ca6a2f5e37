#pragma once

#include <libraw/libraw.h>

#include <QString>

// Opening a file in LibRaw by its name, and why a file cannot be opened; each platform has its own file (LibRawOpenPosix.cpp,
// LibRawOpenWin.cpp), as Windows names are wide and others are bytes.

namespace dravik::raw {

// libraw_open_file on the named file; LibRaw's return code.
int OpenLibRawFile(libraw_data_t* data, const QString& fileName);

// Why FileName cannot be a RAW file before LibRaw is asked: empty when it can be tried. Names the
// real cause (a loop of links, no rights, an empty file) instead of LibRaw's general I/O error.
QString FileProblem(const QString& FileName);

} // namespace dravik::raw
