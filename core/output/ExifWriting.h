#pragma once

// Inside the output layer only: the EXIF tags as Exiv2 holds them.
#include <exiv2/exif.hpp>

#include "output/ExifFields.h"

namespace dravik::output {

struct CameraExif {
    Exiv2::ExifData tags; // under the keys they are written with
};

enum class ExifTarget { Jpeg, Tiff };

// Everything a written JPEG or TIFF carries: the shooting data's fields, the camera's own tags
// over them, and what describes the written picture itself (upright, sRGB, this program as its
// software; in a JPEG also its resolution and its Width x Height pixels when both are
// positive, which a TIFF file says in its own image tags).
Exiv2::ExifData OutputExif(const ExifFields& Fields, ExifTarget Target, int Width = 0, int Height = 0);

// Keeps Exiv2's complaints about the files it reads off stderr (once per process).
void QuietExiv2();

} // namespace dravik::output
