// dravik-cli convert: batch conversion of RAW files with the batch worker, from the shell.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "CliCommon.h"
#include "batch/MemoryBudget.h"
#include "batch/TThreadBatch.h"
#include "raw/TPyLibraw.h"
#include "state/SettingsStore.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"
#include "state/TProjectFile.h"
#include "state/TSaveParamState.h"

namespace dravik::cli {

namespace {

using batch::TFileOutcome;
using batch::TThreadBatch;

// Set by the SIGINT handler and polled by the folder loop and the wait loop. It is atomic so the
// handler's write is seen by the main thread.
std::atomic<bool> gInterrupted{false};

extern "C" void onInterrupt(int)
{
    gInterrupted = true;
    // Restoring the default after the first signal lets a second Ctrl+C end the process without
    // waiting for files in progress.
    std::signal(SIGINT, SIG_DFL); // a second Ctrl+C ends the program at once
}

const char* const kUsage =
    "usage: dravik-cli convert (--auto | --own | --editor-preset PRESET)\n"
    "         (--save-preset PRESET | --format jpg|png|bmp|tif [--quality N | --limit-kb N]\n"
    "          [--smooth N] [--size WxH | --percent N] [--linear|--bicubic])\n"
    "         --out DIR [--jobs N] [--memory MB] [--no-exif] [--shard K/N] [--files-from LIST] FILES...\n"
    "  --auto            develop with the camera's settings (black level 0), no corrections\n"
    "  --own             each photograph's remembered editor settings (as the editor saves it),\n"
    "                    the camera's settings for a photograph never edited\n"
    "  --editor-preset   an editor preset: development, corrections and levels\n"
    "                    (a PRESET is a .dkpf file, or the name of one of the user's presets)\n"
    "  --save-preset     a save preset; or give the save settings directly:\n"
    "  --format          output format (default settings: JPEG quality 80, 100 %, bicubic)\n"
    "  --quality N       JPEG quality 1..100\n"
    "  --limit-kb N      the highest JPEG quality of 100, 90, ..., 10 that stays under N KB\n"
    "  --smooth N        JPEG input smoothing 0..100\n"
    "  --size WxH        a box the photograph fits into with its proportions, never enlarged;\n"
    "                    WxH for photographs of that orientation, turned for the other\n"
    "  --percent N       size in per cent, 1..100\n"
    "  --jobs N          files converted at once (default: as many as there are cores and as\n"
    "                    fit into the memory available, at the measured peak for the size of\n"
    "                    the photographs; a photograph that would not fit waits for the others)\n"
    "  --memory MB       the memory the run may take (default: what the machine and the\n"
    "                    process's control group have available)\n"
    "  --files-from LIST the files to convert, one a line, after those given as arguments;\n"
    "                    - reads standard input; blank lines are ignored\n"
    "  --shard K/N       convert only this process's share, K of 0..N-1, of all the files:\n"
    "                    N processes with the same list and output folder, together, write\n"
    "                    exactly the files one run writes, numbered names included\n"
    "  --no-exif         leave the shooting data out of JPEG and TIFF files\n"
    "Existing files in DIR are never replaced: a taken name gets \"(1)\", \"(2)\", ...\n"
    "Exit status: 0 all written, 1 some file not converted, 2 bad arguments or an output folder\n"
    "that cannot take files (checked before anything is developed), 130 interrupted.\n";

// Prints the problem followed by the full usage text and returns 2, the status the usage text
// gives for bad arguments.
int usageError(const QString& message)
{
    std::fprintf(stderr, "dravik-cli convert: %s\n%s", qPrintable(message), kUsage);
    return 2;
}

// The number in text when it lies in [lo, hi].
bool readInt(const QString& text, int lo, int hi, int* out)
{
    const std::optional<int> v = parseIntInRange(text, lo, hi);
    if (v)
        *out = *v;
    return bool(v);
}

// The parsed command line. A value of -1, or 0 for the sizes, jobs and memory, marks an option
// that was not given, which is how the checks and saveStateFromOptions tell an absent option from
// a value.
struct Options {
    enum class Source { None, Auto, Own, Preset } source = Source::None;
    QString editorPreset;
    QString savePreset;
    QString format;
    int quality = -1;
    int limitKb = -1;
    int smooth = -1;
    int width = 0, height = 0;
    int percent = -1;
    int interp = -1; // TInterpAlg
    QString outDir;
    int jobs = 0;
    qint64 memoryMb = 0;
    bool exif = true;
    // The defaults, shard 0 of 1, keep every file in this process.
    int shard = 0, shards = 1;
    QStringList filesFrom;
    QStringList files;
};

// Returns an empty string on success, else the problem.
QString parseOptions(const QStringList& args, Options& o)
{
    // Every source option is counted, so a repeated --auto counts twice and is refused just like
    // two different sources.
    int sources = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Consumes the next argument as this option's value by advancing i; returns false when the
        // option is the last argument.
        auto value = [&](QString* out) -> bool {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--auto")) {
            o.source = Options::Source::Auto;
            ++sources;
        } else if (a == QLatin1String("--own")) {
            o.source = Options::Source::Own;
            ++sources;
        } else if (a == QLatin1String("--editor-preset")) {
            if (!value(&o.editorPreset))
                return QStringLiteral("--editor-preset needs a file");
            o.source = Options::Source::Preset;
            ++sources;
        } else if (a == QLatin1String("--save-preset")) {
            if (!value(&o.savePreset))
                return QStringLiteral("--save-preset needs a file");
        } else if (a == QLatin1String("--format")) {
            if (!value(&o.format))
                return QStringLiteral("--format needs jpg, png, bmp or tif");
            o.format = o.format.toLower();
            // "jpeg" and "tiff" are folded to their short names before the check, so only the four
            // names listed pass.
            if (o.format == QLatin1String("jpeg"))
                o.format = QStringLiteral("jpg");
            if (o.format == QLatin1String("tiff"))
                o.format = QStringLiteral("tif");
            if (!QStringList{"jpg", "png", "bmp", "tif"}.contains(o.format))
                return QStringLiteral("unknown format '%1'").arg(o.format);
        } else if (a == QLatin1String("--quality")) {
            if (!value(&v) || !readInt(v, 1, 100, &o.quality))
                return QStringLiteral("--quality needs a number from 1 to 100");
        } else if (a == QLatin1String("--limit-kb")) {
            if (!value(&v) || !readInt(v, 1, 99999, &o.limitKb))
                return QStringLiteral("--limit-kb needs a number from 1 to 99999");
        } else if (a == QLatin1String("--smooth")) {
            if (!value(&v) || !readInt(v, 0, 100, &o.smooth))
                return QStringLiteral("--smooth needs a number from 0 to 100");
        } else if (a == QLatin1String("--size")) {
            if (!value(&v))
                return QStringLiteral("--size needs WxH");
            // Lowercasing accepts "1920X1080"; anything other than exactly two numeric parts, such
            // as "1920x" or "1x2x3", is refused.
            const QStringList wh = v.toLower().split(QLatin1Char('x'));
            if (wh.size() != 2 || !readInt(wh[0], 1, 99999, &o.width) || !readInt(wh[1], 1, 99999, &o.height))
                return QStringLiteral("--size needs WxH with sides from 1 to 99999");
        } else if (a == QLatin1String("--percent")) {
            if (!value(&v) || !readInt(v, 1, 100, &o.percent))
                return QStringLiteral("--percent needs a number from 1 to 100");
        } else if (a == QLatin1String("--linear")) {
            o.interp = state::iaLinear;
        } else if (a == QLatin1String("--bicubic")) {
            o.interp = state::iaBicubic;
        } else if (a == QLatin1String("--out")) {
            if (!value(&o.outDir))
                return QStringLiteral("--out needs a folder");
        } else if (a == QLatin1String("--jobs")) {
            if (!value(&v) || !readInt(v, 1, 256, &o.jobs))
                return QStringLiteral("--jobs needs a number from 1 to 256");
        } else if (a == QLatin1String("--memory")) {
            int mb = 0;
            // The value is read as an int, so the upper bound 1<<30 still fits. It is stored in
            // qint64 so that converting megabytes to bytes later cannot overflow.
            if (!value(&v) || !readInt(v, 16, 1 << 30, &mb))
                return QStringLiteral("--memory needs a number of megabytes from 16 up");
            o.memoryMb = mb;
        } else if (a == QLatin1String("--files-from")) {
            if (!value(&v) || v.isEmpty())
                return QStringLiteral("--files-from needs a file, or - for standard input");
            o.filesFrom << v;
        } else if (a == QLatin1String("--shard")) {
            // A missing value leaves an empty list, which fails the size check with the same
            // message. N is read first so that K's upper bound can use it: "3/4" gives shard 3 of
            // 4, while "4/4" is refused.
            const QStringList kn = value(&v) ? v.split(QLatin1Char('/')) : QStringList();
            if (kn.size() != 2 || !readInt(kn[1], 1, 1000000, &o.shards) || !readInt(kn[0], 0, o.shards - 1, &o.shard))
                return QStringLiteral("--shard needs K/N with 0 <= K < N");
        } else if (a == QLatin1String("--no-exif")) {
            o.exif = false;
        } else if (a == QLatin1String("--")) {
            // Everything after "--" is taken as a file, even text that starts with dashes, and
            // parsing stops there.
            o.files += args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option '%1'").arg(a);
        } else {
            o.files << a;
        }
    }
    // Options may come in any order, so the combination rules are checked only after the whole
    // loop.
    if (sources != 1)
        return QStringLiteral("give exactly one of --auto, --own, --editor-preset");
    const bool direct = !o.format.isEmpty();
    const bool directDetails = o.quality >= 0 || o.limitKb >= 0 || o.smooth >= 0 || o.width > 0 || o.percent >= 0 || o.interp >= 0;
    // This is true when both --save-preset and --format are given, or neither, and both cases are
    // refused.
    if (o.savePreset.isEmpty() == !direct)
        return QStringLiteral("give either --save-preset or --format");
    // Quality, size and interpolation details are accepted only with --format, because a save
    // preset carries its own values for them.
    if (!direct && directDetails)
        return QStringLiteral("--quality, --limit-kb, --smooth, --size, --percent, --linear and --bicubic go with --format");
    if (o.quality >= 0 && o.limitKb >= 0)
        return QStringLiteral("give --quality or --limit-kb, not both");
    if (o.width > 0 && o.percent >= 0)
        return QStringLiteral("give --size or --percent, not both");
    if (o.outDir.isEmpty())
        return QStringLiteral("--out is required");
    if (o.files.isEmpty() && o.filesFrom.isEmpty())
        return QStringLiteral("no files given");
    if (o.filesFrom.count(QStringLiteral("-")) > 1)
        return QStringLiteral("standard input can be read once");
    return {};
}

state::TSaveParamState saveStateFromOptions(const Options& o)
{
    // Starts from the standard automatic save settings, so only the options actually given
    // override them.
    state::TSaveParamState s = state::StandardAutoSaveState();
    s.ImgFormat = o.format == QLatin1String("png")   ? state::ifPNG
                  : o.format == QLatin1String("bmp") ? state::ifBMP
                  : o.format == QLatin1String("tif") ? state::ifTIFF
                                                     : state::ifJPEG;
    if (o.quality >= 0) {
        s.JpegParamsManual = true;
        s.JpegMnlQuality = o.quality;
    }
    if (o.limitKb >= 0) {
        s.JpegParamsManual = false;
        s.JpegLimitSize = o.limitKb;
    }
    if (o.smooth >= 0)
        s.JpegSmooth = o.smooth;
    if (o.width > 0) {
        s.SizeSetPixels = true;
        s.SizePixels = {o.width, o.height};
        // Orientation is taken from the box: 1080x1920 counts as portrait, and equal sides count
        // as landscape.
        s.PortraitOrientation = o.width < o.height;
    }
    if (o.percent >= 0) {
        s.SizeSetPixels = false;
        s.SizePercent = o.percent;
    }
    if (o.interp >= 0)
        s.InterpAlg = state::TInterpAlg(o.interp);
    return s;
}

// Reports per-file results delivered through the batch callbacks, each printing method holding
// FMutex while it writes. On a terminal it keeps one bar line redrawn in place and prints only
// problems above it; otherwise it prints one "[done/total]" line per file.
class Progress {
public:
    Progress(int total, bool tty, int jobs) : FTotal(total), FTty(tty), FJobs(jobs) {}

