#pragma once

#include <cstdint>

#include <QString>

namespace dravik::raw {

// What LibRaw knows about the shot.
struct TEXIFData {
    QString Make;
    QString Model;
    float Aperture = 0;     // f-number
    float ShutterSpeed = 0; // seconds
    int32_t ISO = 0;
    int32_t FocalLength = 0; // millimetres
    double DateAndTime = 0;  // days since 30 December 1899, the fraction being the time of day
    int32_t ShotOrder = 0;
    QString Artist;
    QString Description;
    // The RAW file the data was read from: the writer copies the camera's own tags from it.
    QString SourceFile;

    bool operator==(const TEXIFData&) const = default;
};

using PEXIFData = TEXIFData*;

} // namespace dravik::raw
