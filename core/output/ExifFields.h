#pragma once

#include <optional>
#include <string>

namespace dravik::output {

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

    bool operator==(const ExifFields&) const = default;
};

} // namespace dravik::output