    void fileDone(const batch::TBatchFileReport& r)
    {
        std::lock_guard lock(FMutex);
        ++FDone;
        QString line;
        if (r.Outcome == TFileOutcome::Written)
            line = QStringLiteral("%1 -> %2").arg(r.FileName, QDir::toNativeSeparators(r.OutputFile));
        else if (r.Outcome == TFileOutcome::Skipped)
            line = QStringLiteral("%1: skipped, not a RAW file that can be opened (%2)").arg(r.FileName, r.Message);
        else
            line = QStringLiteral("%1: FAILED: %2").arg(r.FileName, r.Message);
        if (FTty) {
            // Problems stay on the screen; written files only move the bar.
            if (r.Outcome != TFileOutcome::Written)
                std::fprintf(stderr, "\r\033[K%s\n", qPrintable(line));
            drawBar(r.FileName);
        } else {
            std::fprintf(stderr, "[%d/%d] %s\n", FDone, FTotal, qPrintable(line));
        }
        std::fflush(stderr);
    }

    // A file whose folder could not be converted at all (the reason is printed once before).
    void notStarted(const QString& path)
    {
        std::lock_guard lock(FMutex);
        std::fprintf(stderr, "%s%s: not converted\n", FTty ? "\r\033[K" : "",
                     qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stderr);
    }

