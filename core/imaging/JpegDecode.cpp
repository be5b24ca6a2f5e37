#include "imaging/JpegDecode.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace dravik::imaging {

namespace {

// Larger decoded pictures than this (a 100-megapixel camera's full-size preview, 480 MB as
// Bitmap32) are taken as hostile rather than allocated.
constexpr uint64_t kMaxDecodedPixels = 120'000'000;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Corrupt-data warnings are not printed, only counted: a damaged thumbnail still yields what can
// be decoded, and the caller learns that it is damaged.
extern "C" void onJpegMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ++cinfo->err->num_warnings;
}

// Owns the decompressor so that every way out of DecodeJpegScaled destroys it.
struct DecompressGuard {
    jpeg_decompress_struct cinfo{};
    bool created = false;
    ~DecompressGuard()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

} // namespace

int JpegScaleNumerator(int Width, int Height, int BoxWidth, int BoxHeight)
{
    if (BoxWidth <= 0 || BoxHeight <= 0 || Width <= 0 || Height <= 0)
        return 8;
    const double fit = std::min(double(BoxWidth) / Width, double(BoxHeight) / Height);
    return std::clamp(int(std::ceil(fit * 8 - 1e-9)), 1, 8);
}

bool DecodeJpegScaled(const uint8_t* Data, size_t Size, int BoxWidth, int BoxHeight, Bitmap32& Target,
                      QString& ErrorText, bool* Damaged)
{
    if (!Data || Size == 0) {
        ErrorText = QStringLiteral("JPEG data is empty");
        return false;
    }
    // Declared before setjmp so that a longjmp back never skips their construction or destruction.
    DecompressGuard guard;
    ErrorManager err{};
    Bitmap32 decoded;

    jpeg_decompress_struct& cinfo = guard.cinfo;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.emit_message = onJpegMessage;
    if (setjmp(err.jump)) {
        ErrorText = QStringLiteral("Cannot decode the JPEG: ") + QString::fromLocal8Bit(err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    guard.created = true;
    jpeg_mem_src(&cinfo, Data, static_cast<unsigned long>(Size));
    jpeg_read_header(&cinfo, TRUE);

    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        ErrorText = QStringLiteral("Cannot decode the JPEG: CMYK is not supported");
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGRA; // our pixel layout in memory, alpha filled with 255
    cinfo.scale_num = unsigned(JpegScaleNumerator(int(cinfo.image_width), int(cinfo.image_height), BoxWidth, BoxHeight));
    cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width == 0 || cinfo.output_height == 0 ||
        uint64_t(cinfo.output_width) * cinfo.output_height > kMaxDecodedPixels) {
        ErrorText = QStringLiteral("Cannot decode the JPEG: unreasonable size %1 x %2")
                        .arg(cinfo.output_width)
                        .arg(cinfo.output_height);
        return false;
    }
    decoded.setSize(int(cinfo.output_width), int(cinfo.output_height));
    if (decoded.isEmpty()) {
        ErrorText = QStringLiteral("Cannot decode the JPEG: out of memory");
        return false;
    }

    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(decoded.scanLine(int(cinfo.output_scanline)));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);

    if (Damaged)
        *Damaged = err.pub.num_warnings > 0;
    Target = std::move(decoded);
    return true;
}

} // namespace dravik::imaging
