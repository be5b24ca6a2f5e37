// The editor controller's speed, as ratios to the plain steps in the same process:
//   first preview  - from LoadImageToEditor to the first half-size picture shown, against opening
//                    the file and developing it at half size with a decoder (target: at most 1.3);
//   correction     - from a brightness change in the edit document to the re-rendered preview,
//                    against the corrections step alone on a bitmap of the preview's size;
//   re-development - from a gamma change in the edit document to the re-rendered preview, against
//                    the pipeline's development step (state into an opened decoder, LibRaw
//                    develops, corrections) at half size with the same gamma.
// On IMG_5952.CR2 and a synthetic 24-megapixel DNG. Fastest of ROUNDS (default 5) runs each,
// alternating, so a busy machine shows in both sides alike.
//
// Other modes, used by bench/editor_memory.sh:
//   EditorBench --write-dng PATH   writes the synthetic 24-megapixel DNG
//   EditorBench --memory FILE      opens FILE in the editor, waits for the preview and the compare
//                                  image, and prints the peak resident memory in KiB
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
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

struct Figures {
    double preview = 1e30, halfDevelop = 1e30, correction = 1e30, corrections = 1e30;
    double redevelop = 1e30, developStep = 1e30;
};

// One round of each measurement on one file.
void measure(const QString& file, const QString& appData, Figures& f, int round)
{
    auto reference = [&] {
        const auto t0 = Clock::now();
        raw::TPyLibraw decoder;
        imaging::Bitmap32 out;
        decoder.OpenRAWFile(file, false);
        pipeline::DevelopState(decoder, nullptr, true, {}, out);
        f.halfDevelop = std::min(f.halfDevelop, seconds(t0, Clock::now()));
    };
    auto editor = [&] {
        editor::TMainHelper helper(appData);
        BenchForm form;
        helper.setForm(&form);
        helper.setChangeDelay(0);
        bool loaded = false;
        QObject::connect(&helper, &editor::TMainHelper::imageLoaded, [&] { loaded = true; });
        const auto t0 = Clock::now();
        helper.LoadImageToEditor(file);
        if (!waitUntil([&] { return loaded; }))
            std::fprintf(stderr, "load timed out\n");
        f.preview = std::min(f.preview, seconds(t0, Clock::now()));

        // A brightness change on the preview: only the corrections run again. Measured once the
        // compare image, which follows the first preview in the background, is there.
        bool original = false;
        QObject::connect(&helper, &editor::TMainHelper::originalImageReady, [&] { original = true; });
        waitUntil([&] { return original; });
        int views = 0;
        QObject::connect(&helper, &editor::TMainHelper::viewImageChanged, [&] { ++views; });
        // Several changes in a row (the file remembers the value of the previous round, so each
        // change takes a value of its own), each against the corrections step alone on a bitmap
        // of the preview's size.
        for (int k = 0; k < 5; ++k) {
            const int brightness = 20 + 5 * round + k;
            const int before = views;
            const auto t1 = Clock::now();
            helper.Document().setValue(state::EditorValue::Brightness, brightness);
            if (!waitUntil([&] { return views == before + 1; }, 60000))
                std::fprintf(stderr, "re-rendering timed out\n");
            const double correction = seconds(t1, Clock::now());
            f.correction = std::min(f.correction, correction);

            state::TEditorParamState st;
            st.Brightness = brightness;
            st.Levels = {};
            const editor::BitmapPtr developed = helper.ImageFromLibraw();
            imaging::Bitmap32 out;
            const auto t2 = Clock::now();
            pipeline::ApplyCorrections(st, *developed, out, true);
            const double kernels = seconds(t2, Clock::now());
            f.corrections = std::min(f.corrections, kernels);
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr, "round %d: %dx%d correction %.1f ms kernels %.1f ms\n", round, developed->width(),
                             developed->height(), correction * 1000, kernels * 1000);
        }

        // A gamma change: LibRaw develops again, then the corrections run.
        const int gamma = 30 + 5 * round;
        const int before = views;
        const auto t3 = Clock::now();
        helper.Document().setValue(state::EditorValue::Gamma, gamma);
        if (!waitUntil([&] { return views == before + 1; }, 300000))
            std::fprintf(stderr, "re-development timed out\n");
        f.redevelop = std::min(f.redevelop, seconds(t3, Clock::now()));

        // The pipeline's own development step for the same state on an opened decoder.
        state::TEditorParamState st = helper.Document().state();
        raw::TPyLibraw decoder;
        decoder.OpenRAWFile(file, false);
        imaging::Bitmap32 developed, out;
        const auto t4 = Clock::now();
        pipeline::PrepareDecoder(&st, decoder, true, {});
        decoder.UpdateProcessedImage(&developed, 0, 0);
        pipeline::ApplyCorrections(st, developed, out, true);
        f.developStep = std::min(f.developStep, seconds(t4, Clock::now()));
    };
    if (round % 2 == 0) {
        reference();
        editor();
    } else {
        editor();
        reference();
    }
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
        if (!waitUntil([&] { return loaded && original; })) {
            std::fprintf(stderr, "loading %s did not finish\n", qPrintable(args[2]));
            return 1;
        }
        std::printf("%ld\n", peakKiB());
        return 0;
    }

    const int rounds = std::max(1, std::atoi(qgetenv("ROUNDS").isEmpty() ? "5" : qgetenv("ROUNDS").constData()));
    QStringList files;
    // A copy: the editor remembers its settings in the photograph's folder.
    const QString cr2 = dravik::test::samplePath(QStringLiteral("IMG_5952.CR2"));
    if (!cr2.isEmpty() && QFile::copy(cr2, tmp.filePath(QStringLiteral("IMG_5952.CR2"))))
        files << tmp.filePath(QStringLiteral("IMG_5952.CR2"));
    const QString dng = tmp.filePath(QStringLiteral("synthetic-24mp.dng"));
    if (dravik::test::writeDng(bigDng(), dng))
        files << dng;
    std::printf("%-22s %10s %10s %7s %12s %12s %7s %12s %12s %7s\n", "file", "preview_ms", "half_ms", "ratio",
                "correct_ms", "kernels_ms", "ratio", "redevelop_ms", "develop_ms", "ratio");
    for (const QString& file : files) {
        Figures f;
        for (int r = 0; r < rounds; ++r)
            measure(file, tmp.filePath(QStringLiteral("appdata")), f, r);
        std::printf("%-22s %10.1f %10.1f %7.3f %12.1f %12.1f %7.3f %12.1f %12.1f %7.3f\n",
                    qPrintable(QFileInfo(file).fileName()), f.preview * 1000, f.halfDevelop * 1000,
                    f.preview / f.halfDevelop, f.correction * 1000, f.corrections * 1000, f.correction / f.corrections,
                    f.redevelop * 1000, f.developStep * 1000, f.redevelop / f.developStep);
    }
    return 0;
}