    void runError(const batch::TBatchError& e)
    {
        std::lock_guard lock(FMutex);
        std::fprintf(stderr, "%serror: %s: %s\n", FTty ? "\r\033[K" : "", qPrintable(e.Kind), qPrintable(e.Message));
    }

    void start()
    {
        if (FTty)
            drawBar(QString());
    }

    void finish(const batch::TBatchSummary& s, double seconds, bool interrupted)
    {
        if (FTty)
            std::fprintf(stderr, "\r\033[K");
        // NotStarted counts files the summary did not reach; it is shown only when some remain,
        // for example after an interruption.
        const int notDone = s.NotStarted();
        std::fprintf(stderr, "%s %d of %d files: %d written, %d skipped, %d failed%s in %.1f s\n",
                     interrupted ? "Interrupted after" : "Converted", s.Finished, s.Total, s.Written, s.Skipped,
                     s.Failed, notDone > 0 ? qPrintable(QStringLiteral(", %1 not started").arg(notDone)) : "", seconds);
    }

private:
    void drawBar(const QString& last)
    {
        constexpr int kWidth = 30;
        // Integer scaling: 7 of 12 files at width 30 gives 17 '#' and 13 '.'; a total of 0 draws a
        // full bar instead of dividing by zero.
        const int filled = FTotal > 0 ? FDone * kWidth / FTotal : kWidth;
        std::fprintf(stderr, "\r\033[K[%s%s] %d/%d, %d %s %s", QByteArray(filled, '#').constData(),
                     QByteArray(kWidth - filled, '.').constData(), FDone, FTotal, FJobs, FJobs == 1 ? "job" : "jobs",
                     qPrintable(last));
    }

