// dravik-cli thumb [--box WxH] IN OUT.png: the embedded thumbnail, upright, or a reduced
// development of a file without one. Desktop file managers run it as their RAW thumbnailer.
#include <QFileInfo>

#include "CliCommon.h"
#include "browse/ThumbnailMaker.h"
#include "raw/TPyLibraw.h"

namespace dravik::cli {

namespace {

const char kUsage[] = "usage: dravik-cli thumb [--box WxH] IN OUT.png|OUT.ppm";

// Names that promise a picture type this command does not write; any other name without ".png"
// or ".ppm" (a file manager's temporary file) gets PNG.
bool namesOtherImageType(const QString& path)
{
    static const QStringList kOther = {QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp"),
                                       QStringLiteral("webp")};
    return kOther.contains(QFileInfo(path).suffix().toLower());
}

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
    if (!isSupportedImagePath(rest[1]) && namesOtherImageType(rest[1]))
        return failUsage(QStringLiteral("cannot tell the output format of '%1' (use .png or .ppm)").arg(rest[1]));

    raw::TPyLibraw decoder;
    imaging::Bitmap32 thumbnail;
    bool loaded = false;
    {
        QuietStderr quiet;
        // Fitted into the box, never enlarged.
        loaded = browse::EmbeddedOrDeveloped(decoder, rest[0], boxW, boxH, thumbnail);
    }
    if (!loaded)
        return failDecoder(decoder, rest[0]);
    warnIfPartial(decoder, rest[0]);
    const QString writeError = writeRgbImage(thumbnail, rest[1], true);
    return writeError.isEmpty() ? 0 : fail(writeError);
}

} // namespace dravik::cli
