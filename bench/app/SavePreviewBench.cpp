// The save page's preview after a change of the JPEG quality on a 24-megapixel photograph, the
// whole picture in view: from the delay timer firing to the new preview shown (its reduced
// decoding painted, its size and quality written), as a ratio to one JPEG encoding of the same
// picture in the same process, run by run. Also the time until the whole picture is decoded too
// (the page idle again; the next run starts only then), and how often the page painted meanwhile.
//   bin/SavePreviewBench [runs]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSlider>
#include <QTimer>

#include "BenchEventLoop.h"
#include "TestSamples.h"
#include "output/ImageCodecs.h"
#include "output/TSaveImgManager.h"
#include "raw/TPyLibraw.h"
#include "save/TSavePage.h"
#include "state/TSaveParamState.h"
#include "widgets/TImageZoomForm.h"
#include "widgets/ZoomImageView.h"

using namespace dravik;
using bench::median;
using bench::waitUntil;

namespace {

// CPU time of the calling thread (the UI thread here) and of the whole process, in ms.
double cpuMs(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// IMG_5952.CR2 developed and enlarged to 6000 x 4000; a synthetic picture without the sample.
std::shared_ptr<imaging::Bitmap32> photograph()
{
    auto bmp = std::make_shared<imaging::Bitmap32>();
    const QString path = test::samplePath(QStringLiteral("IMG_5952.CR2"));
    raw::TPyLibraw decoder;
    if (!path.isEmpty() && decoder.OpenRAWFile(path, false) && decoder.UpdateProcessedImage(bmp.get(), 0, 0)) {
        output::TSaveImgManager m;
        m.AssignBitmap32(*bmp, nullptr);
        m.Resample(6000, 4000, output::ResampleFilter::Bicubic);
        m.ToBitmap32(bmp.get());
        std::printf("image: IMG_5952.CR2 developed, enlarged to 6000x4000\n");
        return bmp;
    }
    bmp->setSize(6000, 4000);
    uint32_t s = 12345;
    for (int y = 0; y < 4000; ++y)
        for (int x = 0; x < 6000; ++x) {
            s = s * 1664525u + 1013904223u;
            bmp->setPixel(x, y, imaging::makeColor(uint8_t(x / 24 + (s >> 29)), uint8_t(y / 16 + (s >> 30)), uint8_t((x ^ y) & 255)));
        }
    std::printf("image: synthetic 6000x4000 (sample IMG_5952.CR2 not found)\n");
    return bmp;
}


// Counts paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const auto image = photograph();

    // Reference: one JPEG encoding of the picture at the same quality.
    output::Image24 rgb;
    rgb.resize(image->width(), image->height());
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint32_t c = image->pixel(x, y);
            rgb.row(y)[3 * x] = imaging::redOf(c);
            rgb.row(y)[3 * x + 1] = imaging::greenOf(c);
            rgb.row(y)[3 * x + 2] = imaging::blueOf(c);
        }

    app::TSavePage page;
    page.resize(1200, 800);
    page.show();
    page.setSource({[image] { return image; }, [] { return raw::TEXIFData{}; }, [] { return QString(); }, [] {}});
    page.setDialogRunner([](QDialog&) { return 0; });
    page.PhotographChanged(QSize(image->width(), image->height()), true);
    page.EnterPage();
    waitUntil([&page] { return page.PreviewCount() >= 1 && !page.PreviewPending(); }, 1);

    // The whole photograph in view, as the editor's fitted view hands its zoom to the preview.
    auto* optimisedView = page.findChild<app::TImageZoomForm*>(QStringLiteral("ImgViewSaveOptim"));
    if (optimisedView)
        optimisedView->ScaleFitImg();

    PaintCounter counter;
    page.installEventFilter(&counter);
    // Something on the page repaints while the preview is computed: a progress notice blinking.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &page, [&page] { page.update(); });
    ticker.start(100); // a progress notice repainted ten times a second

