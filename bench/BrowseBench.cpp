// The browser's folder listing and thumbnail loader, as ratios against references run in the
// same process:
//   listing   ShowFolder's listing (RAW files + visible sub-folders, natural order) of a folder of
//             2 000 RAW files, against QDir::entryList with the extension filters sorted with
//             NaturalCompare (target: at most 2x); median of 15 runs each
//   thumbnail the loader's read of one thumbnail at the default cell size (decoder + fit into the
//             box), against LibRaw's own libraw_open_file + libraw_unpack_thumb plus the same
//             reduced-scale JPEG decode (target: at most 1.5x); median per sample
//   threads   thumbnails per second of the loader with two decoder threads against one, on a
//             folder of 240 files (target: at least 1.6x; needs two free cores)
//   memory    bytes held by the pictures of a folder of 2 000 files at the largest size (200 %)
// Usage: BrowseBench [samples folder]   (default: the shared samples)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <libraw/libraw.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "FolderFixture.h"
#include "BenchSamples.h"
#include "TestSamples.h"
#include "browse/FolderListing.h"
#include "browse/RawExtensions.h"
#include "browse/TThreadPreview.h"
#include "browse/ThumbSizeMath.h"
#include "imaging/ImageAdjustments.h"
#include "imaging/JpegDecode.h"
#include "raw/TPyLibraw.h"
#include "state/NaturalCompare.h"

using namespace dravik;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeMs(const std::function<void()>& fn)
{
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A folder of `count` hard links to the samples, named IMG_0001.<ext> ... in shuffled order.
QString fillFolder(const QTemporaryDir& tmp, const QString& name, const QStringList& samples, int count)
{
    const QString dir = tmp.filePath(name);
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        const QString& s = samples[i % samples.size()];
        const QString target = dir + QStringLiteral("/IMG_%1.").arg((i * 7919) % count + 1, 4, 10, QLatin1Char('0'))
                               + QFileInfo(s).suffix();
        test::linkOrCopy(s, target);
    }
    return dir;
}

struct Box : browse::IThumbGridView {
    int w, h;
    Box(int W, int H) : w(W), h(H) {}
    int FirstVisibleCell() const override { return 0; }
    int ThumbWidth() const override { return w; }
    int ThumbHeight() const override { return h; }
};

