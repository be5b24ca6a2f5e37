#include "CliCommon.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <png.h>
#if defined(_WIN32)
#include <io.h>
#define DRAVIK_DUP _dup
#define DRAVIK_DUP2 _dup2
#define DRAVIK_CLOSE _close
#define DRAVIK_OPEN _open
#define DRAVIK_NULL_DEVICE "NUL"
#else
#include <unistd.h>
#define DRAVIK_DUP dup
#define DRAVIK_DUP2 dup2
#define DRAVIK_CLOSE close
#define DRAVIK_OPEN open
#define DRAVIK_NULL_DEVICE "/dev/null"
#endif

#include <QByteArray>
#include <QIODevice>
#include <QFileInfo>
#include <QSaveFile>

namespace dravik::cli {

int fail(const QString& message)
{
    std::fprintf(stderr, "dravik-cli: %s\n", qUtf8Printable(message));
    return 1;
}

QuietStderr::QuietStderr()
{
    std::fflush(stderr);
    const int null = DRAVIK_OPEN(DRAVIK_NULL_DEVICE, O_WRONLY);
    if (null < 0)
        return;
    saved_ = DRAVIK_DUP(2);
    if (saved_ >= 0)
        DRAVIK_DUP2(null, 2);
    DRAVIK_CLOSE(null);
}

QuietStderr::~QuietStderr()
{
    if (saved_ < 0)
        return;
    std::fflush(stderr);
    DRAVIK_DUP2(saved_, 2);
    DRAVIK_CLOSE(saved_);
}

int failDecoder(const raw::TPyLibraw& decoder)
{
    const QString detail = decoder.LastLibRawErrorText();
    const QString text = decoder.LastResultStr();
    return fail(detail.isEmpty() || text.contains(detail) ? text : QStringLiteral("%1 (%2)").arg(text, detail));
}

std::optional<QString> ArgReader::value(const QString& name, QString& error)
{
    if (atEnd()) {
        error = QStringLiteral("option %1 needs a value").arg(name);
        return std::nullopt;
    }
    return take();
}

std::optional<int> parseInt(const QString& option, const QString& text, int min, int max, QString& error)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max) {
        error = QStringLiteral("option %1 expects an integer from %2 to %3, not '%4'").arg(option).arg(min).arg(max).arg(text);
        return std::nullopt;
    }
    return v;
}

namespace {

enum class Format { Unknown, Png, Ppm };

Format formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return Format::Png;
    if (suffix == QLatin1String("ppm"))
        return Format::Ppm;
    return Format::Unknown;
}

// Row y as red, green, blue bytes into row (3 x width bytes).
void fillRgbRow(const imaging::Bitmap32& bitmap, int y, uint8_t* row)
{
    const uint32_t* src = bitmap.scanLine(y);
    for (int x = 0; x < bitmap.width(); ++x, row += 3) {
        row[0] = imaging::redOf(src[x]);
        row[1] = imaging::greenOf(src[x]);
        row[2] = imaging::blueOf(src[x]);
    }
}

bool encodePpm(const imaging::Bitmap32& bitmap, QIODevice& out)
{
    const QByteArray header = QStringLiteral("P6\n%1 %2\n255\n").arg(bitmap.width()).arg(bitmap.height()).toLatin1();
    if (out.write(header) != header.size())
        return false;
    std::vector<uint8_t> row(size_t(bitmap.width()) * 3);
    for (int y = 0; y < bitmap.height(); ++y) {
        fillRgbRow(bitmap, y, row.data());
        if (out.write(reinterpret_cast<const char*>(row.data()), qint64(row.size())) != qint64(row.size()))
            return false;
    }
    return true;
}

struct PngWriteState {
    QIODevice* out = nullptr;
    std::jmp_buf jump;
    char message[200] = {};
};

extern "C" void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    if (state->out->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "cannot write the file");
}
extern "C" void pngFlush(png_structp) {}
extern "C" void pngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}
extern "C" void pngWarning(png_structp, png_const_charp) {}

// Owns libpng's write structures for every way out of encodePng.
struct PngGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool encodePng(const imaging::Bitmap32& bitmap, QIODevice& out, QString& error)
{
    // Everything used after a longjmp lives before setjmp.
    PngWriteState state;
    state.out = &out;
    PngGuard guard;
    std::vector<uint8_t> row(size_t(bitmap.width()) * 3);

    guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!guard.png || !(guard.info = png_create_info_struct(guard.png))) {
        error = QStringLiteral("cannot start the PNG encoder");
        return false;
    }
    if (setjmp(state.jump)) {
        error = QStringLiteral("PNG encoder: ") + QString::fromLocal8Bit(state.message);
        return false;
    }
    png_set_write_fn(guard.png, &state, pngWrite, pngFlush);
    png_set_IHDR(guard.png, guard.info, png_uint_32(bitmap.width()), png_uint_32(bitmap.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(guard.png, 6);
    png_write_info(guard.png, guard.info);
    for (int y = 0; y < bitmap.height(); ++y) {
        fillRgbRow(bitmap, y, row.data());
        png_write_row(guard.png, row.data());
    }
    png_write_end(guard.png, nullptr);
    return true;
}

} // namespace

bool isSupportedImagePath(const QString& path) { return formatOf(path) != Format::Unknown; }

QString writeRgbImage(const imaging::Bitmap32& bitmap, const QString& path)
{
    if (bitmap.isEmpty())
        return QStringLiteral("nothing to write: the image is empty");
    const Format format = formatOf(path);
    if (format == Format::Unknown)
        return QStringLiteral("cannot tell the output format of '%1' (use .png or .ppm)").arg(path);
    // QSaveFile writes a temporary file beside the target and renames it over the target on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
    QString error;
    const bool encoded = format == Format::Png ? encodePng(bitmap, file, error) : encodePpm(bitmap, file);
    if (!encoded) {
        file.cancelWriting();
        return QStringLiteral("cannot write '%1': %2").arg(path, error.isEmpty() ? file.errorString() : error);
    }
    if (!file.commit())
        return QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
    return {};
}

} // namespace dravik::cli