    std::mutex FMutex;
    int FTotal;
    bool FTty;
    int FJobs;
    int FDone = 0;
};

// Reads one preset file into entry; false with the reason when it cannot be read.
bool loadPresetFile(const QString& path, state::TParamsType type, state::TPresetEntry& entry, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("no such file, nor a preset of that name");
        return false;
    }
    // The file does not say which kind of preset it is; a setting only that kind stores does.
    {
        state::TProjectFile file;
        file.SetFileName(path);
        // Used as the default for a missing key, so kindFound is true only when the value read
        // differs from it.
        const QString missing = QStringLiteral("\x01");
        bool kindFound = false;
        try {
            // A file that cannot be opened leaves kindFound false and is reported as not a preset
            // of the requested kind.
            if (file.OpenFile(true, false, 0, false)) {
                if (state::TElementDocXML* root = file.GetRoot())
                    kindFound = file.ReadString(root, type == state::ptSave ? QStringLiteral("Format")
                                                                            : QStringLiteral("WhiteBalance"),
                                                missing) != missing;
                file.CloseFile();
            }
        } catch (const std::exception& e) {
            *error = QString::fromStdString(e.what());
            return false;
        }
        if (!kindFound) {
            *error = type == state::ptSave ? QStringLiteral("not a save preset") : QStringLiteral("not an editor preset");
            return false;
        }
    }
    state::TPresets list;
    // An empty folder is passed because the list only reads the single file given below.
    list.Init(QString(), type);
    try {
        if (!list.ReadFromFile(path) || list.Count() == 0) {
            *error = QStringLiteral("not a preset file");
            return false;
        }
    } catch (const std::exception& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
    // When the file holds several entries, the last one read is taken.
    entry = *list.Entry(list.Count() - 1);
    return true;
}

// Appends the paths of a list file (one a line, - for standard input) to files. Blank lines and
// a line end of \r\n are allowed; names are taken as the file system spells them.
bool readFileList(const QString& list, QStringList& files, QString* error)
{
    QFile f;
    const bool stdinList = list == QLatin1String("-");
    // Standard input is opened as the already open stream; otherwise the comma operator sets the
    // file name and then opens it inside the one condition.
    if (stdinList ? !f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(list), !f.open(QIODevice::ReadOnly))) {
        *error = f.errorString();
        return false;
    }
    // A folder named as the list is refused with its own message.
    if (!stdinList && QFileInfo(list).isDir()) {
        *error = QStringLiteral("a folder, not a list");
        return false;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return false;
    }
    // Each line loses a trailing \r, so lists with \r\n line ends give the same names.
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Trimming is used only for the blank-line test, so spaces at either end of a name are
        // kept.
        if (line.trimmed().isEmpty())
            continue;
        files << QFile::decodeName(line);
    }
    return true;
}

