// The editor controller's speed, as ratios to the plain steps in the same process:
//   first preview  - from LoadImageToEditor to the first half-size picture shown, against opening
//                    the file and developing it at half size with a decoder (target: at most 1.3);
//   correction     - from a brightness change in the edit document to the new view bitmap handed
//                    to the window, against the pipeline's corrections step (ApplyCorrections)
//                    for the same state on the same developed picture (target: at most 1.2);
//   re-development - from a gamma change in the edit document to the new view bitmap, against
//                    the pipeline's re-development on a decoder that has the file open and has
//                    developed it once already (state into the decoder, LibRaw develops,
//                    ApplyCorrections), the editor's situation (target: at most 1.2).
// The corrections run with the program's own history delay (the picture does not wait for it, the
// history entry and the per-folder memory do); the re-development without it (setChangeDelay(0)),
// so that it starts at once rather than after the pause in a slider's movement.
// On IMG_5952.CR2 and a synthetic 24-megapixel DNG, ROUNDS runs each (default 7), the editor and
// the reference alternating within a run, so a busy machine shows in both sides alike; every
// run gives a ratio, reported as min / median / max with the median times.
//
// Other modes, used by bench/editor_memory.sh:
//   EditorBench --write-dng PATH   writes the synthetic 24-megapixel DNG
//   EditorBench --memory FILE      opens FILE in the editor, waits for the preview, presses compare
//                                  once, and prints the peak resident memory in KiB
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DngFixture.h"
#include "EventLoopWait.h"
#include "TestSamples.h"
#include "editor/TMainHelper.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/TPresets.h"

namespace {

using namespace dravik;
using Clock = std::chrono::steady_clock;

// The editor page's dialogs and preset lists: none.
class BenchForm : public editor::TEditorForm {
public:
    void setBlackLevelMinimum(int32_t) override { }
    state::PresetComboBox* presetComboBox(state::TParamsType) override { return nullptr; }
};

bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 300000)
{
    return dravik::test::processEventsUntil(pred, timeoutMs);
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

dravik::test::DngDescription bigDng()
{
    dravik::test::DngDescription d;
    d.width = 6000;
    d.height = 4000;
    d.fill = dravik::test::DngFill::Gradient;
    d.blackLevel = 256;
    return d;
}

// One list of times per measurement, a run each.
struct Figures {
    std::vector<double> preview, halfDevelop, correction, corrections, redevelop, developStep;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "min / median / max" of the run-by-run ratios a[i] / b[i].
std::string ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        r.push_back(a[i] / b[i]);
    if (r.empty())
        return "-";
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3f / %.3f / %.3f", *lo, median(r), *hi);
    return text;
}

// Writes over more memory than the processor caches hold, so that every timed step starts with
// its pictures out of the caches: the editor's change follows a pause, the pipeline's step would
// otherwise find the developed picture the editor has just read.
void evictCaches()
{
    static std::vector<char> scratch(64 << 20);
    static char round = 0;
    std::fill(scratch.begin(), scratch.end(), ++round);
}

// One run of each measurement on one file.
void measure(const QString& file, const QString& appData, Figures& f, int round)
{
    auto reference = [&] {
        const auto t0 = Clock::now();
        raw::TPyLibraw decoder;
        imaging::Bitmap32 out;
        decoder.OpenRAWFile(file, false);
        pipeline::DevelopState(decoder, nullptr, true, {}, out);
        f.halfDevelop.push_back(seconds(t0, Clock::now()));
    };
    auto editor = [&] {
        editor::TMainHelper helper(appData);
        BenchForm form;
        helper.setForm(&form);
        bool loaded = false;
        QObject::connect(&helper, &editor::TMainHelper::imageLoaded, [&] { loaded = true; });
        const auto t0 = Clock::now();
        helper.LoadImageToEditor(file);
        if (!waitUntil([&] { return loaded; }))
            std::fprintf(stderr, "load timed out\n");
        f.preview.push_back(seconds(t0, Clock::now()));

        // The moment the window is handed the new view, taken in the signal itself: what the
        // UI thread does after it in the same turn of the event loop is not the render's.
        int views = 0;
        Clock::time_point shown;
        QObject::connect(&helper, &editor::TMainHelper::viewImageChanged, [&] {
            shown = Clock::now();
            ++views;
        });
        auto change = [&](state::EditorValue v, int value) {
            const int before = views;
            // Waiting in the event loop, as the program's window does: the worker's answer wakes it.
            QEventLoop loop;
            const QMetaObject::Connection quit
                = QObject::connect(&helper, &editor::TMainHelper::viewImageChanged, &loop, &QEventLoop::quit,
                                   Qt::QueuedConnection);
            QTimer::singleShot(300000, &loop, &QEventLoop::quit);
            evictCaches();
            const auto t = Clock::now();
            helper.Document().setValue(v, value);
            if (views == before)
                loop.exec();
            QObject::disconnect(quit);
            if (views != before + 1)
                std::fprintf(stderr, "re-rendering timed out\n");
            const double took = seconds(t, shown);
            // Settled: the histogram and the bookkeeping after the picture are done.
            waitUntil([&] { return !helper.IsBusy() && !helper.IsChangePending(); });
            dravik::test::processEventsUntil([] { return false; }, 20);
            return took;
        };

        // A brightness change: only the corrections run again. The first changes of a run make
        // the buffers the next ones write over, as a slider's movement does; the file remembers
        // the value of the previous run, so each change takes a value of its own. A run's
        // figure is the median of kChanges changes, against the median of as many runs of the
        // pipeline's corrections step for the same state on the same developed picture, into
        // a buffer written before (as the editor's are).
        constexpr int kChanges = 5;
        change(state::EditorValue::Brightness, 10 + 10 * round);
        change(state::EditorValue::Brightness, 11 + 10 * round);
        std::vector<double> corrections, kernels;
        imaging::Bitmap32 out;
        for (int k = 0; k < kChanges; ++k) {
            corrections.push_back(change(state::EditorValue::Brightness, 12 + 10 * round + k));
            const state::TEditorParamState st = helper.Document().state();
            const editor::BitmapPtr developed = helper.ImageFromLibraw();
            pipeline::ApplyCorrections(st, *developed, out, true);
            evictCaches();
            const auto t2 = Clock::now();
            pipeline::ApplyCorrections(st, *developed, out, true);
            kernels.push_back(seconds(t2, Clock::now()));
        }
        const double correction = median(corrections), kernel = median(kernels);
        f.correction.push_back(correction);
        f.corrections.push_back(kernel);
        const editor::BitmapPtr developed = helper.ImageFromLibraw();

        // A gamma change: LibRaw develops again, then the corrections run; without the delay the
        // development starts at once.
        helper.setChangeDelay(0);
        const double redevelop = change(state::EditorValue::Gamma, 30 + 5 * round);
        // The pipeline's re-development of the same state on a decoder that has the file open
        // and has developed it once (with another gamma), as the editor's has.
        const state::TEditorParamState next = helper.Document().state();
        state::TEditorParamState prev = next;
        prev.Gamma = next.Gamma + 7;
        raw::TPyLibraw decoder;
        decoder.OpenRAWFile(file, false);
        imaging::Bitmap32 developedAgain, corrected;
        pipeline::PrepareDecoder(&prev, decoder, true, {});
        decoder.UpdateProcessedImage(&developedAgain, 0, 0);
        evictCaches();
        const auto t4 = Clock::now();
        pipeline::PrepareDecoder(&next, decoder, true, {});
        decoder.UpdateProcessedImage(&developedAgain, 0, 0);
        pipeline::ApplyCorrections(next, developedAgain, corrected, true);
        const double step = seconds(t4, Clock::now());
        f.redevelop.push_back(redevelop);
        f.developStep.push_back(step);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::fprintf(stderr, "run %d: %dx%d correction %.2f ms (step %.2f ms), re-development %.1f ms (step %.1f ms)\n",
                         round, developed->width(), developed->height(), correction * 1000, kernel * 1000,
                         redevelop * 1000, step * 1000);
    };
    if (round % 2 == 0) {
        reference();
        editor();
    } else {
        editor();
        reference();
    }
}

// The load average, as uptime shows it.
std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readLine().trimmed().split(' ').mid(0, 3).join(' ').toStdString();
}

