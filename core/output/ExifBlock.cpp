// The EXIF tags of a written JPEG or TIFF, built with Exiv2: the shooting data, the camera's own
// tags over it, and the description of the written picture.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <exiv2/exif.hpp>
#include <exiv2/types.hpp>

#include "output/ExifWriting.h"
#include "output/ImageCodecs.h"

#ifndef DRAVIK_VERSION
#define DRAVIK_VERSION "2.0"
#endif

namespace dravik::output {

namespace {

// Real values are stored as fractions over this denominator (enough for APEX and millimetres).
constexpr int32_t kDenominator = 100000;

void setText(Exiv2::ExifData& data, const char* key, const std::string& text)
{
    if (!text.empty())
        data[key] = text;
}

Exiv2::URational unsignedFraction(double value)
{
    return {uint32_t(std::llround(value * kDenominator)), uint32_t(kDenominator)};
}

// An exposure time as cameras write it: 1/400 below a second, tenths of seconds above.
Exiv2::URational exposureFraction(double seconds)
{
    if (seconds < 1.0)
        return {1, uint32_t(std::max(1LL, std::llround(1.0 / seconds)))};
    return {uint32_t(std::llround(seconds * 10)), 10};
}

Bytes encodeApp1(const Exiv2::ExifData& tags)
{
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, Exiv2::littleEndian, tags);
    if (tiff.empty())
        throw CodecError("EXIF: cannot build the block");
    static constexpr uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    Bytes out(sizeof kHeader + tiff.size());
    std::copy(std::begin(kHeader), std::end(kHeader), out.begin());
    std::copy(tiff.begin(), tiff.end(), out.begin() + sizeof kHeader);
    if (out.size() > 65533)
        throw CodecError("EXIF: the block is larger than a JPEG marker can hold");
    return out;
}

} // namespace

Exiv2::ExifData OutputExif(const ExifFields& Fields, ExifTarget Target, int Width, int Height)
{
    Exiv2::ExifData data;
    setText(data, "Exif.Image.Make", Fields.make);
    setText(data, "Exif.Image.Model", Fields.model);
    setText(data, "Exif.Image.DateTime", Fields.dateTime);
    setText(data, "Exif.Image.Artist", Fields.artist);
    setText(data, "Exif.Image.ImageDescription", Fields.description);
    if (Fields.apertureValue && *Fields.apertureValue >= 0)
        data["Exif.Photo.ApertureValue"] = unsignedFraction(*Fields.apertureValue);
    if (Fields.shutterSpeedValue)
        data["Exif.Photo.ShutterSpeedValue"]
            = Exiv2::Rational(int32_t(std::llround(*Fields.shutterSpeedValue * kDenominator)), kDenominator);
    if (Fields.iso)
        data["Exif.Photo.ISOSpeedRatings"] = uint16_t(std::clamp(*Fields.iso, 0, 65535));
    if (Fields.focalLength)
        data["Exif.Photo.FocalLength"] = unsignedFraction(*Fields.focalLength);
    // The decoder's capture time is the capture time for files whose own tags do not say it.
    setText(data, "Exif.Photo.DateTimeOriginal", Fields.dateTime);
    setText(data, "Exif.Photo.DateTimeDigitized", Fields.dateTime);
    if (Fields.camera) {
        for (const Exiv2::Exifdatum& tag : Fields.camera->tags)
            data[tag.key()] = tag.value();
    } else {
        // Nothing could be read of the camera's tags: the decoder's exposure stands in. (Where
        // the tags were read, a missing or zero exposure means the camera recorded none, and
        // the decoder's figure is only its placeholder.)
        if (Fields.exposureTime && *Fields.exposureTime > 0)
            data["Exif.Photo.ExposureTime"] = exposureFraction(*Fields.exposureTime);
        if (Fields.fNumber && *Fields.fNumber > 0)
            data["Exif.Photo.FNumber"] = Exiv2::URational(uint32_t(std::llround(*Fields.fNumber * 10)), 10);
    }

    // The written picture: upright sRGB pixels, made by this program.
    data["Exif.Image.Orientation"] = uint16_t(1);
    data["Exif.Image.Software"] = std::string("Dravik " DRAVIK_VERSION);
    data["Exif.Photo.ExifVersion"].setValue("48 50 51 50");   // "0232"
    data["Exif.Photo.FlashpixVersion"].setValue("48 49 48 48"); // "0100"
    data["Exif.Photo.ColorSpace"] = uint16_t(1);
    if (Target == ExifTarget::Jpeg) {
        // A TIFF file says these in its own image tags; a JPEG's EXIF block must.
        data["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
        data["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
        data["Exif.Image.ResolutionUnit"] = uint16_t(2); // inches
        data["Exif.Image.YCbCrPositioning"] = uint16_t(1); // centred
        data["Exif.Photo.ComponentsConfiguration"].setValue("1 2 3 0"); // Y Cb Cr
        if (Width > 0 && Height > 0) {
            data["Exif.Photo.PixelXDimension"] = uint32_t(Width);
            data["Exif.Photo.PixelYDimension"] = uint32_t(Height);
        }
    }
    return data;
}

Bytes buildExifApp1(const ExifFields& exif, int Width, int Height)
{
    return WriteWithExif(exif, "EXIF: ", [&](const ExifFields& fields) {
        return encodeApp1(OutputExif(fields, ExifTarget::Jpeg, Width, Height));
    });
}

} // namespace dravik::output
