#pragma once

#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"
#include "raw/TRAWParameters.h"
#include "state/TEditorParamState.h"

// The road from an editor state to the finished bitmap, written once for every caller (the
// editor controller, the batch worker and the command line):
//   1. development: the state's fields into the decoder (EditorStateToRAW, half size, turn),
//      then LibRaw develops;
//   2. corrections: brightness and contrast, hue and saturation, levels, crop.
// The "Авто" preset stands for no stored state at all: the file's own parameters with the
// black-level offset 0 and no corrections (PlainToDecoder).
namespace dravik::pipeline {

// The contrast and saturation arguments the editor passes to the adjustments: the slider's
// -100..100 mapped linearly onto -150..150 and -255..255, truncated toward zero
// (contrast 33 gives 49, saturation -33 gives -84).
int ContrastArgument(int contrast);
int SaturationArgument(int saturation);

// Which parts of a stored state a caller takes. A batch run with a preset neither turns nor
// crops; the editor and a photograph's own settings take everything.
struct StateParts {
    bool Turn = true;
    bool Crop = true;
};

// Development step: writes the state's development fields into the decoder's current
// parameters, half size or not, and (with Turn) turns the decoder to the file's own
// orientation and then by the state's FlipRel. The decoder must have a file open.
void StateToDecoder(const state::TEditorParamState& st, raw::TPyLibraw& decoder, bool halfSize, bool turn = true);

// The "Авто" development: the decoder's parameters as read from the file, black-level offset 0.
void PlainToDecoder(raw::TPyLibraw& decoder, bool halfSize);

// The development step for any caller: st null means the "Авто" development.
void PrepareDecoder(const state::TEditorParamState* st, raw::TPyLibraw& decoder, bool halfSize, StateParts parts);

// The parameters of the compare image: the file's own (base), camera white balance, no
// black-level offset, the given orientation, always full size.
raw::TRAWParameters OriginalParameters(const raw::TRAWParameters& base, raw::TImageFlip flip);

// True when the corrections of st change nothing (no brightness, contrast, hue, saturation,
// default levels, no crop where crop is taken).
bool CorrectionsAreIdentity(const state::TEditorParamState& st, bool crop);

// The colour step: brightness and contrast (opaque output), then hue and saturation, from src
// into dst (which may be src). False, with dst left alone, when they change nothing.
bool ApplyColour(const state::TEditorParamState& st, const imaging::Bitmap32& src, imaging::Bitmap32& dst);

// The levels step of st from src into dst (which may be src). False, with dst left alone, when
// the levels change nothing.
bool ApplyLevelsOf(const state::TEditorParamState& st, const imaging::Bitmap32& src, imaging::Bitmap32& dst);

// Corrections step: brightness and contrast (opaque output) from developed into out, then hue
// and saturation, levels and, when asked, the crop, in place in out. developed and out may be
// the same bitmap. The same steps as the render engine's (StagedRender) in one go.
void ApplyCorrections(const state::TEditorParamState& st, const imaging::Bitmap32& developed, imaging::Bitmap32& out,
                      bool crop = true);

// The crop of st applied to bitmap (nothing for an empty crop).
void ApplyCrop(const state::TEditorParamState& st, imaging::Bitmap32& bitmap);

// The whole road on an opened decoder, through a one-shot StagedRender (the editor's engine, in
// place): st null means the "Авто" development (no corrections).
// False when LibRaw fails (the decoder's LastResultStr says why); out is then unspecified.
// The decoder develops once (SetDevelopOnce): open the file again before another development.
bool DevelopState(raw::TPyLibraw& decoder, const state::TEditorParamState* st, bool halfSize, StateParts parts,
                  imaging::Bitmap32& out);

} // namespace dravik::pipeline
