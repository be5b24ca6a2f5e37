#include "DevelopState.h"

#include <QFileInfo>

#include "imaging/ImageAdjustments.h"
#include "imaging/LevelsApply.h"
#include "state/EditorStateForms.h"
#include "state/ParamStateXML.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresetEntry.h"
#include "state/TProjectFile.h"

namespace dravik::cli {

using namespace dravik::state;

std::optional<TEditorParamState> loadPresetState(const QString& path, QString& error)
{
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("preset file not found: '%1'").arg(path);
        return std::nullopt;
    }
    TProjectFile file;
    file.SetFileName(path);
    try {
        file.OpenFile(true, false, 0, true);
    } catch (const ProjectFileError& e) {
        error = QStringLiteral("cannot read preset '%1': %2").arg(path, e.message());
        return std::nullopt;
    }
    TEditorParamState st;
    if (!ReadEditorState(st, file, file.GetRoot())) {
        error = QStringLiteral("'%1' holds no preset").arg(path);
        return std::nullopt;
    }
    return st;
}

std::optional<TEditorParamState> rememberedState(const QString& photoPath)
{
    const TParamsLastUsed memory(SettingsStore::AppDataDir());
    const auto stored = memory.ReadStoredParams(QFileInfo(photoPath).absoluteFilePath());
    if (!stored || !stored->Edited || stored->PresetID == PresetIdAuto())
        return std::nullopt;
    return stored->State;
}

void applyStateToDecoder(const TEditorParamState& st, raw::TPyLibraw& decoder, bool half)
{
    EditorStateToRAW(st, decoder, true);
    decoder.RAWParameters()->HalfSize = half;
    decoder.RAWParameters()->Flip = decoder.BaseRAWParameters()->Flip;
    decoder.Rotate(st.FlipRel);
}

void applyStateCorrections(const TEditorParamState& st, const imaging::Bitmap32& developed, imaging::Bitmap32& view)
{
    const int contrast = int(raw::MapRange(st.Contrast, -100, 100, -150, 150));
    const int saturation = int(raw::MapRange(st.Saturation, -100, 100, -255, 255));
    imaging::AdjustBrightnessContrast(&developed, &view, st.Brightness, contrast, true);
    imaging::AdjustHueSaturationInPlace(&view, st.Hue, saturation, 0);
    imaging::ApplyLevels(view, st.Levels);
    if (!st.CropRect.isEmpty())
        imaging::CropBitmap32(&view, st.CropRect, false);
}

} // namespace dravik::cli
