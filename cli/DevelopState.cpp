/*
 * Finds a whole editor state in one of two places: a preset file read through TProjectFile and
 * ReadEditorState, or the per-folder memory kept under the application data folder.
 */
#include "DevelopState.h"

#include <QFileInfo>

#include "state/ParamStateXML.h"
#include "state/SettingsStore.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresetEntry.h"
#include "state/TProjectFile.h"

namespace dravik::cli {

using namespace dravik::state;

std::optional<TEditorParamState> loadPresetState(const QString& path, QString& error)
{
    // A missing file, an unreadable file and a file without a preset each give a different error
    // text, with the path quoted.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("preset file not found: '%1'").arg(path);
        return std::nullopt;
    }
    TProjectFile file;
    file.SetFileName(path);
    try {
        // A read failure arrives as a ProjectFileError. Its message is folded into the error text
        // instead of escaping to the caller.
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
    // A stored entry that was never edited counts as nothing to restore, just like an empty
    // memory. The lookup uses the absolute path.
    if (!stored || !stored->Edited || stored->PresetID == PresetIdAuto())
        return std::nullopt;
    return stored->State;
}

} // namespace dravik::cli
