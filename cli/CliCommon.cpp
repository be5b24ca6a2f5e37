/*
 * Helpers shared by the command-line tool's commands. The error functions print one prefixed line
 * on stderr and hand back an exit code for the caller to return. ArgReader walks a QStringList
 * with a cursor and a flag that is set once a bare "--" has been read. The integer parsers check
 * both the number and its range. writeRgbImage picks PNG or PPM from the extension, encodes the
 * whole image in memory, and passes the bytes to writeFileSafely, turning any thrown exception
 * into the returned error text.
 */
#include "CliCommon.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include <QFile>
#include <QFileInfo>

#include "output/Image24.h"
#include "output/ImageCodecs.h"
#include "output/SafeFileWriter.h"
#include "raw/DecoderFailure.h"

namespace dravik::cli {

int fail(const QString& message)
{
    std::fprintf(stderr, "dravik-cli: %s\n", qUtf8Printable(message));
    return 1;
}

int failUsage(const QString& message)
{
    // Reuses fail's printing but discards its 1 and returns the usage code instead.
    fail(message);
    return 2;
}

void warnIfPartial(const raw::TPyLibraw& decoder, const QString& path)
{
    if (decoder.RawDataState() == raw::TRawDataState::rdsPartial)
        std::fprintf(stderr, "dravik-cli: warning: %s: the file is damaged; part of the picture is missing\n",
                     QFile::encodeName(path).constData());
}

int failDecoder(const raw::TPyLibraw& decoder, const QString& path)
{
    const QString text = raw::DecoderFailureText(decoder);
    // When the decoder's text already contains the path, it is used as it is, so the path is not
    // named twice.
    return fail(text.contains(path) ? text : path + QStringLiteral(": ") + text);
}

bool ArgReader::atOption()
{
    if (optionsEnded_ || atEnd())
        return false;
    // The "--" is consumed here and optionsEnded_ is set, so every later call returns false and a
    // later "--x" is read as a positional.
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
    // take() moves the cursor past the value; when the arguments are exhausted the cursor stays
    // where it is.
    return take();
}

std::optional<int> parseIntInRange(const QString& text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // toInt fails for empty text, non-decimal text and numbers beyond int, and all of these give
    // nothing; for example "101" with max 100 also gives nothing.
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<int> parseInt(const QString& option, const QString& text, int min, int max, QString& error)
{
    const std::optional<int> v = parseIntInRange(text, min, max);
    if (!v)
        error = QStringLiteral("option %1 expects an integer from %2 to %3, not '%4'").arg(option).arg(min).arg(max).arg(text);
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

// Binary PPM straight from the bitmap (one pass, no intermediate raster).
output::Bytes encodePpm(const imaging::Bitmap32& bitmap)
{
    // The header is "P6\nW H\n255\n", followed by width*3 bytes per row with no padding; a 2x1
    // bitmap gives 11 header bytes plus 6 pixel bytes.
    const std::string header = "P6\n" + std::to_string(bitmap.width()) + " " + std::to_string(bitmap.height()) + "\n255\n";
    output::Bytes out(header.size() + bitmap.pixelCount() * 3);
    std::copy(header.begin(), header.end(), out.begin());
    const size_t stride = size_t(bitmap.width()) * 3;
    for (int y = 0; y < bitmap.height(); ++y)
        output::PackRgbRow(bitmap.scanLine(y), bitmap.width(), out.data() + header.size() + size_t(y) * stride);
    return out;
}

} // namespace

bool isSupportedImagePath(const QString& path) { return formatOf(path) != Format::Unknown; }

QString writeRgbImage(const imaging::Bitmap32& bitmap, const QString& path, bool pngWhenUnknown)
{
    if (bitmap.isEmpty())
        return QStringLiteral("nothing to write: the image is empty");
    Format format = formatOf(path);
    // pngWhenUnknown only changes the Unknown case; a ".ppm" name still gets PPM.
    if (format == Format::Unknown && pngWhenUnknown)
        format = Format::Png;
    if (format == Format::Unknown)
        return QStringLiteral("cannot tell the output format of '%1' (use .png or .ppm)").arg(path);
    try {
        // PPM is packed straight from the bitmap, while PNG first goes through an Image24
        // conversion.
        output::writeFileSafely(path, format == Format::Png ? output::encodePng(output::Image24FromBitmap32(bitmap)) : encodePpm(bitmap),
                                true);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    // An empty string tells the caller the file was written.
    return {};
}

} // namespace dravik::cli
