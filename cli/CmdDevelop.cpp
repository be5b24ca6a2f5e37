// dravik-cli develop: develops a RAW file and applies the colour corrections as the editor does.
#include <algorithm>
#include <cstdio>
#include <string>

#include <QFileInfo>

#include "CliCommon.h"
#include "DevelopState.h"
#include "output/ImageCodecs.h"
#include "output/SafeFileWriter.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"

namespace dravik::cli {

namespace {

using namespace dravik::raw;
using state::EditorValue;

// Parses the develop command's options and builds a whole editor state from one of three sources:
// a preset file, the photograph's remembered settings, or the single options. It then develops the
// RAW file through the shared pipeline. When the output ends in .ppm and no correction changes
// pixels after LibRaw, the decoder's 8-bit picture is written straight into PPM bytes behind a
// header. Otherwise the pipeline fills a bitmap that is encoded by the output's extension.
// stateFromOptions needs the file's base parameters, so it can only run after the RAW file has
// opened.
const char kUsage[] =
    "usage: dravik-cli develop [--half] [--wb auto|camera|R,G,B] [--gamma N] [--exposure N] [--preserve N]\n"
    "         [--fbdd none|light|full] [--nr-luma N] [--nr-color N] [--black N] [--rotate STEPS]\n"
    "         [--brightness N] [--contrast N] [--saturation N] [--hue N] IN OUT.png|OUT.ppm\n"
    "       dravik-cli develop [--half] --preset FILE.dkpf | --own IN OUT.png|OUT.ppm";

struct DevelopOptions {
    bool half = false;
    TWhiteBalance wb = wbAutomatic;
    TCChannelCorr manualMul;
    // These stay empty when not given, so stateFromOptions turns them into the unset marker and
    // the file's own value is kept.
    std::optional<int> gamma, exposure, preserve, nrLuma, nrColor;
    std::optional<TNoiseReductionFBDD> fbdd;
    int black = 0;
    int rotate = 0;
    // Unlike the optionals, these plain values default to 0 and are copied into the state as they
    // are.
    int brightness = 0, contrast = 0, saturation = 0, hue = 0;
    QString in, out;
    QString preset;        // --preset: an editor preset file
    bool own = false;      // --own: the photograph's remembered settings
    bool single = false;   // any of the single development or correction options
};

// Accepts auto or camera, or three comma-separated integers each checked against its channel's
// editor range; "10,0,-5" selects manual balance with multipliers {10, 0, -5}, while two or four
// parts get the generic message.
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
        auto channel = [&](const QString& part, EditorValue v) {
            const state::EditorParam& p = state::EditorParamOf(v);
            return parseInt(QStringLiteral("--wb"), part, p.Min, p.Max, error);
        };
        const auto r = channel(parts[0], EditorValue::WBRed);
        // Each channel is parsed only after the previous one succeeded, so the first failing
        // channel's message stays in error and false is returned without replacing it.
        const auto g = r ? channel(parts[1], EditorValue::WBGreen) : std::nullopt;
        const auto b = g ? channel(parts[2], EditorValue::WBBlue) : std::nullopt;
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

// Reads options until the reader stops at a non-option; --half and --own take no value, every
// other option takes one, and numeric ranges come from the editor parameter table.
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
        auto param = [&](EditorValue v) {
            const state::EditorParam& p = state::EditorParamOf(v);
            return number(p.Min, p.Max);
        };
        // Copies a parsed value into its field and reports success, so a failed parse leaves the
        // default and stops the loop at the check below.
        auto store = [&](std::optional<int> parsed, auto& target) {
            if (parsed)
                target = *parsed;
            return parsed.has_value();
        };
        bool ok = false;
        // Every value-taking option except --preset marks single, while --half and --own returned
        // earlier, so --half alone stays allowed next to --preset or --own.
        o.single = o.single || name != QLatin1String("--preset");
        if (name == QLatin1String("--preset")) {
            o.preset = *value;
            ok = true;
        } else if (name == QLatin1String("--wb"))
            ok = parseWhiteBalance(*value, o, error);
        else if (name == QLatin1String("--gamma"))
            ok = store(param(EditorValue::Gamma), o.gamma);
        else if (name == QLatin1String("--exposure"))
            ok = store(param(EditorValue::ExposureShift), o.exposure);
        else if (name == QLatin1String("--preserve"))
            ok = store(param(EditorValue::ExposurePreserveHls), o.preserve);
        else if (name == QLatin1String("--nr-luma"))
            ok = store(param(EditorValue::NoiseReductionLuminance), o.nrLuma);
        else if (name == QLatin1String("--nr-color"))
            ok = store(param(EditorValue::NoiseReductionColor), o.nrColor);
        else if (name == QLatin1String("--black"))
            ok = store(param(EditorValue::BlackLevel), o.black);
        else if (name == QLatin1String("--rotate"))
            ok = store(number(-1000, 1000), o.rotate);
        else if (name == QLatin1String("--brightness"))
            ok = store(param(EditorValue::Brightness), o.brightness);
        else if (name == QLatin1String("--contrast"))
            ok = store(param(EditorValue::Contrast), o.contrast);
        else if (name == QLatin1String("--saturation"))
            ok = store(param(EditorValue::Saturation), o.saturation);
        else if (name == QLatin1String("--hue"))
            ok = store(param(EditorValue::Hue), o.hue);
        else if (name == QLatin1String("--fbdd")) {
            // The three words map to the decoder's FBDD levels; any other word fills error.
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
            // Unknown options carry the usage text so the user sees the accepted set.
            error = QStringLiteral("unknown option %1\n%2").arg(name, QLatin1String(kUsage));
        }
        if (!ok)
            return false;
    }
    // Rejects --preset or --own combined with any single option, and the two together; "--preset
    // a.dkpf --half" passes, "--own --gamma 2" fails.
    if ((o.own || !o.preset.isEmpty()) && (o.single || (o.own && !o.preset.isEmpty()))) {
        error = QStringLiteral("--preset and --own take every setting from the stored state; "
                               "use one of them, with --half at most");
        return false;
    }
    const QStringList rest = reader.rest();
    // Exactly the input and output paths must remain after the options.
    if (rest.size() != 2) {
        error = QLatin1String(kUsage);
        return false;
    }
    o.in = rest[0];
    o.out = rest[1];
    // The output format is settled here, before any decoding work starts.
    if (!isSupportedImagePath(o.out)) {
        error = QStringLiteral("cannot tell the output format of '%1' (use .png or .ppm)").arg(o.out);
        return false;
    }
    return true;
}

