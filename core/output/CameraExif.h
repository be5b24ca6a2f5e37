#pragma once

#include <memory>

#include <QString>

#include "output/ExifFields.h"

namespace dravik::output {

// The camera's EXIF tags worth keeping in a converted photograph, read from the file at Path
// (a RAW file, or any image with EXIF): the capture time with its sub-seconds and offset, the
// exposure, the lens, the body's serial number, the copyright and the GPS position. Values the
// maker keeps only in its maker notes (a lens name, a serial number) are moved to their EXIF
// tags; the maker notes themselves and the embedded thumbnails are left behind. Null when the
// file cannot be read or holds none of them.
std::shared_ptr<const CameraExif> ReadCameraExif(const QString& Path);

} // namespace dravik::output
