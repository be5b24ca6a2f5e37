// The browser's pictures that are made rather than read, as ratios against references run in the
// same process, one pair per run (the order alternating), min / median / max over the runs:
//   edited-first  the picture of a photograph with stored settings, made with an empty cache
//                 (settings read, reduced development, corrections, cache written), against a
//                 half-size development of the same file with the same settings (open, develop
//                 and correct through the pipeline, as the editor's preview) (target: at most 1.3x)
//   edited-cached the same picture read back from the cache by a loader that has met the folder
//                 before (its settings known: stat of the photograph and the data files, key, the
//                 box's file read), against reading the embedded thumbnail into the same box
//                 (target: at most 1.2x)
//   edited-cold   the same, by a new loader: the folder's marks and the photograph's settings
//                 are read from its data file first (no target; the first cell of a folder)
//   no-preview    the reduced development of a file without an embedded preview, against its
//                 half-size "Авто" development (no target; the first sight of such a file)
// The settings are stored a minute before the runs (the data file's time is set back): a loader
// reads the settings of a file written in the last seconds afresh each time.
// Usage: ThumbnailBench [runs] [samples folder]   (default: 9 runs, the shared samples)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchSamples.h"
#include "TestSamples.h"
#include "browse/RawExtensions.h"
#include "browse/ThumbSizeMath.h"
#include "browse/ThumbnailMaker.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/TParamsLastUsed.h"

using namespace dravik;
using Clock = std::chrono::steady_clock;

namespace {

double timeMs(const std::function<void()>& fn)
{
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {};
    return {v.front(), v[v.size() / 2], v.back()};
}

// One run of a pair, the order alternating from run to run; appends both times and their ratio.
struct Pairs {
    std::vector<double> ours, reference, ratios;
    void run(int Run, const std::function<void()>& Ours, const std::function<void()>& Reference)
    {
        double a = 0, b = 0;
        if (Run % 2) {
            a = timeMs(Ours);
            b = timeMs(Reference);
        } else {
            b = timeMs(Reference);
            a = timeMs(Ours);
        }
        ours.push_back(a);
        reference.push_back(b);
        ratios.push_back(a / b);
    }
};

bool halfSizeDevelopment(const QString& file, const state::TEditorParamState* st = nullptr)
{
    raw::TPyLibraw decoder;
    decoder.RAWParameters()->HalfSize = true;
    imaging::Bitmap32 out;
    return decoder.OpenRAWFile(file, false) && pipeline::DevelopState(decoder, st, true, {}, out);
}

void report(const char* what, const QString& file, const Pairs& p, const char* against)
{
    const Spread r = spread(p.ratios);
    std::printf("%-13s %-36s ratio min %.2f median %.2f max %.2f  (ours median %.1f ms, %s %.1f ms, %zu runs)\n", what,
                qPrintable(QFileInfo(file).fileName()), r.min, r.median, r.max, spread(p.ours).median, against,
                spread(p.reference).median, p.ratios.size());
}

void benchSample(const QString& sample, int runs)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("photos"));
    const QString appData = tmp.filePath(QStringLiteral("appdata"));
    const QString cache = tmp.filePath(QStringLiteral("cache"));
    QDir().mkpath(dir);
    QDir().mkpath(appData);
    const QString photo = dir + u'/' + QFileInfo(sample).fileName();
    if (!QFile::copy(sample, photo))
        return;
    const browse::TThumbCellSize cell = browse::ThumbCellSizeForTrackBar(0);
    const int w = cell.Width - 8;
    const int h = cell.Height - 8;

    raw::TPyLibraw probe;
    imaging::Bitmap32 embedded;
    const bool hasPreview = probe.LoadThumbnailToIEBitmap(&embedded, photo, w, h);

    // A photograph without its own preview, never edited.
    if (!hasPreview) {
        Pairs pairs;
        for (int run = 0; run < runs; ++run) {
            // A fresh name each run: the run's memory keeps what it made once.
            const QString copy = dir + QStringLiteral("/fresh-%1.").arg(run) + QFileInfo(sample).suffix();
            QFile::copy(sample, copy);
            raw::TPyLibraw decoder;
            imaging::Bitmap32 out;
            pairs.run(
                run, [&] { browse::EmbeddedOrDeveloped(decoder, copy, w, h, out); },
                [&] { halfSizeDevelopment(copy); });
        }
        report("no-preview", sample, pairs, "half-size");
    }

    // Settings as the editor stores them: brighter, more contrast and colour, a crop.
    state::TEditorParamState settings;
    {
        state::TEditorParamState edited;
        edited.Brightness = 20;
        edited.Contrast = 15;
        edited.Saturation = 10;
        edited.ExposureShift = 10;
        edited.Levels = imaging::TLevelsParams {};
        edited.CropRect = {0.1f, 0.1f, 0.9f, 0.9f};
        state::TParamsLastUsed memory(appData);
        memory.OpenDirectory(dir);
        if (!memory.SetParamsForFile(photo, edited)) {
            std::printf("edited        %s: the settings could not be stored\n", qPrintable(sample));
            return;
        }
        settings = memory.ReadStoredParams(photo).value_or(state::StoredPhotoParams {}).State;
    }
    {
        QFile data(dir + u'/' + QLatin1String(state::TParamsLastUsed::kDataFileName));
        if (!data.open(QIODevice::ReadWrite)
            || !data.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime))
            std::printf("edited        %s: the data file's time could not be set\n", qPrintable(sample));
    }

    // The picture as a loader thread that has not met the folder makes it.
    const auto byNewLoader = [&](imaging::Bitmap32& out) {
        browse::TThumbnailMaker maker(appData, cache);
        maker.Make(out, photo, w, h);
    };
    Pairs first;
    for (int run = 0; run < runs; ++run) {
        QDir(cache).removeRecursively();
        imaging::Bitmap32 out;
        first.run(run, [&] { byNewLoader(out); }, [&] { halfSizeDevelopment(photo, &settings); });
    }
    report("edited-first", sample, first, "half-size");

    if (!hasPreview)
        return; // nothing embedded to compare the cache with
    raw::TPyLibraw decoder;
    Pairs cold;
    for (int run = 0; run < runs * 3; ++run) {
        imaging::Bitmap32 out;
        cold.run(run, [&] { byNewLoader(out); }, [&] { decoder.LoadThumbnailToIEBitmap(&out, photo, w, h); });
    }
    browse::TThumbnailMaker maker(appData, cache);
    imaging::Bitmap32 warm;
    maker.Make(warm, photo, w, h); // the folder met
    Pairs cached;
    for (int run = 0; run < runs * 3; ++run) {
        imaging::Bitmap32 out;
        cached.run(run, [&] { maker.Make(out, photo, w, h); }, [&] { decoder.LoadThumbnailToIEBitmap(&out, photo, w, h); });
    }
    report("edited-cached", sample, cached, "embedded");
    report("edited-cold", sample, cold, "embedded");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(7, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : test::samplesDir();
    const QStringList samples = bench::RawSamplesIn(folder);
    if (samples.isEmpty()) {
        std::fprintf(stderr, "no RAW samples in %s\n", qPrintable(folder));
        return 1;
    }
    for (const QString& s : samples)
        benchSample(s, runs);
    return 0;
}
