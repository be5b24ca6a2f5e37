#pragma once

#include <optional>

#include <QString>

#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"
#include "state/TEditorParamState.h"

// Developing with a whole editor state (a preset, or a photograph's remembered settings) instead
// of single options: the same steps the editor takes.
namespace dravik::cli {

// The editor state stored in a preset file (".dkpf"); nullopt with an error text when the file
// cannot be read or holds no preset.
std::optional<state::TEditorParamState> loadPresetState(const QString& path, QString& error);

// The settings the editor would restore for the photograph: its stored state when it was edited
// by hand or with a named preset; nullopt when nothing is stored or "Авто" was chosen.
std::optional<state::TEditorParamState> rememberedState(const QString& photoPath);

// Before developing: the state's development fields and its turn into the decoder. The output
// is full size unless half is asked for.
void applyStateToDecoder(const state::TEditorParamState& st, raw::TPyLibraw& decoder, bool half);

// After developing: brightness and contrast, hue and saturation, levels and crop, as the editor
// builds its view bitmap.
void applyStateCorrections(const state::TEditorParamState& st, const imaging::Bitmap32& developed,
                           imaging::Bitmap32& view);

} // namespace dravik::cli
