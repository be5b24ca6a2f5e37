// dravik-cli convert: batch conversion of RAW files with the batch worker, from the shell.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "CliCommon.h"
#include "batch/TThreadBatch.h"
#include "state/SettingsStore.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"
#include "state/TProjectFile.h"
#include "state/TSaveParamState.h"

namespace dravik::cli {

namespace {

using batch::TFileOutcome;
using batch::TThreadBatch;

std::atomic<bool> gInterrupted{false};

extern "C" void onInterrupt(int)
{
    gInterrupted = true;
    std::signal(SIGINT, SIG_DFL); // a second Ctrl+C ends the program at once
}

const char* const kUsage =
    "usage: dravik-cli convert (--auto | --own | --editor-preset PRESET)\n"
    "         (--save-preset PRESET | --format jpg|png|bmp|tif [--quality N | --limit-kb N]\n"
    "          [--smooth N] [--size WxH | --percent N] [--linear|--bicubic])\n"
    "         --out DIR [--jobs N] [--no-exif] FILES...\n"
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
    "  --size WxH        pixel size for photographs of that orientation; turned for the other\n"
    "  --percent N       size in per cent, 1..100\n"
    "  --jobs N          files converted at once (default: number of cores)\n"
    "  --no-exif         leave the shooting data out of JPEG and TIFF files\n"
    "Existing files in DIR are never replaced: a taken name gets \"(1)\", \"(2)\", ...\n"
    "Exit status: 0 all written, 1 some file not converted, 2 bad arguments or an output folder\n"
    "that cannot take files (checked before anything is developed), 130 interrupted.\n";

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
    bool exif = true;
    QStringList files;
};

// Returns an empty string on success, else the problem.
QString parseOptions(const QStringList& args, Options& o)
{
    int sources = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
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
        } else if (a == QLatin1String("--no-exif")) {
            o.exif = false;
        } else if (a == QLatin1String("--")) {
            o.files += args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option '%1'").arg(a);
        } else {
            o.files << a;
        }
    }
    if (sources != 1)
        return QStringLiteral("give exactly one of --auto, --own, --editor-preset");
    const bool direct = !o.format.isEmpty();
    const bool directDetails = o.quality >= 0 || o.limitKb >= 0 || o.smooth >= 0 || o.width > 0 || o.percent >= 0 || o.interp >= 0;
    if (o.savePreset.isEmpty() == !direct)
        return QStringLiteral("give either --save-preset or --format");
    if (!direct && directDetails)
        return QStringLiteral("--quality, --limit-kb, --smooth, --size, --percent, --linear and --bicubic go with --format");
    if (o.quality >= 0 && o.limitKb >= 0)
        return QStringLiteral("give --quality or --limit-kb, not both");
    if (o.width > 0 && o.percent >= 0)
        return QStringLiteral("give --size or --percent, not both");
    if (o.outDir.isEmpty())
        return QStringLiteral("--out is required");
    if (o.files.isEmpty())
        return QStringLiteral("no files given");
    return {};
}

