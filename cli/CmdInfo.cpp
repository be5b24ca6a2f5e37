// dravik-cli info FILE: the shooting data, sizes and base development parameters as JSON.
#include <cstdio>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliCommon.h"
#include "raw/TPyLibraw.h"

namespace dravik::cli {

namespace {

using namespace dravik::raw;

// A float as the shortest decimal that reads back as the same float (6.2, not 6.19999980926).
double tidy(float value) { return QString::number(value, 'g', 7).toDouble(); }

// Each named enumerator becomes its own name as text. The switch has no default, so any other
// value falls through to its plain number: a value of 7 would print "7".
QString whiteBalanceName(TWhiteBalance wb)
{
    switch (wb) {
    case wbAutomatic:
        return QStringLiteral("wbAutomatic");
    case wbFromCamera:
        return QStringLiteral("wbFromCamera");
    case wbManual:
        return QStringLiteral("wbManual");
    }
    return QString::number(int(wb));
}

// Works the same way as whiteBalanceName: known enumerators give their names, and any other value
// gives its number.
QString fbddName(TNoiseReductionFBDD nr)
{
    switch (nr) {
    case nrNone:
        return QStringLiteral("nrNone");
    case nrLight:
        return QStringLiteral("nrLight");
    case nrFull:
        return QStringLiteral("nrFull");
    }
    return QString::number(int(nr));
}

// Also used for the "orientation" entry in cmdInfo, so that entry shows this name next to the raw
// code from the sizes.
QString flipName(TImageFlip flip)
{
    switch (flip) {
    case ifNone:
        return QStringLiteral("ifNone");
    case ifDeg90:
        return QStringLiteral("ifDeg90");
    case ifDeg180:
        return QStringLiteral("ifDeg180");
    case ifDeg270:
        return QStringLiteral("ifDeg270");
    }
    return QString::number(int(flip));
}

// Puts a per-channel triple into the JSON as an object keyed R, G and B.
QJsonObject channels(const TCChannelCorr& c) { return {{"R", c.R}, {"G", c.G}, {"B", c.B}}; }

QJsonObject size(int w, int h) { return {{"width", w}, {"height", h}}; }

// Only GammaSlope goes through tidy. The other numeric fields go into the JSON as they are.
QJsonObject parametersJson(const TRAWParameters& p)
{
    return {
        {"HalfSize", p.HalfSize},
        {"WhiteBalance", whiteBalanceName(p.WhiteBalance)},
        {"WhiteBalanceManualMul", channels(p.WhiteBalanceManualMul)},
        {"GammaSlope", tidy(p.GammaSlope)},
        {"Gamma", p.Gamma},
        {"ExposureShift", p.ExposureShift},
        {"ExposurePreserveHls", p.ExposurePreserveHls},
        {"NoiseReductionFBDD", fbddName(p.NoiseReductionFBDD)},
        {"NoiseReductionLuminance", p.NoiseReductionLuminance},
        {"NoiseReductionColor", p.NoiseReductionColor},
        {"BlackLevel", p.BlackLevel},
        {"BlackLevelCh", channels(p.BlackLevelCh)},
        {"Flip", flipName(p.Flip)},
    };
}

// The day count (days since 30 December 1899) as ISO 8601 without a zone, the time the camera
// wrote; null for the epoch itself, which is what a file without a date gives. LibRaw turned the
// camera's text into seconds as local time, so local time turns it back.
QJsonValue shotTime(double days)
{
    // 25569 days after 30 December 1899 is 1 January 1970. The difference from it, times 86400,
    // gives Unix seconds: 25570.5 gives 1.5 × 86400 = 129600.
    constexpr double kUnixEpochDay = 25569;
    if (days == kUnixEpochDay)
        return QJsonValue::Null;
    // Rounding to the nearest second absorbs the floating error of a fractional day count, so a
    // time such as 12:00:00 does not come out as 11:59:59.
    const qint64 seconds = qRound64((days - kUnixEpochDay) * 86400.0);
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

} // namespace

int cmdInfo(const QStringList& args)
{
    ArgReader reader(args);
    // Rejects an option in first place and any number of plain arguments other than one.
    if (reader.atOption() || reader.rest().size() != 1)
        return failUsage(QStringLiteral("usage: dravik-cli info FILE"));
    const QString path = reader.rest()[0];

    TPyLibraw decoder;
    bool opened = false, haveOut = false, haveHalf = false;
    int outW = 0, outH = 0, halfW = 0, halfH = 0;
    {
        // The quiet scope covers only the open and the size queries. Stderr is restored before
        // failDecoder or warnIfPartial prints, so their messages stay visible.
        QuietStderr quiet;
        opened = decoder.OpenRAWFile(path, false);
        // Each size is asked for only after a successful open, and the full and half-size queries
        // are separate. A failed query leaves its JSON entry null instead of failing the command.
        haveOut = opened && decoder.DevelopedSize(false, outW, outH);
        haveHalf = opened && decoder.DevelopedSize(true, halfW, halfH);
    }
    // Checked after the quiet block ends, so the failure line reaches the real stderr.
    if (!opened)
        return failDecoder(decoder, path);
    warnIfPartial(decoder, path);
    // These are read only after a successful open. The EXIF data, the base parameters and the raw
    // sizes below all come from the same opened file.
    const TEXIFData& exif = *decoder.EXIFData();
    const TRAWParameters& base = *decoder.BaseRAWParameters();
    TRawSizes sizes;
    decoder.RawSizes(sizes);

    // QJsonObject sorts its keys, so the printed order is alphabetical, not the order written
    // here.
    const QJsonObject info{
        {"file", path},
        {"make", exif.Make},
        {"model", exif.Model},
        {"iso", exif.ISO},
        {"shutter", tidy(exif.ShutterSpeed)},
        {"aperture", tidy(exif.Aperture)},
        {"focalLength", exif.FocalLength},
        {"shotTime", shotTime(exif.DateAndTime)},
        {"shotOrder", exif.ShotOrder},
        {"artist", exif.Artist},
        {"description", exif.Description},
        {"orientation", QJsonObject{{"code", sizes.Flip}, {"flip", flipName(base.Flip)}}},
        {"rawSize", size(sizes.RawWidth, sizes.RawHeight)},
        {"visibleSize", size(sizes.Width, sizes.Height)},
        {"outputSize", haveOut ? QJsonValue(size(outW, outH)) : QJsonValue::Null},
        {"outputSizeHalf", haveHalf ? QJsonValue(size(halfW, halfH)) : QJsonValue::Null},
        {"blackLevel", base.BlackLevel},
        {"baseParameters", parametersJson(base)},
    };
    std::fputs(QJsonDocument(info).toJson(QJsonDocument::Indented).constData(), stdout);
    // Returns 0 even when either developed size is null. Only a failed open gives a non-zero exit.
    return 0;
}

} // namespace dravik::cli