long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir tmp;
    if (args.size() == 3 && args[1] == QLatin1String("--write-dng")) {
        QString error;
        if (!dravik::test::writeDng(bigDng(), args[2], &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(args[2]), qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--memory")) {
        editor::TMainHelper helper(tmp.filePath("appdata"));
        BenchForm form;
        helper.setForm(&form);
        bool loaded = false, original = false;
        QObject::connect(&helper, &editor::TMainHelper::imageLoaded, [&] { loaded = true; });
        QObject::connect(&helper, &editor::TMainHelper::originalImageReady, [&] { original = true; });
        helper.LoadImageToEditor(args[2]);
        if (!waitUntil([&] { return loaded; })) {
            std::fprintf(stderr, "loading %s did not finish\n", qPrintable(args[2]));
            return 1;
        }
        // The compare image is developed when compare is first pressed.
        helper.ShowOriginalImage();
        const bool compared = waitUntil([&] { return original; });
        helper.HideOriginalImage();
        if (!compared) {
            std::fprintf(stderr, "the compare image of %s did not come\n", qPrintable(args[2]));
            return 1;
        }
        std::printf("%ld\n", peakKiB());
        return 0;
    }

    const int rounds = std::max(1, std::atoi(qgetenv("ROUNDS").isEmpty() ? "7" : qgetenv("ROUNDS").constData()));
    QStringList files;
    // A copy: the editor remembers its settings in the photograph's folder.
    const QString cr2 = dravik::test::samplePath(QStringLiteral("IMG_5952.CR2"));
    if (!cr2.isEmpty() && QFile::copy(cr2, tmp.filePath(QStringLiteral("IMG_5952.CR2"))))
        files << tmp.filePath(QStringLiteral("IMG_5952.CR2"));
    const QString dng = tmp.filePath(QStringLiteral("synthetic-24mp.dng"));
    if (dravik::test::writeDng(bigDng(), dng))
        files << dng;
    std::printf("%d runs each; median times in ms, the runs' ratios as min / median / max; load average %s\n", rounds,
                loadAverage().c_str());
    std::printf("%-22s %-15s %10s %11s %12s  %s\n", "file", "step", "editor_ms", "pipeline_ms", "difference_ms",
                "ratio min / median / max");
    for (const QString& file : files) {
        Figures f;
        for (int r = 0; r < rounds; ++r)
            measure(file, tmp.filePath(QStringLiteral("appdata")), f, r);
        const std::string name = QFileInfo(file).fileName().toStdString();
        auto row = [&](const char* step, const std::vector<double>& a, const std::vector<double>& b) {
            std::printf("%-22s %-15s %10.2f %11.2f %12.2f  %s\n", name.c_str(), step, median(a) * 1000,
                        median(b) * 1000, (median(a) - median(b)) * 1000, ratios(a, b).c_str());
        };
        row("first preview", f.preview, f.halfDevelop);
        row("correction", f.correction, f.corrections);
        row("re-development", f.redevelop, f.developStep);
    }
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}