// How many files a run converts at once and the memory it keeps them within.
struct Workers {
    // Always at least 1: either the explicit --jobs value or the bounded choice made in
    // chooseWorkers.
    int Jobs = 1;
    qint64 Budget = 0;      // for the batch: 0 when an explicit --jobs is honoured as given
    qint64 Available = -1;  // what the run may take, -1 unknown
    qint64 Peak = 0;        // the measured peak of the largest photograph looked at
    // Raw width times height; 0 when no header among those looked at could be read.
    qint64 LargestPixels = 0;
    int Fit = 0;            // developments of that size that fit at once
};

// The largest sensor of up to 64 files spread over the list, from their headers alone: enough to
// size the workers; the batch itself checks every photograph before developing it.
qint64 largestPixels(const QStringList& files)
{
    // Files are looked at with a step of n/64 (at least 1); for example 640 files give step 10 and
    // look at indices 0, 10, ..., 630.
    constexpr int kLooked = 64;
    const int n = int(files.size());
    const int step = std::max(1, n / kLooked);
    qint64 largest = 0;
    for (int i = 0; i < n; i += step) {
        raw::TRawSizes sizes;
        // A file whose header cannot be read is passed over and leaves the largest size as it was.
        if (raw::TPyLibraw::ReadRawSizes(files[i], sizes))
            largest = std::max(largest, qint64(sizes.RawWidth) * sizes.RawHeight);
    }
    return largest;
}

