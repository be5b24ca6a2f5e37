#include "CliCommon.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include <fcntl.h>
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

#include <QFile>
#include <QFileInfo>

#include "output/ImageCodecs.h"
#include "output/SafeFileWriter.h"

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

void warnIfPartial(const raw::TPyLibraw& decoder, const QString& path)
{
    if (decoder.RawDataState() == raw::TRawDataState::rdsPartial)
        std::fprintf(stderr, "dravik-cli: warning: %s: the file is damaged; part of the picture is missing\n",
                     QFile::encodeName(path).constData());
}

int failDecoder(const raw::TPyLibraw& decoder)
{
    const QString detail = decoder.LastLibRawErrorText();
    const QString text = decoder.LastResultStr();
    return fail(detail.isEmpty() || text.contains(detail) ? text : QStringLiteral("%1 (%2)").arg(text, detail));
}

bool ArgReader::atOption()
{
    if (optionsEnded_ || atEnd())
        return false;
    if (peek() == QLatin1String("--")) {
        ++pos_;
        optionsEnded_ = true;
        return false;
    }
    return peek().startsWith(QLatin1String("--"));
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

// Red, green and blue bytes of row y into out (3 x width bytes).
void packRgbRow(const imaging::Bitmap32& bitmap, int y, uint8_t* out)
{
    const uint32_t* src = bitmap.scanLine(y);
    for (int x = 0; x < bitmap.width(); ++x, out += 3) {
        out[0] = imaging::redOf(src[x]);
        out[1] = imaging::greenOf(src[x]);
        out[2] = imaging::blueOf(src[x]);
    }
}

// The developed bitmap as the writer's 24-bit raster.
output::Image24 toImage24(const imaging::Bitmap32& bitmap)
{
    output::Image24 image;
    image.resize(bitmap.width(), bitmap.height());
    for (int y = 0; y < bitmap.height(); ++y)
        packRgbRow(bitmap, y, image.row(y));
    return image;
}

// Binary PPM straight from the bitmap (one pass, no intermediate raster).
output::Bytes encodePpm(const imaging::Bitmap32& bitmap)
{
    const std::string header = "P6\n" + std::to_string(bitmap.width()) + " " + std::to_string(bitmap.height()) + "\n255\n";
    output::Bytes out(header.size() + bitmap.pixelCount() * 3);
    std::copy(header.begin(), header.end(), out.begin());
    const size_t stride = size_t(bitmap.width()) * 3;
    for (int y = 0; y < bitmap.height(); ++y)
        packRgbRow(bitmap, y, out.data() + header.size() + size_t(y) * stride);
    return out;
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
    try {
        output::writeFileSafely(path, format == Format::Png ? output::encodePng(toImage24(bitmap)) : encodePpm(bitmap),
                                true);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

} // namespace dravik::cli
