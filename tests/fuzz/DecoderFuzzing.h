#pragma once

// What the RAW-decoder and JPEG-thumbnail fuzz targets do with one input; the unit tests replay
// the kept corpus through the same functions.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <QFile>
#include <QString>

#include "FuzzProblem.h"
#include "imaging/Bitmap32.h"
#include "imaging/JpegDecode.h"
#include "raw/TPyLibraw.h"

namespace dravik::fuzz {

struct DecodeOutcome {
    Problem problem;
    bool decoded = false; // a picture came out
};

namespace detail {

// Fills a target with a marker a failed call must leave alone.
inline imaging::Bitmap32 markedTarget()
{
    imaging::Bitmap32 b(3, 3);
    b.fill(0x12345678);
    return b;
}

inline bool allOpaque(const imaging::Bitmap32& b)
{
    return std::all_of(b.bits(), b.bits() + b.pixelCount(), [](uint32_t c) { return (c >> 24) == 0xFF; });
}

inline std::string sizeOf(const imaging::Bitmap32& b)
{
    return std::to_string(b.width()) + "x" + std::to_string(b.height());
}

} // namespace detail

// Stores the bytes as a file at path, opens it as a RAW file, develops it at half size fitted
// into 64 x 64 and loads its thumbnail toward 80 x 60. A development is opaque and fits the
// box; every failure gives a reason; a failed thumbnail leaves the target alone.
inline DecodeOutcome exerciseRawDecoder(const uint8_t* data, size_t size, const QString& path)
{
    DecodeOutcome out;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.problem = "cannot write the input to " + path.toStdString();
            return out;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    raw::TPyLibraw decoder;
    decoder.RAWParameters()->HalfSize = true;
    imaging::Bitmap32 image;
    if (decoder.OpenRAWFile(path, false)) {
        if (decoder.UpdateProcessedImage(&image, 64, 64)) {
            out.decoded = true;
            if (image.isEmpty() || image.width() > 64 || image.height() > 64)
                out.problem = "the development is " + detail::sizeOf(image) + ", not within 64x64";
            else if (!detail::allOpaque(image))
                out.problem = "the development is not opaque";
        } else if (decoder.LastResultStr().isEmpty()) {
            out.problem = "a failed development gives no reason";
        }
    } else if (decoder.LastResultStr().isEmpty()) {
        out.problem = "a failed open gives no reason";
    }
    imaging::Bitmap32 thumb = detail::markedTarget();
    if (decoder.LoadThumbnailToIEBitmap(&thumb, path, 80, 60)) {
        out.decoded = true;
        if (thumb.isEmpty() || !detail::allOpaque(thumb))
            out.problem += (out.problem.empty() ? "" : "; ") + std::string("the thumbnail is empty or not opaque");
    } else if (!(thumb == detail::markedTarget())) {
        out.problem += (out.problem.empty() ? "" : "; ") + std::string("a failed thumbnail changed the target");
    }
    return out;
}

// Decodes the bytes as an embedded JPEG thumbnail at full scale and reduced toward 100 x 75.
// A decoded picture is opaque and never larger than the full one; a failure gives a reason and
// leaves the target alone.
inline DecodeOutcome exerciseJpegThumbnail(const uint8_t* data, size_t size)
{
    DecodeOutcome out;
    imaging::Bitmap32 full;
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{100, 75}}) {
        const std::string where = w == 0 ? "at full scale" : "toward 100x75";
        imaging::Bitmap32 picture = detail::markedTarget();
        QString error;
        if (imaging::DecodeJpegScaled(data, size, w, h, picture, error)) {
            out.decoded = true;
            if (picture.isEmpty() || !detail::allOpaque(picture))
                return {"the picture decoded " + where + " is empty or not opaque", true};
            if (w == 0)
                full = picture;
            else if (!full.isEmpty() && (picture.width() > full.width() || picture.height() > full.height()))
                return {"reduced to " + detail::sizeOf(picture) + ", larger than the full " + detail::sizeOf(full), true};
        } else {
            if (error.isEmpty())
                return {"a failed decode " + where + " gives no reason", out.decoded};
            if (!(picture == detail::markedTarget()))
                return {"a failed decode " + where + " changed the target", out.decoded};
        }
    }
    return out;
}

} // namespace dravik::fuzz
