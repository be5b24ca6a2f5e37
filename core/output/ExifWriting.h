#pragma once

// Inside the output layer only: the EXIF tags as Exiv2 holds them.
#include <exception>
#include <string>

#include <exiv2/exif.hpp>

#include "output/ExifFields.h"
#include "output/ImageCodecs.h"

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

// Readies Exiv2 for use on several threads and keeps its complaints about the files it reads
// off stderr (the first call does it; every use of Exiv2 calls it first).
void PrepareExiv2();

// write(fields) with Fields; should that fail (a camera's tag Exiv2 cannot write, a block too
// large), once more with the decoder's shooting data alone, so that the photograph is saved
// rather than not at all. Failures come out as CodecError, their text after Context.
template <typename Write>
Bytes WriteWithExif(const ExifFields& Fields, const char* Context, Write write)
{
    PrepareExiv2();
    auto attempt = [&](const ExifFields& fields) {
        try {
            return write(fields);
        } catch (const CodecError&) {
            throw;
        } catch (const std::exception& e) {
            throw CodecError(std::string(Context) + e.what());
        }
    };
    if (!Fields.camera)
        return attempt(Fields);
    try {
        return attempt(Fields);
    } catch (const CodecError&) {
        ExifFields decoderOnly = Fields;
        decoderOnly.camera.reset();
        return attempt(decoderOnly);
    }
}

} // namespace dravik::output