Workers chooseWorkers(const Options& o, const QStringList& files)
{
    Workers w;
    // --memory is converted from megabytes to bytes; without it, the memory reported as available
    // is used.
    w.Available = o.memoryMb > 0 ? o.memoryMb * 1024 * 1024 : batch::AvailableMemoryBytes();
    w.LargestPixels = largestPixels(files);
    // Nothing readable: the files are reported one by one and nothing big is developed.
    w.Peak = batch::DevelopmentPeakBytes(std::max<qint64>(1, w.LargestPixels));
    const qint64 budget = batch::RunMemoryBudget(w.Available);
    // A budget of 0 or less sets no limit from memory, so only the cores and the number of files
    // bound the jobs.
    w.Fit = budget > 0 ? batch::DevelopmentsThatFit(budget, w.Peak) : std::numeric_limits<int>::max();
    // An explicit --jobs is used as given and leaves Budget at 0; Fit is still computed so
    // cmdConvert can warn.
    if (o.jobs > 0) {
        w.Jobs = o.jobs;
        return w;
    }
    // The smallest of the usable cores, the developments that fit, and the file count (at least
    // 1); for example 8 cores, room for 3 and 20 files give 3 jobs.
    w.Jobs = std::max(1, std::min({batch::UsableCores(), w.Fit, int(std::max<qsizetype>(1, files.size()))}));
    w.Budget = budget;
    return w;
}

// Rounded to the nearest megabyte: 1572864 bytes (1.5 MB) gives 2.
QString megabytes(qint64 bytes) { return QString::number((bytes + 512 * 1024) / (1024 * 1024)); }
QString megapixels(qint64 pixels) { return QString::number(double(pixels) / 1e6, 'f', 1); }

// The preset file an --editor-preset or --save-preset argument names: the file itself, or else the
// preset of that displayed name (or file name) among the user's presets, then the shipped ones.
// The argument unchanged when none matches (reading it then says there is no such file).
QString presetFileOf(const QString& arg, state::DataKind kind, state::TParamsType type)
{
    // A path to an existing file wins over a preset of the same name.
    if (QFileInfo(arg).isFile())
        return arg;
    const QString folder = state::SettingsStore::DataKindFolder(kind);
    // The user's folder is searched first, so a user preset shadows a shipped one with the same
    // name.
    for (const QString& base : {state::SettingsStore::AppDataDir(), state::SettingsStore::InstallDataDir()}) {
        state::TPresets list;
        list.Init(QString(), type);
        list.LoadFromDirectory(base + folder, true);
        int i = list.FindByName(arg);
        if (i < 0)
            i = list.FindByFileName(arg.endsWith(QLatin1String(".dkpf"), Qt::CaseInsensitive)
                                        ? arg
                                        : arg + QStringLiteral(".dkpf"));
        if (i >= 0)
            return base + folder + list.Entry(i)->FileName;
    }
    return arg;
}

} // namespace

