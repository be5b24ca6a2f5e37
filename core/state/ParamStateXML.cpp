/*
 * Moves editor and save parameter states to and from the child elements of one project-file
 * element. Each reader sets every field of its state, using a default for each field whose element
 * is missing. Each writer writes the same names in the same order. The editor parameters listed by
 * EditorParams() go through one loop via FieldOf, so a new table entry is read and written with no
 * change here. A reader and its writer must keep the same element names, or stored files no longer
 * read back what was written.
 */
#include "state/ParamStateXML.h"

#include <QString>

#include "state/EditorParamTable.h"
#include "state/TProjectFile.h"

namespace dravik::state {

namespace {

// Builds a per-channel element name: kind "Gamma" and channel 2 give "Levels_Gamma_2".
QString levelsName(const char* kind, int channel)
{
    return QStringLiteral("Levels_%1_%2").arg(QLatin1String(kind)).arg(channel);
}

// The five levels elements of one channel; the output names are spelt "Otput" in stored files.
constexpr const char* kLevelsGamma = "Gamma";
constexpr const char* kLevelsLowInput = "LowInput";
constexpr const char* kLevelsHighInput = "HighInput";
constexpr const char* kLevelsLowOutput = "LowOtput";
constexpr const char* kLevelsHighOutput = "HighOtput";

// Reads an integer and narrows it to 32 bits, as stored values always were.
int32_t readInt(const TProjectFile& f, TElementDocXML* e, const char* name, int32_t def)
{
    return static_cast<int32_t>(f.ReadInteger(e, QLatin1String(name), def));
}

// Overload for names built at run time, such as the levels names and the table names.
int32_t readInt(const TProjectFile& f, TElementDocXML* e, const QString& name, int32_t def)
{
    return static_cast<int32_t>(f.ReadInteger(e, name, def));
}

bool readBool(const TProjectFile& f, TElementDocXML* e, const char* name, bool def)
{
    return f.ReadBoolean(e, QLatin1String(name), def);
}

// Reals default to 0.0 and are narrowed to float for the crop rectangle edges.
float readFloat(const TProjectFile& f, TElementDocXML* e, const char* name)
{
    return static_cast<float>(f.ReadDouble(e, QLatin1String(name), 0.0));
}

// The table names are Latin-1 characters taken with an explicit size, so they need no terminating
// zero.
QString xmlName(const EditorParam& p)
{
    return QString::fromLatin1(p.XmlName.data(), qsizetype(p.XmlName.size()));
}

} // namespace

bool ReadEditorState(TEditorParamState& S, const TProjectFile& F, TElementDocXML* E)
{
    // A null element reads nothing, and S keeps its previous values.
    if (!E)
        return false;
    // A read that throws leaves S partly filled: the fields read before the failing element
    // already hold their new values.
    try {
        S.HalfSize = readBool(F, E, "HalfSize", true);
        S.FlipRel = readInt(F, E, "FlipRel", 0);
        S.WhiteBalance = readInt(F, E, "WhiteBalance", 0);
        // Table entries marked MayBeUnset default to kUnsetParam, so a missing element means the
        // decoder's value is used; the others default to 0.
        for (const EditorParam& p : EditorParams())
            FieldOf(p, S) = readInt(F, E, xmlName(p), p.MayBeUnset ? kUnsetParam : 0);
        S.CropRect.Left = readFloat(F, E, "CropL");
        S.CropRect.Top = readFloat(F, E, "CropT");
        S.CropRect.Right = readFloat(F, E, "CropR");
        S.CropRect.Bottom = readFloat(F, E, "CropB");
        S.CropMode = readInt(F, E, "CropMode", 0);
        S.CropPresetIndex = readInt(F, E, "CropPresetIndex", 0);
        S.CropPresetPortrait = readBool(F, E, "CropPresetPortrait", false);
        // Five elements per channel: channel 0 reads Levels_Gamma_0 through Levels_HighOtput_0.
        // The input and output ranges default to the full 0 to 255 span, and gamma defaults to
        // 1.0.
        for (int i = 0; i < imaging::kLevelsChannelCount; ++i) {
            const size_t c = size_t(i);
            // Gamma is read as a double, without the float narrowing used for the crop edges.
            S.Levels.f_gamma[c] = F.ReadDouble(E, levelsName(kLevelsGamma, i), 1.0);
            S.Levels.f_low_input[c] = readInt(F, E, levelsName(kLevelsLowInput, i), 0);
            S.Levels.f_high_input[c] = readInt(F, E, levelsName(kLevelsHighInput, i), 255);
            S.Levels.f_low_output[c] = readInt(F, E, levelsName(kLevelsLowOutput, i), 0);
            S.Levels.f_high_output[c] = readInt(F, E, levelsName(kLevelsHighOutput, i), 255);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteEditorState(const TEditorParamState& S, TProjectFile* F, TElementDocXML* E)
{
    // A null file or element returns false before anything is written.
    if (!F || !E)
        return false;
    try {
        // Short writers for the fixed names; the table and levels names are QStrings and call F
        // directly.
        auto i = [&](const char* name, int32_t v) { F->WriteInteger(E, QLatin1String(name), v); };
        auto r = [&](const char* name, double v) { F->WriteDouble(E, QLatin1String(name), v); };
        auto b = [&](const char* name, bool v) { F->WriteBoolean(E, QLatin1String(name), v); };
        b("HalfSize", S.HalfSize);
        i("FlipRel", S.FlipRel);
        i("WhiteBalance", S.WhiteBalance);
        // Same table and same order as ReadEditorState, so each editor element read back holds
        // what was written here.
        for (const EditorParam& p : EditorParams())
            F->WriteInteger(E, xmlName(p), FieldOf(p, S));
        r("CropL", S.CropRect.Left);
        r("CropT", S.CropRect.Top);
        r("CropR", S.CropRect.Right);
        r("CropB", S.CropRect.Bottom);
        i("CropMode", S.CropMode);
        i("CropPresetIndex", S.CropPresetIndex);
        b("CropPresetPortrait", S.CropPresetPortrait);
        for (int ch = 0; ch < imaging::kLevelsChannelCount; ++ch) {
            const size_t c = size_t(ch);
            F->WriteDouble(E, levelsName(kLevelsGamma, ch), S.Levels.f_gamma[c]);
            F->WriteInteger(E, levelsName(kLevelsLowInput, ch), S.Levels.f_low_input[c]);
            F->WriteInteger(E, levelsName(kLevelsHighInput, ch), S.Levels.f_high_input[c]);
            F->WriteInteger(E, levelsName(kLevelsLowOutput, ch), S.Levels.f_low_output[c]);
            F->WriteInteger(E, levelsName(kLevelsHighOutput, ch), S.Levels.f_high_output[c]);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadSaveState(TSaveParamState& S, const TProjectFile& F, TElementDocXML* E)
{
    // A null element reads nothing and returns false, as ReadEditorState does.
    if (!E)
        return false;
    try {
        // An ordinal outside its enumeration is unreadable and takes the default, so a foreign
        // file cannot hand the writer a format it does not know.
        const int32_t format = readInt(F, E, "Format", ifJPEG);
        // A stored 7 gives ifJPEG, and a stored 2 gives ifBMP.
        S.ImgFormat = (format >= ifJPEG && format <= ifTIFF) ? TImgFormat(format) : ifJPEG;
        // A missing size element leaves the pixel size at the unset marker instead of 0.
        S.SizePixels.X = readInt(F, E, "Size_W", kUnsetParam);
        S.SizePixels.Y = readInt(F, E, "Size_H", kUnsetParam);
        S.SizePercent = readInt(F, E, "Size_Percent", 100);
        S.SizeSetPixels = readBool(F, E, "Size_SetPixels", false);
        S.PortraitOrientation = readBool(F, E, "Portrait_Orientation", false);
        const int32_t interp = readInt(F, E, "Interpolation", iaBicubic);
        // Any value other than 0 or 1 falls back to bicubic, which is also the default for a
        // missing element.
        S.InterpAlg = (interp == iaLinear || interp == iaBicubic) ? TInterpAlg(interp) : iaBicubic;
        S.JpegParamsManual = readBool(F, E, "JPEG_Manual", true);
        S.JpegMnlQuality = readInt(F, E, "JPEG_Manual_Quality", 100);
        S.JpegLimitSize = readInt(F, E, "JPEG_Limit_Size", 2048);
        S.JpegSmooth = readInt(F, E, "JPEG_Smooth", 0);
        return true;
    } catch (...) {
        return false;
    }
}

// Unlike the other three functions, this one returns nothing, so the caller never learns of a null
// argument or a failed write.
void WriteSaveState(const TSaveParamState& S, TProjectFile* F, TElementDocXML* E)
{
    if (!F || !E)
        return;
    try {
        auto i = [&](const char* name, int32_t v) { F->WriteInteger(E, QLatin1String(name), v); };
        auto b = [&](const char* name, bool v) { F->WriteBoolean(E, QLatin1String(name), v); };
        // Enumerations are written as their ordinals (ifPNG as 1), the form that ReadSaveState
        // range-checks when reading them back.
        i("Format", S.ImgFormat);
        i("Size_W", S.SizePixels.X);
        i("Size_H", S.SizePixels.Y);
        i("Size_Percent", S.SizePercent);
        b("Size_SetPixels", S.SizeSetPixels);
        b("Portrait_Orientation", S.PortraitOrientation);
        i("Interpolation", S.InterpAlg);
        b("JPEG_Manual", S.JpegParamsManual);
        i("JPEG_Manual_Quality", S.JpegMnlQuality);
        i("JPEG_Limit_Size", S.JpegLimitSize);
        i("JPEG_Smooth", S.JpegSmooth);
    } catch (...) {
        // Write errors are swallowed: the in-memory document keeps what was written so far.
    }
}

} // namespace dravik::state