state::TSaveParamState saveStateFromOptions(const Options& o)
{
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

class Progress {
public:
    Progress(int total, bool tty) : FTotal(total), FTty(tty) {}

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
        const int notDone = s.NotStarted();
        std::fprintf(stderr, "%s %d of %d files: %d written, %d skipped, %d failed%s in %.1f s\n",
                     interrupted ? "Interrupted after" : "Converted", s.Finished, s.Total, s.Written, s.Skipped,
                     s.Failed, notDone > 0 ? qPrintable(QStringLiteral(", %1 not started").arg(notDone)) : "", seconds);
    }

private:
    void drawBar(const QString& last)
    {
        constexpr int kWidth = 30;
        const int filled = FTotal > 0 ? FDone * kWidth / FTotal : kWidth;
        std::fprintf(stderr, "\r\033[K[%s%s] %d/%d %s", QByteArray(filled, '#').constData(),
                     QByteArray(kWidth - filled, '.').constData(), FDone, FTotal, qPrintable(last));
    }

    std::mutex FMutex;
    int FTotal;
    bool FTty;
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
        const QString missing = QStringLiteral("\x01");
        bool kindFound = false;
        try {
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
    entry = *list.Entry(list.Count() - 1);
    return true;
}

// The preset file an --editor-preset or --save-preset argument names: the file itself, or else the
// preset of that displayed name (or file name) among the user's presets, then the shipped ones.
// The argument unchanged when none matches (reading it then says there is no such file).
QString presetFileOf(const QString& arg, state::DataKind kind, state::TParamsType type)
{
    if (QFileInfo(arg).isFile())
        return arg;
    const QString folder = state::SettingsStore::DataKindFolder(kind);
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

int cmdConvert(const QStringList& args)
{
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options o;
    const QString problem = parseOptions(args, o);
    if (!problem.isEmpty())
        return usageError(problem);

    batch::TBatchConfig base;
    // Development source.
    if (o.source == Options::Source::Auto) {
        base.Processing = batch::TProcessingMode::Camera;
    } else if (o.source == Options::Source::Own) {
        base.Processing = batch::TProcessingMode::OwnSettings;
    } else {
        QString error;
        const QString file = presetFileOf(o.editorPreset, state::DataKind::Presets, state::ptEditor);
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
        base.Save = save.ParamsSave;
    } else {
        base.Save = saveStateFromOptions(o);
    }
    const QString outDir = QFileInfo(o.outDir).absoluteFilePath();
    if (!QDir().mkpath(outDir) || !QFileInfo(outDir).isDir())
        return usageError(QStringLiteral("cannot create the output folder '%1'").arg(o.outDir));
    // Once, before any photograph is developed.
    if (const QString refused = batch::DestinationProblem(outDir); !refused.isEmpty()) {
        std::fprintf(stderr, "dravik-cli convert: %s; nothing converted\n", qPrintable(refused));
        return 2;
    }
    base.DestinationDirectory = outDir;
    base.Jobs = o.jobs;
    base.WriteExif = o.exif;
    base.AppDataDirectory = state::SettingsStore::AppDataDir();
    base.LastImageMaxSide = 0; // nobody looks at the developed images

    // The files, by source folder, in the order given.
    QStringList folders;
    std::map<QString, QStringList> byFolder;
    for (const QString& f : o.files) {
        const QFileInfo fi(f);
        const QString dir = fi.absolutePath();
        if (!byFolder.count(dir))
            folders << dir;
        byFolder[dir] << fi.fileName();
    }

    const bool tty = StderrIsTerminal();
    Progress progress(int(o.files.size()), tty);
    batch::TBatchSummary total;
    gInterrupted = false;
    std::signal(SIGINT, onInterrupt);
    const auto t0 = std::chrono::steady_clock::now();
    progress.start();

    for (const QString& dir : folders) {
        if (gInterrupted)
            break;
        batch::TBatchConfig config = base;
        config.SourceDirectory = dir;
        config.Files = byFolder[dir];
        batch::TBatchCallbacks callbacks;
        callbacks.FileFinished = [&progress](const batch::TBatchFileReport& r) { progress.fileDone(r); };
        callbacks.Error = [&progress](const batch::TBatchError& e) { progress.runError(e); };
        callbacks.Finished = [&total](const batch::TBatchSummary& s) { total.Add(s); };
        TThreadBatch run(callbacks);
        if (!run.StartProcessing(std::move(config))) {
            std::fprintf(stderr, "%sdravik-cli convert: %s\n", tty ? "\r\033[K" : "", qPrintable(run.StartProblem()));
            total.Error = batch::TBatchError{QStringLiteral("StartError"), run.StartProblem(), nullptr};
            continue;
        }
        // The run's end wakes this wait at once; the time-out only lets Ctrl+C be noticed.
        bool stopping = false;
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
    std::signal(SIGINT, SIG_DFL);
    total.Total = int(o.files.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    progress.finish(total, seconds, gInterrupted.load());
    if (gInterrupted)
        return 130;
    return total.AllWritten() ? 0 : 1;
}

} // namespace dravik::cli
