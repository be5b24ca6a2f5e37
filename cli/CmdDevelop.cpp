// dravik-cli develop: develops a RAW file and applies the colour corrections as the editor does.
#include <cstdio>

#include <QFileInfo>

#include "CliCommon.h"
#include "DevelopState.h"
#include "imaging/ImageAdjustments.h"
#include "raw/TPyLibraw.h"

namespace dravik::cli {

namespace {

using namespace dravik::raw;

const char kUsage[] =
    "usage: dravik-cli develop [--half] [--wb auto|camera|R,G,B] [--gamma N] [--exposure N] [--preserve N]\n"
    "         [--fbdd none|light|full] [--nr-luma N] [--nr-color N] [--black N] [--rotate STEPS]\n"
    "         [--brightness N] [--contrast N] [--saturation N] [--hue N] IN OUT.png|OUT.ppm\n"
    "       dravik-cli develop [--half] --preset FILE.dkpf | --own IN OUT.png|OUT.ppm";

struct DevelopOptions {
    bool half = false;
    TWhiteBalance wb = wbAutomatic;
    TCChannelCorr manualMul;
    std::optional<int> gamma, exposure, preserve, nrLuma, nrColor;
    std::optional<TNoiseReductionFBDD> fbdd;
    int black = 0;
    int rotate = 0;
    int brightness = 0, contrast = 0, saturation = 0, hue = 0;
    QString in, out;
    QString preset;        // --preset: an editor preset file
    bool own = false;      // --own: the photograph's remembered settings
    bool single = false;   // any of the single development or correction options
};

bool parseWhiteBalance(const QString& text, DevelopOptions& o, QString& error)
{
    if (text == QLatin1String("auto")) {
        o.wb = wbAutomatic;
        return true;
    }
    if (text == QLatin1String("camera")) {
        o.wb = wbFromCamera;
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() == 3) {
        const auto r = parseInt(QStringLiteral("--wb"), parts[0], -100, 100, error);
        const auto g = r ? parseInt(QStringLiteral("--wb"), parts[1], -100, 100, error) : std::nullopt;
        const auto b = g ? parseInt(QStringLiteral("--wb"), parts[2], -100, 100, error) : std::nullopt;
        if (b) {
            o.wb = wbManual;
            o.manualMul = {*r, *g, *b};
            return true;
        }
        return false;
    }
    error = QStringLiteral("option --wb expects auto, camera or R,G,B (each -100..100), not '%1'").arg(text);
    return false;
}

bool parseOptions(const QStringList& args, DevelopOptions& o, QString& error)
{
    ArgReader reader(args);
    while (reader.atOption()) {
        const QString name = reader.take();
        if (name == QLatin1String("--half")) {
            o.half = true;
            continue;
        }
        if (name == QLatin1String("--own")) {
            o.own = true;
            continue;
        }
        const std::optional<QString> value = reader.value(name, error);
        if (!value)
            return false;
        auto number = [&](int min, int max) { return parseInt(name, *value, min, max, error); };
        auto store = [&](std::optional<int> parsed, auto& target) {
            if (parsed)
                target = *parsed;
            return parsed.has_value();
        };
        bool ok = false;
        o.single = o.single || name != QLatin1String("--preset");
        if (name == QLatin1String("--preset")) {
            o.preset = *value;
            ok = true;
        } else if (name == QLatin1String("--wb"))
            ok = parseWhiteBalance(*value, o, error);
        else if (name == QLatin1String("--gamma"))
            ok = store(number(0, 100), o.gamma);
        else if (name == QLatin1String("--exposure"))
            ok = store(number(-100, 100), o.exposure);
        else if (name == QLatin1String("--preserve"))
            ok = store(number(0, 100), o.preserve);
        else if (name == QLatin1String("--nr-luma"))
            ok = store(number(0, 100), o.nrLuma);
        else if (name == QLatin1String("--nr-color"))
            ok = store(number(0, 100), o.nrColor);
        else if (name == QLatin1String("--black"))
            ok = store(number(-100, 100), o.black);
        else if (name == QLatin1String("--rotate"))
            ok = store(number(-1000, 1000), o.rotate);
        else if (name == QLatin1String("--brightness"))
            ok = store(number(-100, 100), o.brightness);
        else if (name == QLatin1String("--contrast"))
            ok = store(number(-100, 100), o.contrast);
        else if (name == QLatin1String("--saturation"))
            ok = store(number(-100, 100), o.saturation);
        else if (name == QLatin1String("--hue"))
            ok = store(number(-180, 180), o.hue);
        else if (name == QLatin1String("--fbdd")) {
            if (*value == QLatin1String("none"))
                o.fbdd = nrNone;
            else if (*value == QLatin1String("light"))
                o.fbdd = nrLight;
            else if (*value == QLatin1String("full"))
                o.fbdd = nrFull;
            else
                error = QStringLiteral("option --fbdd expects none, light or full, not '%1'").arg(*value);
            ok = o.fbdd.has_value();
        } else {
            error = QStringLiteral("unknown option %1\n%2").arg(name, QLatin1String(kUsage));
        }
        if (!ok)
            return false;
    }
    if ((o.own || !o.preset.isEmpty()) && (o.single || (o.own && !o.preset.isEmpty()))) {
        error = QStringLiteral("--preset and --own take every setting from the stored state; "
                               "use one of them, with --half at most");
        return false;
    }
    const QStringList rest = reader.rest();
    if (rest.size() != 2) {
        error = QLatin1String(kUsage);
        return false;
    }
    o.in = rest[0];
    o.out = rest[1];
    if (!isSupportedImagePath(o.out)) {
        error = QStringLiteral("cannot tell the output format of '%1' (use .png or .ppm)").arg(o.out);
        return false;
    }
    return true;
}

// The editor's transfer of its controls into the decoder's parameters: options not given keep
// the values read from the file; manual channel values count only with manual white balance.
void applyOptions(const DevelopOptions& o, TPyLibraw& decoder)
{
    TRAWParameters& p = *decoder.RAWParameters();
    p.HalfSize = o.half;
    p.WhiteBalance = o.wb;
    p.WhiteBalanceManualMul = o.wb == wbManual ? o.manualMul : TCChannelCorr{};
    if (o.gamma)
        p.Gamma = *o.gamma;
    if (o.exposure)
        p.ExposureShift = *o.exposure;
    if (o.preserve)
        p.ExposurePreserveHls = uint8_t(*o.preserve);
    if (o.fbdd)
        p.NoiseReductionFBDD = *o.fbdd;
    if (o.nrLuma)
        p.NoiseReductionLuminance = uint8_t(*o.nrLuma);
    if (o.nrColor)
        p.NoiseReductionColor = uint8_t(*o.nrColor);
    p.BlackLevel = o.black;
    decoder.Rotate(o.rotate);
}

} // namespace

int cmdDevelop(const QStringList& args)
{
    DevelopOptions o;
    QString error;
    if (!parseOptions(args, o, error))
        return failUsage(error);

    // A whole editor state: a preset, or what the editor would restore for the photograph.
    std::optional<state::TEditorParamState> st;
    if (!o.preset.isEmpty()) {
        st = loadPresetState(o.preset, error);
        if (!st)
            return fail(error);
    } else if (o.own) {
        st = rememberedState(o.in);
        if (!st)
            std::fprintf(stderr, "dravik-cli: no remembered settings for '%s'; developing with the camera's own\n",
                         qPrintable(o.in));
    }

    TPyLibraw decoder;
    imaging::Bitmap32 developed;
    bool ok = false;
    {
        QuietStderr quiet;
        decoder.RAWParameters()->HalfSize = o.half;
        ok = decoder.OpenRAWFile(o.in, false);
        if (ok) {
            if (st)
                applyStateToDecoder(*st, decoder, o.half);
            else if (!o.own)
                applyOptions(o, decoder);
            ok = decoder.UpdateProcessedImage(&developed, 0, 0);
        }
    }
    if (!ok)
        return failDecoder(decoder);
    warnIfPartial(decoder, o.in);
    if (developed.isEmpty())
        return fail(QStringLiteral("LibRaw developed an empty image from '%1'").arg(o.in));

    // The editor's corrections: brightness and contrast into the view bitmap (opaque), then hue
    // and saturation in place; contrast and saturation on the editor's slider scales.
    // All-zero corrections give an exact copy, so the copy is skipped.
    imaging::Bitmap32 view;
    if (st) {
        applyStateCorrections(*st, developed, view);
        const QString stateWriteError = writeRgbImage(view, o.out);
        return stateWriteError.isEmpty() ? 0 : fail(stateWriteError);
    }
    const int contrast = int(MapRange(o.contrast, -100, 100, -150, 150));
    const int saturation = int(MapRange(o.saturation, -100, 100, -255, 255));
    if (o.brightness != 0 || contrast != 0)
        imaging::AdjustBrightnessContrast(&developed, &view, o.brightness, contrast, true);
    else
        view = std::move(developed);
    imaging::AdjustHueSaturationInPlace(&view, o.hue, saturation, 0);

    const QString writeError = writeRgbImage(view, o.out);
    if (!writeError.isEmpty())
        return fail(writeError);
    return 0;
}

} // namespace dravik::cli
