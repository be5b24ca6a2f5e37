#pragma once

// The parts of the editor controller shared by its source files: the messages, the jobs' kinds
// and what travels between the UI thread and the workers. Only TMainHelper's sources include it.

#include <atomic>
#include <memory>

#include <QDir>
#include <QString>

#include "editor/JobWorker.h"
#include "editor/TMainHelper.h"
#include "pipeline/DevelopPipeline.h"
#include "pipeline/StagedRender.h"
#include "raw/TPyLibraw.h"
#include "state/FileSystemRules.h"

namespace dravik::editor {

namespace helper_parts {

inline constexpr int kProgressMax = 20;
inline constexpr int kDefaultChangeDelayMs = 1000;
// The pause in a slider's movement after which a change of the development parameters is
// developed; every further change starts the pause again.
inline constexpr int kRedevelopPauseMs = 150;

// Kinds of jobs on the workers.
enum JobKind : int { jkOpen = 1, jkRender = 2, jkOriginal = 3, jkCompare = 4, jkHistogram = 5, jkPreview = 6 };

inline QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

inline QString msgNotFound(const QString& path)
{
    return state::EntryProblemMessage(path, QStringLiteral("Файл «%1» не найден.").arg(shownPath(path)));
}

inline QString msgCannotOpen(const QString& path)
{
    return QStringLiteral("Не удалось открыть файл «%1».\nВозможно, это не RAW-файл или файл повреждён.")
        .arg(shownPath(path));
}

// A file shown (partial) or refused (missing) for its damaged picture data.
inline QString msgDamaged(const QString& path, const QString& what)
{
    return QStringLiteral("«%1»\n%2.").arg(shownPath(path), what);
}

inline QString msgCannotDevelop(const QString& path)
{
    return QStringLiteral("Не удалось обработать файл «%1».\nВозможно, файл повреждён или не хватает памяти.")
        .arg(shownPath(path));
}

} // namespace helper_parts

// ---------------------------------------------------------------------------------------------
// What travels between the UI thread and the workers.

struct TMainHelper::RenderRequest {
    uint64_t Generation = 0;
    QString Path;
    raw::TRAWParameters Params;
    state::TEditorParamState State;
    bool Crop = true;
    // The first development of a load: the embedded preview is shown while it runs.
    bool Preview = false;
};

struct TMainHelper::RenderResult {
    uint64_t Generation = 0;
    BitmapPtr Developed; // the developed image the view was made from
    BitmapPtr BeforeLevels; // the developed image after the colour corrections, before the levels
    BitmapPtr View;
    bool FullSize = false;
    QString Error;
};

struct TMainHelper::OpenResult {
    uint64_t Generation = 0;
    QString Path;
    bool Ok = false;
    raw::TRAWParameters Base;
    raw::TRawDataState DataState = raw::TRawDataState::rdsComplete;
    raw::TEXIFData Exif;
};

struct TMainHelper::OriginalResult {
    uint64_t Generation = 0;
    BitmapPtr Image;
    int Flip = 0;
    bool HalfSize = false;
    QString Error;
};

// The worker side: two decoders, each used only by the jobs of its own thread.
struct TMainHelper::Engine {
    // Editor worker.
    std::unique_ptr<raw::TPyLibraw> Decoder;
    QString DecoderPath;
    // The stages from the development to the view, keeping the developed and the colour
    // pictures of the file in Decoder and the levels histogram of the colour picture.
    pipeline::StagedRender Render;
    // Compare worker.
    std::unique_ptr<raw::TPyLibraw> OriginalDecoder;

    std::atomic<int> Developments {0};
    std::atomic<int> OriginalDevelopments {0};
    std::atomic<int> CancelledDevelopments {0};

    // Opens Path into the editor's decoder (on the editor worker); false leaves the decoder as it was.
    bool OpenEditorDecoder(const QString& Path, const raw::TProgressCallback& Progress, raw::TRAWParameters* Base,
                           raw::TEXIFData* Exif = nullptr, raw::TRawDataState* DataState = nullptr)
    {
        auto decoder = std::make_unique<raw::TPyLibraw>();
        const bool opened = decoder->OpenRAWFile(Path, false);
        if (DataState)
            *DataState = decoder->RawDataState();
        if (!opened)
            return false;
        if (Base)
            *Base = *decoder->BaseRAWParameters();
        if (Exif)
            *Exif = *decoder->EXIFData();
        decoder->SetProgressCallback(Progress);
        Decoder = std::move(decoder);
        DecoderPath = Path;
        Render.clear();
        return true;
    }

    // Last: joined before the decoders go away.
    JobWorker Editor {"EditorDevelop"};
    JobWorker Original {"EditorOriginal", true};
    // The embedded preview of a photograph being opened, beside the open: it uses no decoder of
    // the two above and runs at normal priority, since it is what the user sees first.
    JobWorker Preview {"EditorPreview"};
};


} // namespace dravik::editor
