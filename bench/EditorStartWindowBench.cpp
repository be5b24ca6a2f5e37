// From "dravik PHOTO" to the first developed preview painted in the editor's zoom view, against
// the program's own start-up without a photograph plus the half-size development of the same
// file by the decoder alone, all in this one process. Target: at most 1.3.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; settings and data go to a
// scratch folder. Usage: EditorStartWindowBench [RAW file] (default: the IMG_5952.CR2 sample).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include "SettingsSandbox.h"
#include "TestSamples.h"
#include "editor/TMainHelper.h"
#include "imaging/Bitmap32.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "widgets/TImageZoomForm.h"
#include "widgets/ZoomImageView.h"
#include "window/TMainForm.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr double kTarget = 1.3;

// Notes when a widget has painted, once a condition holds.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool()> ready) : FReady(std::move(ready)) { }
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && FReady())
            painted = true;
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> FReady;
};

// How long the first paint took after the controller handed over the preview.
std::vector<double> FPaintAfterImage;

bool waitFor(const std::function<bool()>& done, int timeoutMs = 300000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The program's start without a photograph: controller, window, first paint of the window.
double startWithoutPhoto()
{
    const auto t0 = Clock::now();
    dravik::editor::TMainHelper helper(dravik::state::SettingsStore::AppDataDir());
    dravik::app::TMainForm form(helper);
    PaintWatch watch([] { return true; });
    form.installEventFilter(&watch);
    form.show();
    if (!waitFor([&] { return watch.painted; }))
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The decoder alone: open and develop at half size with the file's own settings.
double halfSizeDevelopment(const QString& file)
{
    const auto t0 = Clock::now();
    dravik::raw::TPyLibraw decoder;
    dravik::imaging::Bitmap32 image;
    if (!decoder.OpenRAWFile(file, false))
        return -1;
    decoder.RAWParameters()->HalfSize = true;
    if (!decoder.UpdateProcessedImage(&image, 0, 0) || image.isEmpty())
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// "dravik PHOTO": controller, window, the photograph opened, its preview painted.
double startWithPhoto(const QString& file)
{
    const auto t0 = Clock::now();
    dravik::editor::TMainHelper helper(dravik::state::SettingsStore::AppDataDir());
    dravik::app::TMainForm form(helper);
    dravik::app::TImageZoomForm* view = form.EditorZoomView();
    PaintWatch watch([view] { return !view->Bitmap().isEmpty(); });
    view->ImgView32()->viewport()->installEventFilter(&watch);
    Clock::time_point shown {};
    QObject::connect(&helper, &dravik::editor::TMainHelper::viewImageChanged, &form,
        [&shown](const dravik::editor::BitmapPtr& image) {
            if (image && shown == Clock::time_point {})
                shown = Clock::now();
        });
    if (!form.OpenPath(file))
        return -1;
    form.show();
    if (!waitFor([&] { return watch.painted; }))
        return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (shown != Clock::time_point {})
        FPaintAfterImage.push_back(std::chrono::duration<double>(Clock::now() - shown).count());
    helper.CancelAll();
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dravik::test::SettingsSandbox sandbox;
    const QString sample = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dravik::test::samplePath(QStringLiteral("IMG_5952.CR2"));
    if (sample.isEmpty() || !QFile::exists(sample)) {
        std::fprintf(stderr, "sample not found (give a RAW file or set DRAVIK_SAMPLES_DIR)\n");
        return 2;
    }
    // A copy, so the per-folder memory never writes beside the shared samples.
    QTemporaryDir photos;
    const QString file = photos.filePath(QStringLiteral("photo.") + QFileInfo(sample).suffix());
    if (!QFile::copy(sample, file))
        return 2;

    startWithoutPhoto(); // warm-up: fonts, style, plugins
    std::vector<double> bare, develop, full;
    for (int i = 0; i < kRuns; ++i) {
        bare.push_back(startWithoutPhoto());
        develop.push_back(halfSizeDevelopment(file));
        full.push_back(startWithPhoto(file));
    }
    for (const auto* v : {&bare, &develop, &full}) {
        if (*std::min_element(v->begin(), v->end()) < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    }
    const double a = median(bare), b = median(develop), c = median(full);
    const double ratio = c / (a + b);
    std::printf("%-44s %10s\n", "step (median of 3)", "seconds");
    std::printf("%-44s %10.3f\n", "start-up without a photograph", a);
    std::printf("%-44s %10.3f\n", "half-size development (decoder alone)", b);
    std::printf("%-44s %10.3f\n", "dravik PHOTO to the first preview painted", c);
    std::printf("%-44s %10.3f\n", "  of which: from the preview handed over", median(FPaintAfterImage));
    std::printf("%-44s %10.3f  (target <= %.1f: %s)\n", "ratio", ratio, kTarget, ratio <= kTarget ? "met" : "NOT met");
    return 0;
}