// The single options as an editor state, the way the editor's controls would hold them: options
// not given keep the values read from the file (the unset marker); manual channel values count
// only with manual white balance; no levels and no crop.
state::TEditorParamState stateFromOptions(const DevelopOptions& o, const TRAWParameters& base)
{
    // Given values become int32_t; absent ones become kUnsetParam so the file's value is used.
    auto orUnset = [](const std::optional<int>& v) { return v ? int32_t(*v) : state::kUnsetParam; };
    state::TEditorParamState st;
    st.HalfSize = o.half;
    // C++ keeps the sign of the remainder, so --rotate 6 gives 2 and --rotate -5 gives -1.
    st.FlipRel = o.rotate % 4;
    st.WhiteBalance = o.wb;
    st.WhiteBalanceManualMul = o.wb == wbManual ? o.manualMul : TCChannelCorr {};
    st.Gamma = orUnset(o.gamma);
    st.ExposureShift = orUnset(o.exposure);
    st.ExposurePreserveHls = orUnset(o.preserve);
    // FBDD has no unset marker here, so without --fbdd the file's base setting is copied.
    st.NoiseReductionFBDD = o.fbdd ? *o.fbdd : base.NoiseReductionFBDD;
    st.NoiseReductionLuminance = orUnset(o.nrLuma);
    st.NoiseReductionColor = orUnset(o.nrColor);
    st.BlackLevel = o.black;
    st.Brightness = o.brightness;
    st.Contrast = o.contrast;
    st.Saturation = o.saturation;
    st.Hue = o.hue;
    st.Levels = {};
    return st;
}