// Checks the options, resolves the development and save settings, prepares the output folder, and
// gathers files from the arguments and the lists. It then keeps this shard's share grouped by
// source folder, sizes the workers, and runs one batch per folder with progress on stderr. Returns
// 0, 1, 2 or 130.
int cmdConvert(const QStringList& args)
{
    // --help or -h anywhere in the arguments, even after "--", prints the usage on stdout and
    // returns 0 before anything is parsed.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options o;
    const QString problem = parseOptions(args, o);
    if (!problem.isEmpty())
        return usageError(problem);

    // base holds the settings shared by every folder; each folder's batch gets a copy with its own
    // source folder and files.
    batch::TBatchConfig base;
    // Development source.
    if (o.source == Options::Source::Auto) {
        base.Processing = batch::TProcessingMode::Camera;
    } else if (o.source == Options::Source::Own) {
        base.Processing = batch::TProcessingMode::OwnSettings;
    } else {
        QString error;
        const QString file = presetFileOf(o.editorPreset, state::DataKind::Presets, state::ptEditor);
        // A preset that cannot be found or read is treated as a usage error and gives exit status
        // 2.
        if (!loadPresetFile(file, state::ptEditor, base.ProcessingPreset, &error))
            return usageError(QStringLiteral("cannot read the editor preset '%1': %2").arg(o.editorPreset, error));
        base.Processing = batch::TProcessingMode::Preset;
    }
    // Save settings.
    if (!o.savePreset.isEmpty()) {
        state::TPresetEntry save;
        save.ParamsType = state::ptSave;
        QString error;
        const QString file = presetFileOf(o.savePreset, state::DataKind::SavePresets, state::ptSave);
        if (!loadPresetFile(file, state::ptSave, save, &error))
            return usageError(QStringLiteral("cannot read the save preset '%1': %2").arg(o.savePreset, error));
        // Only the save settings held by the save preset's entry are used.
        base.Save = save.ParamsSave;
    } else {
        base.Save = saveStateFromOptions(o);
    }
    const QString outDir = QFileInfo(o.outDir).absoluteFilePath();
    // mkpath also succeeds for a folder that already exists; isDir rejects a path that exists as a
    // file.
    if (!QDir().mkpath(outDir) || !QFileInfo(outDir).isDir())
        return usageError(QStringLiteral("cannot create the output folder '%1'").arg(o.outDir));
    // Once, before any photograph is developed.
    if (const QString refused = batch::DestinationProblem(outDir); !refused.isEmpty()) {
        std::fprintf(stderr, "dravik-cli convert: %s; nothing converted\n", qPrintable(refused));
        return 2;
    }
    base.DestinationDirectory = outDir;
    base.WriteExif = o.exif;
    base.AppDataDirectory = state::SettingsStore::AppDataDir();
    base.LastImageMaxSide = 0; // nobody looks at the developed images

    // Argument files come first, followed by each list in the order its --files-from was given.
    QStringList all = o.files;
    for (const QString& list : o.filesFrom) {
        QString error;
        if (!readFileList(list, all, &error))
            return usageError(QStringLiteral("cannot read the list '%1': %2").arg(list, error));
    }
    if (all.isEmpty())
        return usageError(QStringLiteral("no files given"));

    // The files, by source folder, in the order given. The folders keep the order of the whole
    // list in every shard: files of two folders whose outputs share a name are numbered as one
    // run numbers them.
    QStringList folders;
    // Each source folder maps to the names of this process's files in it, in the order given.
    std::map<QString, QStringList> byFolder;
    QStringList mine; // this process's files
    for (const QString& f : all) {
        const QFileInfo fi(f);
        const QString dir = fi.absolutePath();
        // folders keeps the order in which folders are first seen. byFolder[dir] creates an empty
        // entry, so a folder whose files all go to other shards still keeps its place in that
        // order.
        if (!byFolder.count(dir)) {
            folders << dir;
            byFolder[dir];
        }
        // The shard is chosen from the output name key under the save settings, so files whose
        // outputs would share a name always land in the same shard.
        if (batch::ShardOfOutputKey(batch::OutputNameKey(fi.fileName(), *base.Save), o.shards) != o.shard)
            continue;
        byFolder[dir] << fi.fileName();
        mine << f;
    }

    // The workers are sized from this shard's files only.
    const Workers workers = chooseWorkers(o, mine);
    base.Jobs = workers.Jobs;
    base.MemoryBudget = workers.Budget;
    // Warns only for an explicit --jobs above the number that fits, when available memory is known
    // and there is work to do; the run still uses the given count.
    if (o.jobs > 0 && workers.Available > 0 && o.jobs > workers.Fit && !mine.isEmpty())
        std::fprintf(stderr,
                     "dravik-cli convert: warning: --jobs %d may not fit into memory: %s MB available, about "
                     "%s MB for each photograph of %s MP, room for %d at once\n",
                     o.jobs, qPrintable(megabytes(workers.Available)), qPrintable(megabytes(workers.Peak)),
                     qPrintable(megapixels(workers.LargestPixels)), workers.Fit);

    const bool tty = StderrIsTerminal();
    // For example " (shard 1/4 of 100)", where 100 is the full list before sharding.
    const QString shardText = o.shards > 1 ? QStringLiteral(" (shard %1/%2 of %3)").arg(o.shard).arg(o.shards).arg(all.size()) : QString();
    const QString memoryText = workers.Available > 0
        ? QStringLiteral("; %1 MB of memory, about %2 MB for each photograph of %3 MP")
              .arg(megabytes(workers.Available), megabytes(workers.Peak), megapixels(workers.LargestPixels))
        : QStringLiteral("; memory available unknown");
    std::fprintf(stderr, "Converting %d files%s with %d %s%s\n", int(mine.size()), qPrintable(shardText),
                 workers.Jobs, workers.Jobs == 1 ? "job" : "jobs", qPrintable(memoryText));
    Progress progress(int(mine.size()), tty, workers.Jobs);
    batch::TBatchSummary total;
    // Reset before the handler is installed, so a flag left over from an earlier call in this
    // process cannot stop this run.
    gInterrupted = false;
    std::signal(SIGINT, onInterrupt);
    const auto t0 = std::chrono::steady_clock::now();
    progress.start();

    // Folders run one after another, each as its own batch; an interruption stops the loop before
    // the next folder starts.
    for (const QString& dir : folders) {
        if (gInterrupted)
            break;
        // Skips folders whose files all belong to other shards.
        if (byFolder[dir].isEmpty())
            continue;
        batch::TBatchConfig config = base;
        config.SourceDirectory = dir;
        config.Files = byFolder[dir];
        batch::TBatchCallbacks callbacks;
        // Progress serialises its printing itself, so these callbacks only forward to it.
        callbacks.FileFinished = [&progress](const batch::TBatchFileReport& r) { progress.fileDone(r); };
        callbacks.Error = [&progress](const batch::TBatchError& e) { progress.runError(e); };
        // Each folder's summary is added to the running total.
        callbacks.Finished = [&total](const batch::TBatchSummary& s) { total.Add(s); };
        TThreadBatch run(callbacks);
        // A folder that cannot start is reported, its files are listed as not converted and
        // total.Error is set, while the remaining folders still run.
        if (!run.StartProcessing(std::move(config))) {
            std::fprintf(stderr, "%sdravik-cli convert: %s\n", tty ? "\r\033[K" : "", qPrintable(run.StartProblem()));
            total.Error = batch::TBatchError{QStringLiteral("StartError"), run.StartProblem(), nullptr};
            for (const QString& name : byFolder[dir])
                progress.notStarted(QDir(dir).filePath(name));
            continue;
        }
        // The run's end wakes this wait at once; the time-out only lets Ctrl+C be noticed.
        bool stopping = false;
        // Stop is requested only once; the loop keeps waiting until the files in progress finish.
        while (!run.WaitFor(std::chrono::milliseconds(200))) {
            if (gInterrupted && !stopping) {
                stopping = true;
                if (tty)
                    std::fprintf(stderr, "\r\033[K");
                std::fprintf(stderr, "Interrupted: stopping after the files in progress...\n");
                run.StopProcessing();
            }
        }
        run.WaitFor();
    }
    // Default Ctrl+C handling is restored before the summary is printed.
    std::signal(SIGINT, SIG_DFL);
    // Total is set to this process's file count over the summed batch totals, so files of folders
    // that did not start or were never reached count as not done.
    total.Total = int(mine.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    progress.finish(total, seconds, gInterrupted.load());
    // 130 for an interruption takes precedence over the written or failed status.
    if (gInterrupted)
        return 130;
    // 0 only when AllWritten holds for the summed summary, otherwise 1.
    return total.AllWritten() ? 0 : 1;
}

} // namespace dravik::cli
