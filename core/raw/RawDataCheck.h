#pragma once

#include <cstdint>

#include <libraw/libraw.h>

#include <QString>

// Whether an opened file can hold the picture it declares, worked out from what LibRaw read of
// its header before any pixel is unpacked, and from what the unpacking met afterwards.

namespace dravik::raw {

enum class RawDataVerdict {
    Whole,   // the data can hold the whole frame
    Partial, // part of the frame's data is there; the rest comes out filled in
    Missing, // (almost) nothing of the frame is there: the file holds a header only
};

struct RawDataFinding {
    RawDataVerdict Verdict = RawDataVerdict::Whole;
    QString Reason; // English, for Partial and Missing
};

// Before unpacking: the bytes from the picture data's start to the end of the file (or of the
// declared data, where the container says how long it is) against the fewest bytes the declared
// frame needs at its bit depth and compression; and, for TIFF-based files, each strip or tile of
// the full-size image against the file's end. FileName is the opened file, FileSize its size.
RawDataFinding CheckPictureData(libraw_data_t& Data, const QString& FileName, int64_t FileSize);

// After unpacking: LibRaw's own count of data errors, and how many bytes the decoder asked for
// beyond the end of the file (a few are read ahead by the bit readers of every decoder).
RawDataFinding CheckUnpackedData(libraw_data_t& Data, uint64_t MissingBytes);

// Whether the embedded thumbnail's bytes lie inside the file: Missing when they start at or past
// its end, Partial when they run past it.
RawDataFinding CheckThumbnailData(libraw_data_t& Data, int64_t FileSize);

} // namespace dravik::raw