// Develops with the decoder's parameters into a binary PPM file's bytes: the header, then LibRaw's
// 8-bit picture written in place after it.
bool developToPpm(TPyLibraw& decoder, bool half, output::Bytes& ppm)
{
    // A 6000 by 4000 picture gives "P6\n6000 4000\n255\n", 17 bytes.
    auto header = [](int w, int h) { return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n"; };
    int w = 0, h = 0;
    // The size is predicted first so the header's length is known before the pixels arrive.
    decoder.DevelopedSize(half, w, h);
    std::string top = header(w, h);
    int width = 0, height = 0;
    // The header length is passed as the offset at which the RGB data begins in ppm.
    if (!decoder.DevelopToRGB(ppm, top.size(), width, height))
        return false;
    if (width != w || height != h) { // the size worked out beforehand was off: make room again
        const std::string right = header(width, height);
        // The digit count can differ, 999 against 1000 for instance, so the old room is removed
        // and room of the new header's length is inserted.
        ppm.erase(ppm.begin(), ppm.begin() + std::ptrdiff_t(top.size()));
        ppm.insert(ppm.begin(), right.size(), 0);
        top = right;
    }
    // Fills the reserved front bytes with the header, completing the PPM.
    std::copy(top.begin(), top.end(), ppm.begin());
    return true;
}

} // namespace

// Returns 0 on success; option errors go through failUsage, and decoding or writing errors go
// through failDecoder or fail.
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
        // A missing remembered state is only a warning: st stays empty, and because own is set
        // stateFromOptions is skipped, so the pipeline gets no state at all.
        st = rememberedState(o.in);
        if (!st)
            std::fprintf(stderr, "dravik-cli: no remembered settings for '%s'; developing with the camera's own\n",
                         qPrintable(o.in));
    }

    // Everything else is the one pipeline's: the state into the decoder, development, then
    // brightness and contrast, hue and saturation, levels and crop as the editor builds its view.
    TPyLibraw decoder;
    imaging::Bitmap32 view;
    output::Bytes ppm;
    bool ok = false;
    {
        // The decoder work runs while this object lives; the user-facing warnings below are
        // printed after the scope closes.
        QuietStderr quiet;
        // Half size must be set before the file is opened.
        decoder.RAWParameters()->HalfSize = o.half;
        ok = decoder.OpenRAWFile(o.in, false);
        if (ok) {
            // The single options become a state only when neither --preset nor --own supplied one.
            if (!st && !o.own)
                st = stateFromOptions(o, *decoder.BaseRAWParameters());
            const state::TEditorParamState* s = st ? &*st : nullptr;
            // The direct path needs a .ppm output in any letter case, plus either no state or
            // corrections that leave pixels unchanged.
            if (o.out.endsWith(QLatin1String(".ppm"), Qt::CaseInsensitive)
                && (!s || pipeline::CorrectionsAreIdentity(*s, true))) {
                // Nothing touches the pixels after LibRaw: its picture goes straight into the
                // file's bytes, without a bitmap in between.
                pipeline::PrepareDecoder(s, decoder, o.half, {});
                decoder.SetDevelopOnce(true);
                ok = developToPpm(decoder, o.half, ppm);
            } else {
                // Every other case develops into the bitmap, applying the state's corrections as
                // the editor does.
                ok = pipeline::DevelopState(decoder, s, o.half, {}, view);
            }
        }
    }
    if (!ok)
        return failDecoder(decoder, o.in);
    // Only the direct path fills ppm, so non-empty bytes mean the bitmap was never built.
    if (!ppm.empty()) {
        warnIfPartial(decoder, o.in);
        try {
            // Write errors arrive as exceptions and are reported through fail with their message.
            output::writeFileSafely(o.out, ppm, true);
        } catch (const std::exception& e) {
            return fail(QString::fromLocal8Bit(e.what()));
        }
        return 0;
    }
    warnIfPartial(decoder, o.in);
    if (view.isEmpty())
        return fail(QStringLiteral("LibRaw developed an empty image from '%1'").arg(o.in));
    // An empty string from writeRgbImage means the file was written.
    const QString writeError = writeRgbImage(view, o.out);
    if (!writeError.isEmpty())
        return fail(writeError);
    return 0;
}

} // namespace dravik::cli
