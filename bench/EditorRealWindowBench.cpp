// The program's own window, timed as a user sees it, each figure a ratio to floors measured in
// this same run:
//   open    "dravik PHOTO" started as a process (its window with every page installed, the browser
//           loading the folder, the levels panel) until the zoom view has painted
//             a. its first picture (the embedded preview)  / (start-up + the preview's extraction
//                and decode), target 1.5;
//             b. the developed picture                     / (start-up + the half-size
//                development by the decoder alone), target 1.3;
//           start-up is "dravik" without a photograph until its window has painted, from the
//           process start; the program reports its paints through DRAVIK_PAINT_LOG.
//   slider  the same window built in this process as the program builds it, a slider moved until
//           the zoom view has painted the new picture:
//             c. brightness / (the corrections on the developed picture + one repaint of the
//                view), target 1.5;
//             d. gamma      / (150 ms pause + the re-development by the decoder alone), target 1.3.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; settings and data go to a
// scratch folder. Usage: EditorRealWindowBench [RAW file] [runs] (default: IMG_5952.CR2, 7 runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include "TestSamples.h"
#include "app/BenchEventLoop.h"
#include "editor/TMainHelper.h"
#include "imaging/Bitmap32.h"
#include "imaging/ImageAdjustments.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "widgets/TImageZoomForm.h"
#include "widgets/ZoomImageView.h"
#include "window/DarkTheme.h"
#include "window/ProgramStart.h"
#include "window/TMainForm.h"

namespace {

using Clock = std::chrono::steady_clock;
using dravik::bench::waitUntil;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double since(Clock::time_point t0) { return seconds(Clock::now() - t0); }

// min / median / max of a series.
struct Spread {
    double min = 0, median = 0, max = 0;
};
Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void printRow(const char* label, const std::vector<double>& v, const char* unit = "s")
{
    const Spread s = spread(v);
    std::printf("  %-58s %8.3f %8.3f %8.3f %s\n", label, s.min, s.median, s.max, unit);
}

void printRatio(const char* label, const std::vector<double>& v, double target)
{
    const Spread s = spread(v);
    std::printf("  %-58s %8.2f %8.2f %8.2f   target <= %.1f: %s\n", label, s.min, s.median, s.max, target,
                s.median <= target ? "met (median)" : "NOT met (median)");
}

// ---------------------------------------------------------------------------------------------
// The program as a process

struct ProgramRun {
    double window = -1;   // process start to the window's first paint
    double first = -1;    // to the zoom view's first picture painted
    double last = -1;     // to the first paint of the last picture shown
    int pictures = 0;
};

class ProgramRunner {
public:
    explicit ProgramRunner(QString Program) : FProgram(std::move(Program))
    {
        FEnv = QProcessEnvironment::systemEnvironment();
        const QString home = FHome.path();
        FEnv.insert(QStringLiteral("HOME"), home);
        FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        FEnv.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        FEnv.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        FEnv.insert(QStringLiteral("DRAVIK_PAINT_LOG"), logPath());
    }

    // Starts the program with Arguments and waits for its window, and with a photograph for
    // Pictures pictures (then a little longer, to see any further one).
    ProgramRun run(const QStringList& Arguments, int Pictures)
    {
        QFile::remove(logPath());
        QProcess p;
        p.setProcessEnvironment(FEnv);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        const auto t0 = Clock::now();
        p.start(FProgram, Arguments);
        if (!p.waitForStarted(10000))
            return {};
        ProgramRun r;
        Clock::time_point enough {};
        waitUntil([&] {
            read(t0, r);
            const bool done = r.window >= 0 && r.pictures >= Pictures;
            if (done && enough == Clock::time_point {})
                enough = Clock::now();
            return p.state() == QProcess::NotRunning || since(t0) > 120
                || (enough != Clock::time_point {} && since(enough) > (Pictures > 0 ? 0.4 : 0.0));
        });
        read(t0, r);
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        return r;
    }

private:
    QString logPath() const { return FHome.filePath(QStringLiteral("paint.log")); }

    // The program's paint log since the process start t0.
    void read(Clock::time_point t0, ProgramRun& r) const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return;
        const double start = std::chrono::duration<double>(t0.time_since_epoch()).count();
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() < 2)
                continue;
            const double at = w.last().toLongLong() / 1e9 - start;
            if (w[0] == "window" && r.window < 0)
                r.window = at;
            if (w[0] == "picture" && w.size() == 4) {
                const int n = w[1].toInt();
                if (n > r.pictures) {
                    r.pictures = n;
                    r.last = at;
                    if (r.first < 0)
                        r.first = at;
                }
            }
        }
    }

    QString FProgram;
    QTemporaryDir FHome;
    QProcessEnvironment FEnv;
};

// The decoder alone: open and develop at half size with the file's own settings; the size out.
double halfSizeDevelopment(const QString& File, int* Width = nullptr, int* Height = nullptr)
{
    const auto t0 = Clock::now();
    dravik::raw::TPyLibraw decoder;
    dravik::imaging::Bitmap32 image;
    if (!decoder.OpenRAWFile(File, false))
        return -1;
    decoder.RAWParameters()->HalfSize = true;
    if (!decoder.UpdateProcessedImage(&image, 0, 0) || image.isEmpty())
        return -1;
    const double s = since(t0);
    if (Width && Height) {
        *Width = image.width();
        *Height = image.height();
    }
    return s;
}

