// dravik-cli thumb [--box WxH] IN OUT.png: the embedded thumbnail, upright.
#include "CliCommon.h"
#include "imaging/ImageAdjustments.h"
#include "raw/TPyLibraw.h"

namespace dravik::cli {

namespace {

const char kUsage[] = "usage: dravik-cli thumb [--box WxH] IN OUT.png|OUT.ppm";

bool parseBox(const QString& text, int& w, int& h, QString& error)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() == 2) {
        const auto pw = parseInt(QStringLiteral("--box"), parts[0], 1, 65535, error);
        const auto ph = pw ? parseInt(QStringLiteral("--box"), parts[1], 1, 65535, error) : std::nullopt;
        if (ph) {
            w = *pw;
            h = *ph;
            return true;
        }
    }
    error = QStringLiteral("option --box expects WxH with both from 1 to 65535, not '%1'").arg(text);
    return false;
}

} // namespace

int cmdThumb(const QStringList& args)
{
    ArgReader reader(args);
    int boxW = 0, boxH = 0;
    QString error;
    while (reader.atOption()) {
        const QString name = reader.take();
        if (name != QLatin1String("--box"))
            return failUsage(QStringLiteral("unknown option %1\n%2").arg(name, QLatin1String(kUsage)));
        const std::optional<QString> value = reader.value(name, error);
        if (!value || !parseBox(*value, boxW, boxH, error))
            return failUsage(error);
    }
    const QStringList rest = reader.rest();
    if (rest.size() != 2)
        return failUsage(QLatin1String(kUsage));
    if (!isSupportedImagePath(rest[1]))
        return failUsage(QStringLiteral("cannot tell the output format of '%1' (use .png or .ppm)").arg(rest[1]));

    raw::TPyLibraw decoder;
    imaging::Bitmap32 thumbnail;
    bool loaded = false;
    {
        QuietStderr quiet;
        loaded = decoder.LoadThumbnailToIEBitmap(&thumbnail, rest[0], boxW, boxH);
    }
    if (!loaded)
        return failDecoder(decoder, rest[0]);
    warnIfPartial(decoder, rest[0]);
    // A JPEG thumbnail comes at the reduced decoding scale that still covers the box; the command
    // line promises a picture inside the box, so finish the fit (never enlarging).
    if (boxW > 0 && boxH > 0 && (thumbnail.width() > boxW || thumbnail.height() > boxH))
        imaging::ResizeBitmap32(&thumbnail, boxW, boxH, true);
    const QString writeError = writeRgbImage(thumbnail, rest[1]);
    return writeError.isEmpty() ? 0 : fail(writeError);
}

} // namespace dravik::cli
