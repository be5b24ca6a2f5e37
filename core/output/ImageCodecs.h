#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <QSize>

#include "imaging/Bitmap32.h"
#include "output/ExifFields.h"
#include "output/Image24.h"

namespace dravik::output {

using Bytes = std::vector<uint8_t>;

// Raised by the encoders and the decoder with the library's own message.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pixels of every written picture are sRGB, and every JPEG, PNG and TIFF says so with this
// ICC profile (empty only when the colour library could not make it).
const Bytes& SrgbIccProfile();

// JPEG (baseline, 4:2:0, standard Huffman tables). quality 1..100, smoothing 0..100 is the
// encoder's input smoothing factor. exifApp1, when not empty, is written as the APP1 marker
// (see buildExifApp1), followed by the sRGB profile. When cancel is given and becomes true the
// encoding stops early and an empty result is returned.
Bytes encodeJpeg(const Image24& image, int quality, int smoothing, const Bytes& exifApp1 = {},
                 const std::atomic<bool>* cancel = nullptr);

// Early ends of an encoding: a cancel flag, and a size cap. Once the bytes emitted exceed
// sizeCap (when 0 or more) the file is known to be larger than that and the encoding stops
// with an empty result and stoppedOverCap set.
struct JpegStop {
    const std::atomic<bool>* cancel = nullptr;
    int64_t sizeCap = -1;
    bool stoppedOverCap = false;
};
Bytes encodeJpeg(const Image24& image, int quality, int smoothing, const Bytes& exifApp1, JpegStop& stop);
// The same file, byte for byte, as encoding the bitmap's colours copied into an Image24, read
// straight from the 32-bit pixels (alpha ignored): no 24-bit copy of a large picture is made.
Bytes encodeJpeg(const imaging::Bitmap32& image, int quality, int smoothing, const Bytes& exifApp1 = {},
                 const std::atomic<bool>* cancel = nullptr);
// Encodes as encodeJpeg does (the same bytes) and decodes the file into `decoded` as it is
// written, on a second thread: the decoding costs little more time than the encoding alone.
// eighths below 8 decode a reduced picture, as decodeJpegToBitmap32 does.
Bytes encodeJpegDecoding(const imaging::Bitmap32& image, int quality, int smoothing, const Bytes& exifApp1,
                         imaging::Bitmap32& decoded, int eighths = 8);
Bytes encodeJpegDecoding(const Image24& image, int quality, int smoothing, const Bytes& exifApp1,
                         imaging::Bitmap32& decoded, int eighths = 8);
// Decodes a JPEG held in memory into RGB. Throws CodecError on a damaged stream.
Image24 decodeJpeg(const uint8_t* data, size_t size);
inline Image24 decodeJpeg(const Bytes& data) { return decodeJpeg(data.data(), data.size()); }
// Decodes straight into a 32-bit bitmap, alpha 255: the colours decodeJpeg gives, without the
// 24-bit step. out is resized; on a damaged stream CodecError is thrown and out is left empty.
// eighths from 1 to 7 decode the picture reduced to that many eighths of each side (rounded
// up), each pixel the mean of its block, at a fraction of a whole decoding's cost. A cancel flag
// that becomes true stops the decoding and leaves out empty.
void decodeJpegToBitmap32(const uint8_t* data, size_t size, imaging::Bitmap32& out, int eighths = 8,
                          const std::atomic<bool>* cancel = nullptr);
// The fewest eighths (1 to 8) a decoding needs to cover box from a width x height picture.
int EighthsToCover(int width, int height, QSize box);

// PNG, 8 bits per channel RGB, with the sRGB profile and no other metadata.
Bytes encodePng(const Image24& image);
// Windows BMP, 24 bits per pixel, uncompressed, bottom-up rows padded to four bytes.
Bytes encodeBmp(const Image24& image);
// TIFF, RGB 8 bits per channel, LZW with horizontal prediction, with the sRGB profile; with exif
// the tags of OutputExif (output/ExifWriting.h) for a picture of the image's size.
Bytes encodeTiff(const Image24& image, const ExifFields* exif);

// The JPEG APP1 payload ("Exif\0\0" + TIFF structure) for the fields, describing a written
// picture of Width x Height pixels (the pixel dimension tags are left out when either is 0).
Bytes buildExifApp1(const ExifFields& exif, int Width = 0, int Height = 0);

} // namespace dravik::output