// The embedded preview taken out of the file and decoded at the development's size.
double previewExtraction(const QString& File, int Width, int Height)
{
    const auto t0 = Clock::now();
    dravik::raw::TPyLibraw reader;
    dravik::imaging::Bitmap32 preview;
    const int box = std::max(Width, Height);
    if (!reader.LoadThumbnailToIEBitmap(&preview, File, box, box) || preview.isEmpty())
        return -1;
    dravik::imaging::ResizeBitmap32(&preview, Width, Height, true);
    return since(t0);
}

bool openFigures(const QString& File, int Runs)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/dravik");
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "%s not found: build the dravik target\n", qPrintable(program));
        return false;
    }
    int w = 0, h = 0;
    if (halfSizeDevelopment(File, &w, &h) < 0) {
        std::fprintf(stderr, "the decoder cannot develop %s\n", qPrintable(File));
        return false;
    }
    const bool hasPreview = previewExtraction(File, w, h) >= 0;
    const int pictures = hasPreview ? 2 : 1;
    ProgramRunner runner(program);
    runner.run({}, 0); // warm-up: the data folder made, the disk cache filled
    runner.run({File}, pictures);
    std::vector<double> bare, photoWindow, photoFirst, photoLast, preview, develop, ratioA, ratioB, extra;
    for (int i = 0; i < Runs; ++i) {
        const ProgramRun b = runner.run({}, 0);
        const ProgramRun p = runner.run({File}, pictures);
        const double pv = hasPreview ? previewExtraction(File, w, h) : 0;
        const double dv = halfSizeDevelopment(File);
        if (b.window < 0 || p.pictures < pictures || dv < 0) {
            std::fprintf(stderr, "run %d failed (window %.3f, pictures %d)\n", i, b.window, p.pictures);
            return false;
        }
        bare.push_back(b.window);
        photoWindow.push_back(p.window);
        photoFirst.push_back(p.first);
        photoLast.push_back(p.last);
        preview.push_back(pv);
        develop.push_back(dv);
        extra.push_back(p.pictures - pictures);
        if (hasPreview)
            ratioA.push_back(p.first / (b.window + pv));
        ratioB.push_back(p.last / (b.window + dv));
    }
    std::printf("\nopen: dravik %s (%dx%d half size), %d runs         %8s %8s %8s\n",
                qPrintable(QFileInfo(File).fileName()), w, h, Runs, "min", "median", "max");
    printRow("start-up: process start to the window painted", bare);
    if (hasPreview)
        printRow("embedded preview extraction and decode", preview);
    printRow("half-size development (decoder alone)", develop);
    printRow("dravik PHOTO: the window painted", photoWindow);
    if (hasPreview)
        printRow("dravik PHOTO: first pixels (embedded preview) painted", photoFirst);
    printRow("dravik PHOTO: developed picture painted", photoLast);
    printRow("pictures shown beyond the expected", extra, "");
    if (hasPreview)
        printRatio("a. first pixels / (start-up + preview)", ratioA, 1.5);
    printRatio("b. developed / (start-up + half-size development)", ratioB, 1.3);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sliders on the window built in this process

