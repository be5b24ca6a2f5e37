#pragma once

#include <optional>

#include <QString>

#include "state/TEditorParamState.h"

// Where the command line finds a whole editor state: a preset file, or a photograph's remembered
// settings. Developing with it is the one pipeline's (pipeline/DevelopPipeline.h).
namespace dravik::cli {

// The editor state stored in a preset file (".dkpf"); nullopt with an error text when the file
// cannot be read or holds no preset.
std::optional<state::TEditorParamState> loadPresetState(const QString& path, QString& error);

// The settings the editor would restore for the photograph: its stored state when it was edited
// by hand or with a named preset; nullopt when nothing is stored or "Авто" was chosen.
std::optional<state::TEditorParamState> rememberedState(const QString& photoPath);

} // namespace dravik::cli
