#pragma once

#include <cstdint>
#include <memory>

#include <libraw/libraw.h>

#include <QString>

// Opening a file in LibRaw by its name, and why a file cannot be opened; each platform has its own file (LibRawOpenPosix.cpp,
// LibRawOpenWin.cpp), as Windows names are wide and others are bytes.

namespace dravik::raw {

// LibRaw's file stream that never leaves a destination unwritten: what a read cannot get from the
// file (it ends first) comes back as zero bytes and is counted, so LibRaw's buffers hold no stale
// memory and a decoder that ran off the end of the data can be told from one that did not.
class CheckedFileStream : public LibRaw_file_datastream {
public:
    using LibRaw_file_datastream::LibRaw_file_datastream;

    int read(void* ptr, size_t size, size_t nmemb) override;
    int get_char() override;

    // Bytes asked for beyond the end of the file since the last reset.
    uint64_t MissingBytes() const { return FMissing; }
    void ResetMissing() { FMissing = 0; }

private:
    uint64_t FMissing = 0;
};

// The stream LibRaw reads the named file through; null when the file cannot be opened.
std::unique_ptr<CheckedFileStream> OpenCheckedFileStream(const QString& fileName);

// libraw_open_file on the named file; LibRaw's return code.
int OpenLibRawFile(libraw_data_t* data, const QString& fileName);

// Why FileName cannot be a RAW file before LibRaw is asked: empty when it can be tried. Names the
// real cause (a loop of links, no rights, an empty file) instead of LibRaw's general I/O error.
QString FileProblem(const QString& FileName);

} // namespace dravik::raw