// Loads a whole folder with the loader; returns milliseconds and leaves the cells in grid.
double loadFolder(const QString& dir, int threads, const Box& box, browse::TBrowserGridModel& grid)
{
    browse::TThreadPreview loader(threads);
    // A real event loop: it sleeps until a hand-over arrives, leaving the cores to the decoders.
    QEventLoop loop;
    QObject::connect(&loader, &browse::TThreadPreview::OnFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QStringList subfolders;
    auto folder = std::make_shared<imaging::Bitmap32>(188, 156);
    folder->fill(0xFF808080u);
    auto none = std::make_shared<imaging::Bitmap32>(100, 75);
    none->fill(0xFF404040u);
    Box view = box;
    const auto t0 = Clock::now();
    loader.ShowFolder(dir, &grid, &view, false, none, folder, folder, subfolders);
    loop.exec();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void benchListing(const QStringList& samples)
{
    QTemporaryDir tmp;
    const QString dir = fillFolder(tmp, QStringLiteral("big"), samples, 2000);
    QStringList filters;
    for (const QString& e : browse::RawExtensions())
        filters << u'*' + e;
    std::vector<double> ours;
    std::vector<double> reference;
    int listed = 0;
    for (int round = 0; round < 15; ++round) {
        ours.push_back(timeMs([&] {
            QStringList files;
            QStringList names;
            QStringList paths;
            browse::ListFolder(dir, nullptr, &files, -1);
            browse::ListSubfolders(dir, names, paths);
            listed = int(files.size());
        }));
        reference.push_back(timeMs([&] {
            QStringList files = QDir(dir).entryList(filters, QDir::Files | QDir::Hidden, QDir::NoSort);
            std::sort(files.begin(), files.end(),
                      [](const QString& a, const QString& b) { return state::NaturalCompare(a, b) < 0; });
        }));
    }
    std::printf("listing   %d files: ours %.2f ms, QDir+NaturalCompare %.2f ms, ratio %.2f\n", listed, median(ours),
                median(reference), median(ours) / median(reference));
}

bool libRawReference(const QString& file, int w, int h)
{
    libraw_data_t* lr = libraw_init(0);
    bool ok = libraw_open_file(lr, QFile::encodeName(file).constData()) == LIBRAW_SUCCESS
              && libraw_unpack_thumb(lr) == LIBRAW_SUCCESS;
    if (ok && lr->thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG) {
        imaging::Bitmap32 b;
        QString error;
        ok = imaging::DecodeJpegScaled(reinterpret_cast<const uint8_t*>(lr->thumbnail.thumb), lr->thumbnail.tlength, w,
                                       h, b, error);
    }
    libraw_close(lr);
    return ok;
}

void benchThumbnail(const QStringList& samples)
{
    const browse::TThumbCellSize cell = browse::ThumbCellSizeForTrackBar(0);
    const int w = cell.Width - 8;
    const int h = cell.Height - 8;
    const browse::ThumbnailReader reader = browse::TThreadPreview::RawThumbnailReader();
    std::vector<double> ratios;
    for (const QString& s : samples) {
        imaging::Bitmap32 probe;
        raw::TPyLibraw probeDecoder;
        if (!probeDecoder.LoadThumbnailToIEBitmap(&probe, s, w, h))
            continue; // no embedded thumbnail: developed instead (ThumbnailBench), nothing to compare here
        std::vector<double> ours;
        std::vector<double> reference;
        for (int round = 0; round < 15; ++round) {
            ours.push_back(timeMs([&] {
                imaging::Bitmap32 b;
                reader(b, s, w, h);
                if (b.width() > w || b.height() > h)
                    imaging::ResizeBitmap32(&b, w, h, true);
            }));
            reference.push_back(timeMs([&] { libRawReference(s, w, h); }));
        }
        const double r = median(ours) / median(reference);
        ratios.push_back(r);
        std::printf("thumbnail %-36s ours %.2f ms, LibRaw %.2f ms, ratio %.2f\n", qPrintable(QFileInfo(s).fileName()),
                    median(ours), median(reference), r);
    }
    std::printf("thumbnail median ratio %.2f over %zu samples\n", median(ratios), ratios.size());
}

double cpuMs()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

void benchThreads(const QStringList& samples)
{
    QTemporaryDir tmp;
    const QString dir = fillFolder(tmp, QStringLiteral("threads"), samples, 240);
    const Box box(139, 102);
    std::vector<double> one;
    std::vector<double> two;
    double cpuOne = 0;
    double cpuTwo = 0;
    for (int round = 0; round < 3; ++round) {
        browse::TBrowserGridModel a;
        browse::TBrowserGridModel b;
        double c0 = cpuMs();
        one.push_back(loadFolder(dir, 1, box, a));
        cpuOne += cpuMs() - c0;
        c0 = cpuMs();
        two.push_back(loadFolder(dir, 2, box, b));
        cpuTwo += cpuMs() - c0;
    }
    double wallOne = 0;
    double wallTwo = 0;
    for (double v : one)
        wallOne += v;
    for (double v : two)
        wallTwo += v;
    // CPU time over wall time tells how many cores the process really got.
    std::printf("threads   240 files: one thread %.0f ms (%.0f/s, %.2f cores busy), two threads %.0f ms (%.0f/s, %.2f"
                " cores busy), speed-up %.2f on %d cores\n",
                median(one), 240000 / median(one), cpuOne / wallOne, median(two), 240000 / median(two),
                cpuTwo / wallTwo, median(one) / median(two), QThread::idealThreadCount());
}

void benchMemory(const QStringList& samples)
{
    QTemporaryDir tmp;
    const QString dir = fillFolder(tmp, QStringLiteral("memory"), samples, 2000);
    const browse::TThumbCellSize cell = browse::ThumbCellSizeForTrackBar(100);
    const Box box(cell.Width - 8, cell.Height - 8);
    browse::TBrowserGridModel grid;
    const double ms = loadFolder(dir, 2, box, grid);
    size_t bytes = 0;
    size_t largest = 0;
    int pictures = 0;
    const void* shared = nullptr;
    for (int i = 0; i < grid.Count(); ++i) {
        const browse::TBrowserCell& c = grid.Cell(i);
        if (!c.Picture || c.Tag != browse::ctFile)
            continue;
        const size_t n = c.Picture->pixelCount() * 4;
        bytes += n;
        largest = std::max(largest, n);
        ++pictures;
        shared = c.Picture.get();
    }
    (void)shared;
    std::printf("memory    2000 files at 200%% (box %dx%d): %d thumbnails, %.1f MB of pixels, largest %.0f KB,"
                " loaded in %.1f s\n",
                box.w, box.h, pictures, double(bytes) / 1048576.0, double(largest) / 1024.0, ms / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : test::samplesDir();
    const QStringList samples = bench::RawSamplesIn(folder);
    if (samples.isEmpty()) {
        std::fprintf(stderr, "no RAW samples in %s\n", qPrintable(folder));
        return 1;
    }
    benchListing(samples);
    benchThumbnail(samples);
    // The loader's folder figures are of embedded thumbnails; files without one are developed
    // (ThumbnailBench measures that) and would swamp them.
    QStringList embedded;
    for (const QString& s : samples) {
        imaging::Bitmap32 probe;
        raw::TPyLibraw decoder;
        if (decoder.LoadThumbnailToIEBitmap(&probe, s, 139, 102))
            embedded << s;
    }
    if (embedded.isEmpty())
        embedded = samples;
    benchThreads(embedded);
    benchMemory(embedded);
    return 0;
}
