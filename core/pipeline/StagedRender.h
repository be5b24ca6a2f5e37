#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "imaging/Bitmap32.h"
#include "raw/TRAWParameters.h"
#include "state/EditorParamTable.h"
#include "state/TEditorParamState.h"

namespace dravik::imaging {
class TGimpHistogram32;
}
namespace dravik::raw {
class TPyLibraw;
}

namespace dravik::pipeline {

using PicturePtr = std::shared_ptr<const imaging::Bitmap32>;
using HistogramPtr = std::shared_ptr<const imaging::TGimpHistogram32>;

// The render engine: the stages from a RAW file to the finished picture, run in order
//   development (LibRaw) -> colour (brightness and contrast, then hue and saturation)
//   -> levels -> crop,
// each from the picture of the stage before. It keeps the developed picture and the colour
// picture (the one the levels act on; the engine counts the histogram the levels panel shows and
// sets the levels from), so that a new state runs only the stages from the first one it changes
// (the parameter table's stage column, state::ChangedStage): a levels change maps the kept colour
// picture again, a crop change only crops, a colour change makes the colour picture once.
//
// The editor keeps one engine for the photograph it shows; the batch and the command line run a
// one-shot engine (DevelopState) that keeps nothing and works in place in a single buffer.
// Pictures handed out are never written again; a buffer the engine made before is written over
// once nobody else holds it (a fresh buffer of this size costs more in page faults than a
// correction pass). Not thread-safe: one thread drives an engine.
class StagedRender {
public:
    struct Options {
        // Keep every stage's picture for the next state. Without it the stages run in place on
        // the developed picture and only the finished one is left.
        bool Keep = true;
    };

    // How often each stage ran since the engine was made (a stage whose settings change nothing
    // runs too: it passes its input on). Histograms counts the levels histograms counted.
    struct StageRuns {
        int Development = 0;
        int Colour = 0;
        int Levels = 0;
        int Crop = 0;
        int Histograms = 0;
        bool operator==(const StageRuns&) const = default;
    };

    // What develop() did. Stopped: LibRaw gave up on the stop request; Superseded: it finished,
    // but stop was requested meanwhile. Neither keeps the picture.
    enum class Development { Kept, Made, Failed, Stopped, Superseded };

    StagedRender();
    explicit StagedRender(Options options);
    ~StagedRender();
    StagedRender(const StagedRender&) = delete;
    StagedRender& operator=(const StagedRender&) = delete;

    // A picture developed with kept serves a request for wanted: the same parameters, or a
    // full-size picture for a half-size request with otherwise equal parameters.
    static bool Serves(const raw::TRAWParameters& kept, const raw::TRAWParameters& wanted);
    // The kept development serves params.
    bool serves(const raw::TRAWParameters& params) const { return FDeveloped && Serves(FDevelopedParams, params); }

    // The development stage with the decoder's current parameters (the decoder has a file
    // open): Kept when the kept development serves them, Made when LibRaw developed (the stages
    // after it run at the next render), Failed when it could not (the kept development, if any,
    // stays), Stopped or Superseded when stop was requested meanwhile (nothing kept changes).
    // The decoder's own stop token is the caller's business.
    Development develop(raw::TPyLibraw& decoder, std::stop_token stop = {});

    // The stages after the development for st, from the first one st (or the crop switch)
    // changes since the last render; the crop is taken only with crop. Needs a development;
    // when stop is requested between stages the engine remembers what is left to do. Without
    // Keep the render uses the development up: the next one needs a new development.
    void render(const state::TEditorParamState& st, bool crop, std::stop_token stop = {});

    // The pictures of the last render (null before one).
    PicturePtr developed() const { return FDeveloped; }
    PicturePtr colour() const { return FColour; }
    PicturePtr view() const { return FView; }
    // The levels histogram of colour(): counted at the first call after the colour picture was
    // made again (the editor asks once the view is on its way), kept until then. Null before a
    // render.
    HistogramPtr countHistogram();
    const raw::TRAWParameters& developedParams() const { return FDevelopedParams; }
    const StageRuns& runs() const { return FRuns; }

    // A bitmap whose memory the engine may write its pictures into (the one-shot caller's
    // output of the previous file).
    void recycle(imaging::Bitmap32&& bitmap);
    // The finished picture moved out (copied with Keep); the engine is empty afterwards.
    imaging::Bitmap32 takeView();
    // Drops every picture (another file).
    void clear();

private:
    using Buffer = std::shared_ptr<imaging::Bitmap32>;
    // A buffer nobody else holds, made or taken from the spares.
    Buffer spare();
    // The output buffer of a stage whose input is in: a spare, or in itself without Keep.
    Buffer outputFor(const Buffer& in);
    void trimSpares();

    void colourStage(const state::TEditorParamState& st);
    void levelsStage(const state::TEditorParamState& st);
    void cropStage(const state::TEditorParamState& st, bool crop);

    Options FOptions;
    Buffer FDeveloped, FColour, FLevels, FView;
    HistogramPtr FHistogram;
    // Colour pictures made, and the one FHistogram was counted from.
    uint64_t FColourCount = 0;
    uint64_t FHistogramOf = 0;
    raw::TRAWParameters FDevelopedParams;
    // The state and crop switch of the last render, and the first stage still to run for them
    // (a new development or a render stopped part way); None when everything is up to date.
    state::TEditorParamState FState;
    bool FCrop = true;
    state::EditorStage FDirtyFrom = state::EditorStage::Corrections;
    std::vector<Buffer> FSpares;
    StageRuns FRuns;
};

} // namespace dravik::pipeline
