// dravik-cli params FILE: what the per-folder memory holds for a photograph, as JSON.
#include <cstdio>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliCommon.h"
#include "state/EditorParamTable.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"

namespace dravik::cli {

namespace {

using namespace dravik::state;

// A float as the shortest decimal that reads back as the same float.
double tidy(float value) { return QString::number(value, 'g', 7).toDouble(); }

// Unset fields (take the camera's own value) are null.
QJsonValue maybeUnset(int32_t value) { return value == kUnsetParam ? QJsonValue() : QJsonValue(value); }

// Builds the Levels object as five arrays. Each array has kLevelsChannelCount entries in the same
// channel order, so index i of every array describes the same channel.
QJsonObject stateJson(const TEditorParamState& s)
{
    QJsonObject levels;
    QJsonArray gamma, lowIn, highIn, lowOut, highOut;
    for (size_t i = 0; i < size_t(imaging::kLevelsChannelCount); ++i) {
        gamma.append(s.Levels.f_gamma[i]);
        lowIn.append(s.Levels.f_low_input[i]);
        highIn.append(s.Levels.f_high_input[i]);
        lowOut.append(s.Levels.f_low_output[i]);
        highOut.append(s.Levels.f_high_output[i]);
    }
    levels.insert("Gamma", gamma);
    levels.insert("LowInput", lowIn);
    levels.insert("HighInput", highIn);
    levels.insert("LowOutput", lowOut);
    levels.insert("HighOutput", highOut);

    QJsonObject o;
    o.insert("HalfSize", s.HalfSize);
    o.insert("FlipRel", s.FlipRel);
    o.insert("WhiteBalance", s.WhiteBalance);
    // The manual white-balance channels go out as an [R, G, B] array. A channel holding
    // kUnsetParam appears as null.
    o.insert("WhiteBalanceManualMul",
             QJsonArray {maybeUnset(s.WhiteBalanceManualMul.R), maybeUnset(s.WhiteBalanceManualMul.G),
                         maybeUnset(s.WhiteBalanceManualMul.B)});
    // Every other parameter of the table under its field's name (the object sorts its keys; the
    // manual channels are the array above).
    for (const EditorParam& p : EditorParams()) {
        // This is a prefix test, so every table entry whose field begins with
        // WhiteBalanceManualMul is skipped. Those entries are already in the array above.
        if (p.Field.starts_with("WhiteBalanceManualMul"))
            continue;
        // FieldOf reads the entry's value out of s. Entries marked MayBeUnset turn kUnsetParam
        // into null, while the others always print the number.
        const int32_t v = FieldOf(p, s);
        // The key is built from the field's data and size, so the name needs no terminating zero.
        o.insert(QLatin1String(p.Field.data(), qsizetype(p.Field.size())),
                 p.MayBeUnset ? maybeUnset(v) : QJsonValue(v));
    }
    o.insert("Levels", levels);
    o.insert("CropRect", QJsonObject {{"Left", tidy(s.CropRect.Left)},
                                      {"Top", tidy(s.CropRect.Top)},
                                      {"Right", tidy(s.CropRect.Right)},
                                      {"Bottom", tidy(s.CropRect.Bottom)}});
    o.insert("CropMode", s.CropMode);
    o.insert("CropPresetIndex", s.CropPresetIndex);
    o.insert("CropPresetPortrait", s.CropPresetPortrait);
    return o;
}

} // namespace

int cmdParams(const QStringList& args)
{
    // Takes no options at all. It needs exactly one argument, and that argument must not start
    // with "--".
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return failUsage(QStringLiteral("usage: dravik-cli params FILE"));
    const QFileInfo photo(args[0]);
    // Only the photograph's folder must exist; the file itself may be missing. Its absolute path
    // is still the key used to look up the memory.
    if (!QFileInfo(photo.absolutePath()).isDir())
        return fail(QStringLiteral("folder not found: '%1'").arg(photo.absolutePath()));

    const TParamsLastUsed memory(SettingsStore::AppDataDir());
    const std::optional<StoredPhotoParams> stored = memory.ReadStoredParams(photo.absoluteFilePath());
    // Nothing stored is not an error. The command prints a plain line, not JSON, and exits with 0.
    if (!stored) {
        std::printf("none stored for %s\n", qPrintable(photo.fileName()));
        return 0;
    }
    QJsonObject o;
    o.insert("file", photo.absoluteFilePath());
    // The "source" entry shows which of the two places the entry was read from: "fallback" when
    // InFallback is set, otherwise "folder".
    o.insert("source", stored->InFallback ? "fallback" : "folder");
    o.insert("presetId", stored->PresetID);
    o.insert("edited", stored->Edited);
    o.insert("saved", stored->Saved);
    // The "state" key is left out entirely when the stored entry carries no state.
    if (stored->HasState)
        o.insert("state", stateJson(stored->State));
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

} // namespace dravik::cli