// When the zoom view has painted a picture it was not showing before: noted once the paint is
// through (the event loop's next turn).
class PicturePaintWatch : public QObject {
public:
    explicit PicturePaintWatch(dravik::app::ZoomImageView* View) : painted(View->pictureNumber()), FView(View)
    {
        View->viewport()->installEventFilter(this);
    }
    quint64 painted;
    Clock::time_point at {};

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && FView->pictureNumber() != painted && !FView->image().isNull()) {
            const quint64 n = FView->pictureNumber();
            QTimer::singleShot(0, this, [this, n] {
                if (n > painted) {
                    painted = n;
                    at = Clock::now();
                }
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    dravik::app::ZoomImageView* FView;
};

bool sliderFigures(const QString& File, int Runs)
{
    using namespace dravik;
    QTemporaryDir scratch;
    state::SettingsStore::SetLocationsForTest({scratch.filePath(QStringLiteral("settings.ini")),
                                               scratch.filePath(QStringLiteral("appdata")) + u'/',
                                               QCoreApplication::applicationDirPath() + QStringLiteral("/Data/")});
    app::ProgramWindow program = app::CreateProgramWindow();
    editor::TMainHelper& helper = *program.Helper;
    app::TMainForm& form = *program.Window;
    app::ZoomImageView* view = form.EditorZoomView()->ImgView32();
    form.show();
    if (!form.OpenPath(File))
        return false;
    const auto idle = [&] {
        return !helper.IsLoading() && !helper.IsBusy() && !helper.IsChangePending() && helper.ViewImage();
    };
    waitUntil(idle);
    PicturePaintWatch watch(view);
    auto* gamma = form.findChild<QSlider*>(QStringLiteral("TrackBarGamma"));
    auto* brightness = form.findChild<QSlider*>(QStringLiteral("TrackBarBrightness"));
    if (!gamma || !brightness || !helper.ViewImage())
        return false;

    // Moves a slider to Value and waits for the picture painted; seconds.
    const auto move = [&](QSlider* Slider, int Value) {
        waitUntil([&] { return idle() && watch.painted == view->pictureNumber(); });
        const quint64 before = view->pictureNumber();
        const auto t0 = Clock::now();
        Slider->setValue(Value);
        waitUntil([&] { return watch.painted > before; }, 2);
        return seconds(watch.at - t0);
    };

    raw::TPyLibraw decoder;
    if (!decoder.OpenRAWFile(File, false))
        return false;
    std::vector<double> gammaShown, redevelop, ratioGamma;
    const int gamma0 = gamma->value();
    for (int i = 0; i < Runs; ++i) {
        gammaShown.push_back(move(gamma, gamma0 + (i % 2 == 0 ? 20 : 40)));
        waitUntil(idle);
        // The floor: the same development by a decoder of its own that holds the file.
        *decoder.RAWParameters() = helper.RAWParameters();
        imaging::Bitmap32 developed;
        const auto t0 = Clock::now();
        if (!decoder.UpdateProcessedImage(&developed, 0, 0))
            return false;
        redevelop.push_back(since(t0));
        ratioGamma.push_back(gammaShown.back() / (0.150 + redevelop.back()));
    }
    std::vector<double> brightnessShown, corrections, paint, ratioBrightness;
    for (int i = 0; i < Runs; ++i) {
        brightnessShown.push_back(move(brightness, i % 2 == 0 ? 30 : 60));
        waitUntil(idle);
        // The floor: the corrections of the state shown on the developed picture kept, and one
        // repaint of the view.
        const editor::BitmapPtr source = helper.ImageFromLibraw();
        imaging::Bitmap32 out;
        auto t0 = Clock::now();
        pipeline::ApplyCorrections(helper.Document().state(), *source, out, true);
        corrections.push_back(since(t0));
        t0 = Clock::now();
        view->viewport()->repaint();
        paint.push_back(since(t0));
        ratioBrightness.push_back(brightnessShown.back() / (corrections.back() + paint.back()));
    }
    // The compare button's first press on the photograph: its compare image is developed then
    // (half size, a decoder of its own), shown when ready. Once per photograph, so once.
    auto* compare = form.findChild<QAbstractButton*>(QStringLiteral("ButtonCompare"));
    double compareShown = -1, compareFloor = -1;
    if (compare) {
        waitUntil([&] { return idle() && watch.painted == view->pictureNumber(); });
        const quint64 before = view->pictureNumber();
        const auto t0 = Clock::now();
        compare->pressed();
        waitUntil([&] { return watch.painted > before; }, 2);
        compareShown = seconds(watch.at - t0);
        compare->released();
        waitUntil(idle);
        compareFloor = halfSizeDevelopment(File);
    }
    std::printf("\nsliders on the window, %d runs                                 %8s %8s %8s\n", Runs, "min",
                "median", "max");
    printRow("gamma moved: new picture painted", gammaShown);
    printRow("re-development (decoder alone)", redevelop);
    printRow("brightness moved: new picture painted", brightnessShown);
    printRow("corrections on the developed picture", corrections);
    printRow("one repaint of the view", paint);
    if (compareShown >= 0)
        std::printf("  %-58s %8.3f s against a half-size development's %.3f s (%.2fx)\n",
                    "compare first pressed: the compare image painted", compareShown, compareFloor,
                    compareShown / compareFloor);
    printRatio("c. brightness / (corrections + one paint)", ratioBrightness, 1.5);
    printRatio("d. gamma / (150 ms + re-development)", ratioGamma, 1.3);
    helper.CancelAll();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dravik::app::ApplyDarkTheme(app);
    const QString sample
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dravik::test::samplePath(QStringLiteral("IMG_5952.CR2"));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (sample.isEmpty() || !QFile::exists(sample)) {
        std::fprintf(stderr, "sample not found (give a RAW file or set DRAVIK_SAMPLES_DIR)\n");
        return 2;
    }
    // A copy, so the per-folder memory never writes beside the shared samples.
    QTemporaryDir photos;
    const QString file = photos.filePath(QStringLiteral("photo.") + QFileInfo(sample).suffix());
    if (!QFile::copy(sample, file))
        return 2;
    std::printf("load before: %s", qPrintable(QString::fromLatin1([] {
        QFile f(QStringLiteral("/proc/loadavg"));
        return f.open(QIODevice::ReadOnly) ? f.readLine() : QByteArray("?\n");
    }())));
    if (!openFigures(file, runs) || !sliderFigures(file, runs))
        return 1;
    QFile f(QStringLiteral("/proc/loadavg"));
    std::printf("load after: %s", f.open(QIODevice::ReadOnly) ? f.readLine().constData() : "?\n");
    return 0;
}
