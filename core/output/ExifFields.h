#pragma once

#include <memory>
#include <optional>
#include <string>

namespace dravik::output {

// The camera's own EXIF tags as read from a RAW file (output/CameraExif.h).
struct CameraExif;

// The shooting data as the writer stores it in a JPEG APP1 block or a TIFF EXIF directory.
// A value that was not recorded by the camera is absent and its tag is left out of the file.
struct ExifFields {
    std::string make;              // IFD0 Make
    std::string model;             // IFD0 Model
    std::string dateTime;          // IFD0 DateTime, "YYYY:MM:DD HH:MM:SS"
    std::string artist;            // IFD0 Artist
    std::string description;       // IFD0 ImageDescription
    std::optional<double> apertureValue;     // EXIF ApertureValue (APEX), 2 * log2(f-number)
    std::optional<double> shutterSpeedValue; // EXIF ShutterSpeedValue (APEX), -log2(seconds)
    std::optional<int> iso;                  // EXIF ISOSpeedRatings
    std::optional<double> focalLength;       // EXIF FocalLength in millimetres
    // The decoder's exposure time (seconds) and f-number: ExposureTime and FNumber when the
    // camera's own tags do not give them.
    std::optional<double> exposureTime;
    std::optional<double> fNumber;
    // The camera's own tags, copied where they are set: they win over the fields above. Null
    // when the RAW file gave none (or could not be read for them).
    std::shared_ptr<const CameraExif> camera;

    bool operator==(const ExifFields&) const = default;
};

} // namespace dravik::output