    auto* bar = page.findChild<QSlider*>(QStringLiteral("TrackBarJPEGQuality"));
    std::vector<double> preview, previewShown, encode, uiCpu, processCpu;
    int paints = 0;
    for (int i = 0; i < runs; ++i) {
        const int quality = 90 - (i % 2) * 5;
        QElapsedTimer t;
        t.start();
        const output::Bytes jpeg = output::encodeJpeg(rgb, quality, 0);
        encode.push_back(t.nsecsElapsed() / 1e6);
        if (jpeg.empty())
            return 1;

        bar->setValue(quality);
        const int before = page.PreviewCount();
        counter.paints = 0;
        const double ui0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        double uiShown = 0, processShown = 0;
        t.restart();
        page.TimerChangeSaveParamsTimer(); // the delay timer fires
        double shown = -1;
        // The event loop sleeps between events as the program's does; the time is taken as the
        // preview is shown, the page idle again is looked at every 2 ms.
        const QMetaObject::Connection ready = QObject::connect(&page, &app::TSavePage::previewReady, [&] {
            if (shown >= 0)
                return;
            shown = t.nsecsElapsed() / 1e6;
            uiShown = cpuMs(CLOCK_THREAD_CPUTIME_ID) - ui0;
            processShown = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
        });
        waitUntil([&] { return page.PreviewCount() != before && !page.PreviewPending(); }, 2);
        QObject::disconnect(ready);
        uiCpu.push_back(uiShown);
        processCpu.push_back(processShown);
        preview.push_back(t.nsecsElapsed() / 1e6);
        previewShown.push_back(shown);
        paints += counter.paints;
    }
    // The worker's part alone, for the record.
    std::vector<double> job;
    for (int i = 0; i < runs; ++i) {
        app::SavePreviewJob j;
        j.Image = image;
        j.Params.JpegParamsManual = true;
        j.Params.JpegMnlQuality = 90 - (i % 2) * 5;
        j.ScreenBox = QSize(1200, 800);
        j.ReducedFirst = true; // as the page asks while the whole picture is in view
        QElapsedTimer t;
        t.start();
        const app::SavePreviewResult r = app::RunSavePreviewJob(j);
        job.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("worker's job alone, reduced first (median): %8.1f ms\n", median(job));
    {
        // Where the job's time goes: the JPEG is encoded from the bitmap's own pixels and decoded
        // into the preview's bitmap on a second thread while it is written.
        std::vector<double> enc, dec, both, reduced;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const output::Bytes jpeg = output::encodeJpeg(*image, 85, 0);
            enc.push_back(t.nsecsElapsed() / 1e6);
            imaging::Bitmap32 out;
            t.restart();
            output::decodeJpegToBitmap32(jpeg.data(), jpeg.size(), out);
            dec.push_back(t.nsecsElapsed() / 1e6);
            imaging::Bitmap32 small;
            t.restart();
            output::decodeJpegToBitmap32(jpeg.data(), jpeg.size(), small,
                                         output::EighthsToCover(image->width(), image->height(), QSize(1200, 800)));
            reduced.push_back(t.nsecsElapsed() / 1e6);
            imaging::Bitmap32 decoded;
            t.restart();
            output::encodeJpegDecoding(*image, 85, 0, {}, decoded);
            both.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("  encode from the bitmap %.1f, decode into a new bitmap %.1f, decode reduced to cover 1200x800 %.1f,"
                    " encode and decode whole at once %.1f ms (medians)\n",
                    median(enc), median(dec), median(reduced), median(both));
    }
    const double p = median(preview), e = median(encode);
    if (const auto* view = page.findChild<app::TImageZoomForm*>(QStringLiteral("ImgViewSaveOptim")))
        std::printf("preview size: %dx%d, painted from %dx%d at %.1f %%\n", view->Bitmap().width(),
                    view->Bitmap().height(), view->ImgView32()->paintedImageSize().width(),
                    view->ImgView32()->paintedImageSize().height(), view->CurrentZoom());
    const state::TSaveParamState form = page.SaveStateFromForm();
    std::printf("JPEG settings: %s, quality %d, smoothing %d\n", form.JpegParamsManual ? "fixed quality" : "size limit",
                form.JpegMnlQuality, form.JpegSmooth);
    std::printf("runs: %d\n", runs);
    std::printf("one JPEG encoding (median)      : %8.1f ms\n", e);
    std::printf("timer to new preview shown (median): %8.1f ms\n", median(previewShown));
    std::printf("timer to whole picture decoded too  : %8.1f ms (the page idle again)\n", p);
    std::vector<double> ratios, idle;
    for (size_t i = 0; i < preview.size(); ++i) {
        ratios.push_back(previewShown[i] / encode[i]);
        idle.push_back(preview[i] / encode[i]);
    }
    std::printf("ratio preview shown / encoding  : %8.2f  (medians)\n", median(previewShown) / e);
    std::printf("  run by run, min / median / max: %.2f / %.2f / %.2f  (target: at most 2.3 in every run)\n",
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("ratio page idle again / encoding: %.2f / %.2f / %.2f  (min / median / max, for the record)\n",
                *std::min_element(idle.begin(), idle.end()), median(idle), *std::max_element(idle.begin(), idle.end()));
    std::printf("paints of the page meanwhile    : %8.1f per preview\n", double(paints) / runs);
    std::printf("CPU until shown (medians)       : UI thread %.1f ms, whole process %.1f ms\n", median(uiCpu),
                median(processCpu));
    return 0;
}
