/*
 * Runs the batch developer end to end on small synthetic DNG files written into a scratch folder.
 * The BatchRun fixture makes source, destination and app-data folders holding three 96 x 64
 * gradient photographs, builds a configuration that saves PNG, and records every callback into its
 * own members, so each test can check the per-file reports, the errors and the single summary once
 * the run has ended. The tests cover output naming, the processing modes, refused starts, stopping
 * and pausing, write and callback failures, the memory budget, the number of jobs and callbacks
 * posted through a UI-thread invoker. Around each wait that must return, a Watchdog aborts the
 * program instead of letting it hang.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "DngFixture.h"
#include "ImageCompare.h"
#include "batch/TThreadBatch.h"
#include "imaging/ThreadBudget.h"
#include "output/SafeFileWriter.h"
#include "raw/TPyLibraw.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresets.h"

using namespace dravik;
using batch::TBatchConfig;
using batch::TBatchFileReport;
using batch::TFileOutcome;
using batch::TProcessingMode;
using batch::TThreadBatch;
using imaging::Bitmap32;

namespace {

// Settings as the editor stores them for a photograph developed with the camera's values.
state::TEditorParamState cameraState()
{
    // Every correction is left unset, so only the white balance choice and the default levels
    // remain; the presets and own settings below start from this and change single fields.
    state::TEditorParamState s;
    s.WhiteBalance = 1;
    s.WhiteBalanceManualMul = {state::kUnsetParam, state::kUnsetParam, state::kUnsetParam};
    s.Gamma = s.ExposureShift = s.ExposurePreserveHls = state::kUnsetParam;
    s.NoiseReductionLuminance = s.NoiseReductionColor = s.BlackLevel = state::kUnsetParam;
    s.Levels = imaging::TLevelsParams{};
    return s;
}

state::TSaveParamState pngSave()
{
    // Starts from the standard automatic save settings and changes only the format, which is why
    // the outputs the tests look for end in ".png".
    state::TSaveParamState s = state::StandardAutoSaveState();
    s.ImgFormat = state::ifPNG;
    return s;
}

// The application object the UI-thread tests need; made once for the whole test program.
void ensureApp()
{
    // Static because the application object keeps using argc and argv for as long as it lives,
    // which here is until the program ends.
    static int argc = 1;
    static char name[] = "dravik_unit_tests";
    static char* argv[] = {name, nullptr};
    // Only the first call creates the object; later tests find the existing instance and reuse it.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives until the program ends
}

// Ends the program if a wait that must return does not: a hang is a failure, not a time-out.
class Watchdog {
public:
    // The thread waits up to the limit (60 s by default) for the destructor to set FFinished. If
    // the predicate is still false when the time runs out, it prints what hung and aborts, so a
    // deadlock fails the whole program at once instead of stalling it.
    explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
        : FThread([this, what, limit] {
              std::unique_lock lock(FMutex);
              // The predicate form ignores spurious wakeups and returns the flag's value at the
              // time-out, so only a real hang gets here.
              if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
                  std::fprintf(stderr, "deadlock: %s did not return\n", what);
                  std::abort();
              }
          })
    {
    }
    // The flag is set under the mutex before the notify, so the watcher cannot check the
    // predicate, miss the change and then sleep for the full limit. The join keeps the thread from
    // outliving the members it reads.
    ~Watchdog()
    {
        {
            std::lock_guard lock(FMutex);
            FFinished = true;
        }
        FDone.notify_all();
        FThread.join();
    }

private:
    // Members are built in declaration order, so the mutex, the condition and the flag already
    // exist when FThread starts; FThread must stay declared last.
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FThread;
};

class BatchRun : public ::testing::Test {
public:
    void SetUp() override
    {
        // The temporary folder and everything in it are removed when the fixture is destroyed, so
        // each test starts with empty folders.
        ASSERT_TRUE(tmp.isValid());
        // The paths end in a slash so file names can be joined by plain concatenation, as in src +
        // "a.dng".
        src = tmp.path() + "/src/";
        dst = tmp.path() + "/dst/";
        appData = tmp.path() + "/appdata/";
        ASSERT_TRUE(QDir().mkpath(src));
        ASSERT_TRUE(QDir().mkpath(dst));
        ASSERT_TRUE(QDir().mkpath(appData));
        // Three identical photographs; tests that need other sizes or other contents overwrite
        // these files or add more.
        for (const char* n : {"a.dng", "b.dng", "c.dng"})
            ASSERT_TRUE(test::writeDng(gradient(96, 64), src + n));
    }

    static test::DngDescription gradient(int width, int height)
    {
        test::DngDescription d;
        d.width = width;
        d.height = height;
        d.fill = test::DngFill::Gradient;
        return d;
    }

    // Camera mode unless told otherwise. Save settings are always present, because a start without
    // them is refused.
    TBatchConfig config(const QStringList& files, TProcessingMode mode = TProcessingMode::Camera)
    {
        TBatchConfig c;
        c.SourceDirectory = src;
        c.Files = files;
        c.DestinationDirectory = dst;
        c.AppDataDirectory = appData;
        c.Processing = mode;
        c.Save = pngSave();
        return c;
    }

    batch::TBatchCallbacks recording()
    {
        batch::TBatchCallbacks cb;
        // Reports are appended in arrival order, which differs from list order when several
        // workers run.
        cb.FileFinished = [this](const TBatchFileReport& r) { reports.push_back(r); };
        // Each error is flattened to "Kind: Message", for example "Exception: the preview could
        // not be drawn".
        cb.Error = [this](const batch::TBatchError& e) { errors << e.Kind + ": " + e.Message; };
        // Records how many reports had arrived when the summary came, so a test can check that the
        // summary followed every report (3 for a three-file run).
        cb.Finished = [this](const batch::TBatchSummary& s) {
            summaries.push_back(s);
            finishedAfterReports = reports.size();
        };
        return cb;
    }

    // Runs a batch to its end; the callbacks record what happened.
    void run(TBatchConfig c)
    {
        // A refused start fails the test with the batch's own reason. WaitFor blocks until the run
        // has ended, and the batch is destroyed on return.
        TThreadBatch w(recording());
        ASSERT_TRUE(w.StartProcessing(std::move(c))) << w.StartProblem().toStdString();
        w.WaitFor();
    }

    // Places each report at its Index. For example, reports for indexes 2, 0 and 1 give their
    // outcomes in the order 0, 1, 2. A slot no report names stays None, and an index outside 0 to
    // reports.size() is dropped.
    std::vector<TFileOutcome> outcomesInListOrder() const
    {
        std::vector<TFileOutcome> out(reports.size(), TFileOutcome::None);
        for (const TBatchFileReport& r : reports)
            if (r.Index >= 0 && size_t(r.Index) < out.size())
                out[size_t(r.Index)] = r.Outcome;
        return out;
    }

    // A file that cannot be read is a non-fatal failure; the test goes on with an empty bitmap.
    Bitmap32 output(const QString& name)
    {
        Bitmap32 b;
        EXPECT_TRUE(test::readImage(dst + name, b)) << name.toStdString();
        return b;
    }

    // Name and contents of every file in a folder.
    static std::map<QString, QByteArray> folderContents(const QString& dir)
    {
        std::map<QString, QByteArray> out;
        for (const QString& n : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(dir + "/" + n);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            out[n] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        }
        return out;
    }

    QTemporaryDir tmp;
    QString src, dst, appData;
    std::vector<TBatchFileReport> reports;
    QStringList errors;
    std::vector<batch::TBatchSummary> summaries;
    size_t finishedAfterReports = 0;
};

} // namespace

// Files have one key exactly when their outputs, with the extension replaced by ".png", would get
// the same name.
TEST(BatchOutputNames, FilesWhoseOutputsWouldShareANameHaveOneKey)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"a.dng", "a.nef", true},     // the extension is replaced by the output's
        {"IMG_1.CR2", "img_1.dng", true}, // compared without regard to case
        {"a.dng", "b.dng", false},
        {"a.b.dng", "a.dng", false},  // only the last extension goes
        {"noext", "noext.dng", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batch::OutputNameKey(c.a, ".png") == batch::OutputNameKey(c.b, ".png"), c.same) << c.a << " " << c.b;
}

// b.dng is overwritten with a plain TIFF, so LibRaw refuses it while a and c still develop.
TEST_F(BatchRun, NonRawFileIsSkippedWithTheDecodersReason)
{
    ASSERT_TRUE(test::writeNonRawFile(src + "b.dng", test::NonRawKind::PlainTiff));
    run(config({"a.dng", "b.dng", "c.dng"}));
    EXPECT_EQ(outcomesInListOrder(), (std::vector{TFileOutcome::Written, TFileOutcome::Skipped, TFileOutcome::Written}));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].Finished, 3);
    EXPECT_EQ(summaries[0].Written, 2);
    EXPECT_EQ(summaries[0].Skipped, 1);
    EXPECT_EQ(summaries[0].Failed, 0);
    EXPECT_FALSE(summaries[0].AllWritten());
    // The summary came after all three reports.
    EXPECT_EQ(finishedAfterReports, 3u);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.png", "c.png"}));
    for (const TBatchFileReport& r : reports) {
        if (r.Outcome != TFileOutcome::Skipped)
            continue;
        // The file and LibRaw's own reason, not only "cannot open".
        EXPECT_TRUE(r.Message.contains("b.dng")) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains("Unsupported file format")) << r.Message.toStdString();
        EXPECT_TRUE(r.LastImage.isEmpty());
    }
}

// One file, one report: its place in the list, its sizes on disk, the developed size and a preview
// identical to the written PNG.
TEST_F(BatchRun, ReportsCarryTheOutcomeSizesAndTheDevelopedImage)
{
    run(config({"a.dng"}));
    ASSERT_EQ(reports.size(), 1u);
    const TBatchFileReport& r = reports[0];
    EXPECT_EQ(r.Index, 0);
    EXPECT_EQ(r.FileName, "a.dng");
    EXPECT_EQ(r.Outcome, TFileOutcome::Written);
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.OutputFile, QFileInfo(dst + "a.png").absoluteFilePath());
    EXPECT_EQ(r.SourceBytes, QFileInfo(src + "a.dng").size());
    EXPECT_EQ(r.OutputBytes, QFileInfo(dst + "a.png").size());
    EXPECT_EQ(r.Width, 96);
    EXPECT_EQ(r.Height, 64);
    EXPECT_EQ(r.Finished, 1);
    EXPECT_EQ(r.Total, 1);
    EXPECT_TRUE(test::compareImages(r.LastImage, output("a.png")).identical());
}

// -1 keeps the whole 96 x 64 preview and 0 gives none. At 48 the longer side 96 becomes 48 and the
// other 64 * 48 / 96 = 32. At 200 the image is not enlarged.
TEST_F(BatchRun, LastImageIsWholeNoneOrShrunkAsAsked)
{
    struct Case {
        int maxSide, width, height;
    };
    const Case cases[] = {{-1, 96, 64}, {0, 0, 0}, {48, 48, 32}, {200, 96, 64}};
    for (const Case& c : cases) {
        // Each case starts from no reports and an empty destination; otherwise a second a.png
        // would get a numbered name.
        reports.clear();
        QDir(dst).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dst));
        TBatchConfig cfg = config({"a.dng"});
        cfg.LastImageMaxSide = c.maxSide;
        run(cfg);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].LastImage.width(), c.width) << c.maxSide;
        EXPECT_EQ(reports[0].LastImage.height(), c.height) << c.maxSide;
        EXPECT_EQ(reports[0].Width, 96) << "the developed size whatever the preview";
    }
}

TEST_F(BatchRun, CameraModeAndAPresetNamedAutoArePlainDevelopmentWithBlackLevelZero)
{
    // The reference is developed directly through the decoder at full size with the black level
    // forced to 0.
    raw::TPyLibraw dec;
    ASSERT_TRUE(dec.OpenRAWFile(src + "a.dng", false));
    dec.RAWParameters()->BlackLevel = 0;
    Bitmap32 expected;
    ASSERT_TRUE(dec.UpdateProcessedImage(&expected, 0, 0));

    TBatchConfig camera = config({"a.dng"});
    TBatchConfig autoPreset = config({"a.dng"}, TProcessingMode::Preset);
    autoPreset.ProcessingPreset.DisplayedName = state::PresetNameAuto();
    autoPreset.ProcessingPreset.ParamsEditor = cameraState();
    // A brightness that would change the picture; the output must still match the reference
    // exactly.
    autoPreset.ProcessingPreset.ParamsEditor.Brightness = 80; // ignored for "Авто"
    for (TBatchConfig* c : {&camera, &autoPreset}) {
        QDir(dst).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dst));
        run(*c);
        EXPECT_TRUE(test::compareImages(output("a.png"), expected).identical());
    }
}

// Own settings: the photograph's whole remembered state, as the editor would save it.
TEST_F(BatchRun, OwnSettingsApplyLevelsCropAndRotation)
{
    {
        // The store exists only inside this block, so it is destroyed before the batch reads the
        // same app-data folder.
        state::TParamsLastUsed memory(appData);
        ASSERT_TRUE(memory.OpenDirectory(src));
        state::TEditorParamState st = cameraState();
        st.FlipRel = 1;                                // a quarter turn: 96 x 64 becomes 64 x 96
        st.CropRect = {0.0f, 0.25f, 0.5f, 0.75f};      // then half of each side: 32 x 48
        st.Levels.f_high_output = {128, 255, 255, 255, 255}; // nothing brighter than 128
        st.Brightness = 10;
        ASSERT_TRUE(memory.SetParamsForFile("a.dng", st));
    }
    run(config({"a.dng", "b.dng"}, TProcessingMode::OwnSettings));
    ASSERT_EQ(outcomesInListOrder(), (std::vector{TFileOutcome::Written, TFileOutcome::Written}));
    const Bitmap32 edited = output("a.png");
    EXPECT_EQ(edited.width(), 32);
    EXPECT_EQ(edited.height(), 48);
    // The brightest red, green or blue value anywhere. At most 128 shows that the output cap was
    // applied, and above 60 shows the picture is not simply black.
    int brightest = 0;
    for (int y = 0; y < edited.height(); ++y)
        for (int x = 0; x < edited.width(); ++x)
            brightest = std::max({brightest, int(imaging::redOf(edited.pixel(x, y))),
                                  int(imaging::greenOf(edited.pixel(x, y))), int(imaging::blueOf(edited.pixel(x, y)))});
    EXPECT_LE(brightest, 128);
    EXPECT_GT(brightest, 60);

    // The photograph never edited is developed as with the camera's settings.
    const QString firstDst = dst;
    // Develops b.dng alone in camera mode into a second folder and compares it with the b.png from
    // the own-settings run.
    dst = tmp.path() + "/dst2/";
    ASSERT_TRUE(QDir().mkpath(dst));
    run(config({"b.dng"}));
    Bitmap32 ownB;
    ASSERT_TRUE(test::readImage(firstDst + "b.png", ownB));
    EXPECT_TRUE(test::compareImages(output("b.png"), ownB).identical());
}

// A preset develops with its corrections and levels, but neither crops nor turns.
TEST_F(BatchRun, PresetAppliesLevelsButNoCropOrRotation)
{
    // Rotation and crop are set only to show they are ignored: the output stays 96 x 64.
    TBatchConfig c = config({"a.dng"}, TProcessingMode::Preset);
    c.ProcessingPreset.DisplayedName = QStringLiteral("Тёмный");
    c.ProcessingPreset.ParamsEditor = cameraState();
    c.ProcessingPreset.ParamsEditor.FlipRel = 1;
    c.ProcessingPreset.ParamsEditor.CropRect = {0.0f, 0.0f, 0.5f, 0.5f};
    c.ProcessingPreset.ParamsEditor.Levels.f_high_output = {100, 255, 255, 255, 255};
    run(c);
    const Bitmap32 out = output("a.png");
    EXPECT_EQ(out.width(), 96);
    EXPECT_EQ(out.height(), 64);
    // Every seventh pixel of row 30 must respect the green output cap of 100.
    for (int x = 0; x < out.width(); x += 7)
        EXPECT_LE(imaging::greenOf(out.pixel(x, 30)), 100);
}

TEST_F(BatchRun, ExistingOutputIsNotReplaced)
{
    // A 4-byte file already sits where the output would go; it must survive, and the output takes
    // the numbered name a(1).png.
    QFile existing(dst + "a.png");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    run(config({"a.dng"}));
    EXPECT_EQ(QFileInfo(dst + "a.png").size(), 4);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].OutputFile, QFileInfo(dst + "a(1).png").absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(dst + "a(1).png"));
}

// Files are shared among the workers, yet every output gets the name and the bytes one worker
// would give it: photographs whose outputs would share a name keep their order.
TEST_F(BatchRun, AnyNumberOfJobsWritesTheSameFilesAsOne)
{
    // Three photographs named "a" of different sizes, the smallest last, between others.
    ASSERT_TRUE(test::writeDng(gradient(160, 120), src + "a.dng"));
    // With a.dng, a.nef and a.tif, list order decides the names: 160 wide gets a.png, 64 wide
    // a(1).png and 32 wide a(2).png, whichever worker finishes first.
    ASSERT_TRUE(test::writeDng(gradient(64, 48), src + "a.nef"));
    ASSERT_TRUE(test::writeDng(gradient(32, 24), src + "a.tif"));
    ASSERT_TRUE(test::writeDng(gradient(48, 32), src + "d.dng"));
    const QStringList files = {"a.dng", "b.dng", "a.nef", "c.dng", "a.tif", "d.dng"};
    std::map<QString, QByteArray> first;
    // Each job count writes into its own folder. The single-worker run is the reference, and every
    // other count must produce the same six files with the same bytes.
    for (int jobs : {1, 3, 6}) {
        dst = tmp.path() + QStringLiteral("/jobs%1/").arg(jobs);
        ASSERT_TRUE(QDir().mkpath(dst));
        reports.clear();
        TBatchConfig c = config(files);
        c.Jobs = jobs;
        run(c);
        ASSERT_EQ(reports.size(), size_t(files.size())) << jobs;
        EXPECT_EQ(output("a.png").width(), 160) << jobs;
        EXPECT_EQ(output("a(1).png").width(), 64) << jobs;
        EXPECT_EQ(output("a(2).png").width(), 32) << jobs;
        const auto contents = folderContents(dst);
        EXPECT_EQ(contents.size(), 6u) << jobs;
        if (jobs == 1)
            first = contents;
        else
            EXPECT_EQ(contents, first) << jobs;
    }
}

// A budget with room for one development of these photographs lets one run at a time, whatever
// the number of workers, and the files are the same as without a budget.
TEST_F(BatchRun, AMemoryBudgetHoldsDevelopmentsBackWithoutChangingTheFiles)
{
    // Six equal photographs, so the peak of one development is the same for each file.
    for (const char* n : {"d.dng", "e.dng", "f.dng"})
        ASSERT_TRUE(test::writeDng(gradient(96, 64), src + n));
    const QStringList files = {"a.dng", "b.dng", "c.dng", "d.dng", "e.dng", "f.dng"};
    const qint64 onePhotograph = batch::DevelopmentPeakBytes(96 * 64);
    std::map<QString, QByteArray> unlimited;
    // Budget 0 sets no limit. One and a half peaks leave room for one development but not two, so
    // even with three workers at most one runs at a time.
    for (qint64 budget : {qint64(0), onePhotograph * 3 / 2}) {
        // Each budget writes into its own folder, such as budget0.
        dst = tmp.path() + QStringLiteral("/budget%1/").arg(budget);
        ASSERT_TRUE(QDir().mkpath(dst));
        summaries.clear();
        TBatchConfig c = config(files);
        c.Jobs = 3;
        c.MemoryBudget = budget;
        run(c);
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0].Written, 6) << budget;
        EXPECT_GE(summaries[0].MostAtOnce, 1) << budget;
        if (budget == 0) {
            unlimited = folderContents(dst);
        } else {
            EXPECT_EQ(summaries[0].MostAtOnce, 1);
            EXPECT_EQ(folderContents(dst), unlimited);
        }
    }
}

TEST_F(BatchRun, StartIsRefusedWithTheReasonAndNothingRuns)
{
    // A plain file, so that a destination below it cannot exist.
    ASSERT_TRUE(test::writeNonRawFile(tmp.path() + "/plain"));
    struct Case {
        const char* what;
        QStringList files;
        bool save;
        QString source;
        QString destination;
        const char* reason;
    };
    // Each case must be refused with a message containing the reason text, leave the batch not
    // running and call no callback.
    const Case cases[] = {
        {"no files", {}, true, src, dst, "No files"},
        {"no save settings", {"a.dng"}, false, src, dst, "No save settings"},
        {"missing source", {"a.dng"}, true, src + "missing/", dst, "does not exist"},
        {"missing destination", {"a.dng"}, true, src, dst + "missing/", "does not exist"},
        // Root writes anywhere on a disk: /proc refuses new files to everyone.
        {"unwritable destination", {"a.dng"}, true, src, "/proc/sys/", "Cannot write into the output folder"},
        {"destination under a file", {"a.dng"}, true, src, tmp.path() + "/plain/sub", "does not exist"},
    };
    for (const Case& c : cases) {
        TThreadBatch w(recording());
        TBatchConfig cfg = config(c.files);
        cfg.SourceDirectory = c.source;
        cfg.DestinationDirectory = c.destination;
        // Save settings are optional; dropping them is one of the refused cases.
        if (!c.save)
            cfg.Save.reset();
        EXPECT_FALSE(w.StartProcessing(cfg)) << c.what;
        EXPECT_TRUE(w.StartProblem().contains(c.reason)) << c.what << ": " << w.StartProblem().toStdString();
        EXPECT_FALSE(w.IsRunning()) << c.what;
        // Nothing was started, so there is nothing to wait for.
        w.WaitFor(); // returns at once
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(summaries.empty());
}

TEST_F(BatchRun, ABatchRunsOnce)
{
    TThreadBatch w(recording());
    ASSERT_TRUE(w.StartProcessing(config({"a.dng"})));
    w.WaitFor();
    // The second start on the same object is refused, so only the first file is reported.
    EXPECT_FALSE(w.StartProcessing(config({"b.dng"})));
    w.WaitFor();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(summaries.size(), 1u);
}

TEST_F(BatchRun, StopAfterTheCurrentFileStillFinishesOnce)
{
    for (int jobs : {1, 2}) {
        reports.clear();
        summaries.clear();
        // Declared before the callback that refers to it and set before the start, so the callback
        // never sees an empty pointer.
        std::unique_ptr<TThreadBatch> w;
        batch::TBatchCallbacks cb = recording();
        cb.FileFinished = [&](const TBatchFileReport& r) {
            reports.push_back(r);
            // Every report asks to stop, so each worker ends after the file it already holds.
            w->StopProcessing();
        };
        w = std::make_unique<TThreadBatch>(cb);
        TBatchConfig c = config({"a.dng", "b.dng", "c.dng"});
        c.Jobs = jobs;
        ASSERT_TRUE(w->StartProcessing(c));
        w->WaitFor();
        // Each worker finishes the file it has in hand, then the run ends.
        EXPECT_GE(reports.size(), 1u) << jobs;
        // With N workers at most N files were in hand, so 1 to N reports, and the rest count as
        // not started, as in 3 - 2 = 1 for two jobs.
        EXPECT_LE(reports.size(), size_t(jobs)) << jobs;
        ASSERT_EQ(summaries.size(), 1u) << jobs;
        EXPECT_TRUE(summaries[0].Stopped) << jobs;
        EXPECT_EQ(summaries[0].NotStarted(), 3 - int(reports.size())) << jobs;
        EXPECT_EQ(w->CurrentIdx(), int(reports.size())) << jobs;
    }
}

TEST_F(BatchRun, PausedRunWaitsUntilResumedAndStopEndsItAtOnce)
{
    {
        TThreadBatch w(recording());
        // Pausing before the start means no file is taken.
        w.SetPaused(true);
        ASSERT_TRUE(w.StartProcessing(config({"a.dng", "b.dng", "c.dng"})));
        // A bounded wait returns false while the run is still going; here it is held by the pause.
        EXPECT_FALSE(w.WaitFor(std::chrono::milliseconds(300)));
        EXPECT_EQ(w.CurrentIdx(), 0);
        EXPECT_TRUE(w.IsRunning());
        w.SetPaused(false);
        w.WaitFor();
        EXPECT_EQ(w.CurrentIdx(), 3);
        EXPECT_EQ(summaries.size(), 1u);
    }
    {
        summaries.clear();
        TThreadBatch w(recording());
        w.SetPaused(true);
        ASSERT_TRUE(w.StartProcessing(config({"a.dng"})));
        // A stop during the pause ends the run without starting the one file.
        w.StopProcessing();
        EXPECT_TRUE(w.WaitFor(std::chrono::seconds(30)));
        EXPECT_EQ(w.CurrentIdx(), 0);
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_TRUE(summaries[0].Stopped);
        EXPECT_EQ(summaries[0].NotStarted(), 1);
    }
}

TEST_F(BatchRun, WriteFailureIsReportedForItsFileAndTheRunGoesOn)
{
    // Static so the hook's lambda needs no capture; reset here because it survives between tests.
    static std::atomic<int> claims{0};
    claims = 0;
    output::setBeforeClaimHookForTests([](const QString&) {
        // Only the first claim fails, and with one worker that claim belongs to a.dng.
        if (claims.fetch_add(1) == 0)
            throw output::WriteError("Cannot write: No space left on device");
    });
    TBatchConfig c = config({"a.dng", "b.dng"});
    c.Jobs = 1;
    run(c);
    // The hook is removed before the checks, so a failing assertion cannot leave it in place for
    // later tests.
    output::setBeforeClaimHookForTests(nullptr);
    EXPECT_EQ(outcomesInListOrder(), (std::vector{TFileOutcome::WriteFailed, TFileOutcome::Written}));
    EXPECT_TRUE(reports[0].Message.contains("No space left on device"));
    // A write failure is that file's outcome, not the run's error: errors stay empty and b.dng is
    // still written.
    EXPECT_EQ(reports[0].Result, TThreadBatch::kResultWriteFailed);
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].Failed, 1);
    EXPECT_EQ(summaries[0].Written, 1);
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), QStringList{"b.png"});
}

TEST_F(BatchRun, ACallbackThatFailsEndsTheRunWithItsError)
{
    batch::TBatchCallbacks cb = recording();
    // The report is recorded before the throw, so exactly one report shows the run ended at the
    // first callback.
    cb.FileFinished = [this](const TBatchFileReport& r) {
        reports.push_back(r);
        throw std::runtime_error("the preview could not be drawn");
    };
    TThreadBatch w(cb);
    TBatchConfig c = config({"a.dng", "b.dng", "c.dng"});
    c.Jobs = 1;
    ASSERT_TRUE(w.StartProcessing(c));
    w.WaitFor();
    EXPECT_EQ(reports.size(), 1u);
    // The exception ends the run and becomes its error: reported once, kept in the summary and
    // returned by LastError.
    EXPECT_EQ(errors, QStringList{"Exception: the preview could not be drawn"});
    ASSERT_EQ(summaries.size(), 1u);
    ASSERT_TRUE(summaries[0].Error.has_value());
    EXPECT_FALSE(summaries[0].AllWritten());
    ASSERT_TRUE(w.LastError().has_value());
    EXPECT_EQ(w.LastError()->Message, "the preview could not be drawn");
}

// Through an invoker every callback runs on the UI thread, in order, after the worker has moved
// on: the UI thread may stop the run and wait for it without running its event loop.
TEST_F(BatchRun, StoppingAndWaitingOnTheUiThreadNeverDeadlocks)
{
    ensureApp();
    QObject uiObject;
    // The invoker posts each callback to the thread of uiObject, here the test's own thread, so
    // they run only when events are processed.
    batch::QtUiThreadInvoker invoker(&uiObject);
    std::vector<bool> onUi;
    std::vector<char> order;
    batch::TBatchCallbacks cb;
    // 'f' marks a file report and 's' the summary; onUi records whether each ran on the UI thread.
    cb.FileFinished = [&](const TBatchFileReport&) {
        onUi.push_back(QThread::currentThread() == uiObject.thread());
        order.push_back('f');
    };
    cb.Finished = [&](const batch::TBatchSummary&) {
        onUi.push_back(QThread::currentThread() == uiObject.thread());
        order.push_back('s');
    };
    // Once left to finish and once stopped at once; both must return under the watchdog.
    for (bool stop : {false, true}) {
        onUi.clear();
        order.clear();
        {
            TThreadBatch w(cb, &invoker);
            TBatchConfig c = config({"a.dng", "b.dng", "c.dng"});
            c.Jobs = 2;
            ASSERT_TRUE(w.StartProcessing(c));
            {
                // If stopping or waiting depended on the UI thread running callbacks, this would
                // deadlock and the watchdog would abort.
                Watchdog guard("stopping and waiting on the UI thread");
                if (stop)
                    w.StopProcessing();
                w.WaitFor();
            }
            EXPECT_TRUE(order.empty()) << "nothing runs on the UI thread while it waits";
        } // destroying the batch after the run drops nothing that was posted
        // Runs the callbacks posted during the run; they must all arrive, the summary last and
        // exactly once.
        QCoreApplication::processEvents();
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.back(), 's');
        EXPECT_EQ(std::count(order.begin(), order.end(), 's'), 1);
        if (!stop) {
            // Only an uninterrupted run is sure to report all three files.
            EXPECT_EQ(std::count(order.begin(), order.end(), 'f'), 3);
        }
        EXPECT_EQ(std::count(onUi.begin(), onUi.end(), false), 0);
    }
}

// Destroying a running batch on the UI thread (the wizard closed mid-run) stops it and returns.
TEST_F(BatchRun, DestroyingARunningBatchOnTheUiThreadReturns)
{
    ensureApp();
    QObject uiObject;
    batch::QtUiThreadInvoker invoker(&uiObject);
    int files = 0;
    batch::TBatchCallbacks cb;
    cb.FileFinished = [&](const TBatchFileReport&) { ++files; };
    {
        // The batch is destroyed while still running, inside the watchdog's scope, so its
        // destructor must stop the run and return within the limit.
        Watchdog guard("destroying a running batch");
        TThreadBatch w(cb, &invoker);
        ASSERT_TRUE(w.StartProcessing(config({"a.dng", "b.dng", "c.dng"})));
    }
    // Whatever was posted before the batch went away may still run; at most the three files are
    // reported.
    QCoreApplication::processEvents();
    EXPECT_LE(files, 3);
}

// The workers share the cores: a pixel loop inside one of several workers gets its share only.
TEST_F(BatchRun, WorkersSplitTheCoresAmongTheirPixelLoops)
{
    // For each job count every worker's pixel loops should get cores / jobs threads, and at least
    // 1. With 8 cores and 3 jobs that is 2.
    const unsigned cores = unsigned(batch::UsableCores());
    for (int jobs : {1, 2, 3}) {
        std::mutex m;
        std::vector<unsigned> seen;
        batch::TBatchCallbacks cb;
        // Without an invoker the report is handed over on the worker's own thread.
        cb.FileFinished = [&](const TBatchFileReport&) {
            // Without an invoker, several workers can call back at the same time.
            std::lock_guard lock(m);
            seen.push_back(imaging::PixelLoopThreads());
        };
        TThreadBatch w(cb);
        TBatchConfig c = config({"a.dng", "b.dng", "c.dng"});
        c.Jobs = jobs;
        ASSERT_TRUE(w.StartProcessing(c));
        w.WaitFor();
        ASSERT_EQ(seen.size(), 3u);
        for (unsigned t : seen)
            EXPECT_EQ(t, std::max(1u, cores / unsigned(jobs))) << jobs;
    }
}

// A callback that fails on the UI thread ends the run there too: its error is reported once.
TEST_F(BatchRun, ACallbackThatFailsOnTheUiThreadIsReportedAsTheRunsError)
{
    ensureApp();
    QObject uiObject;
    batch::QtUiThreadInvoker invoker(&uiObject);
    batch::TBatchCallbacks cb = recording();
    cb.FileFinished = [](const TBatchFileReport&) { throw std::runtime_error("the preview could not be drawn"); };
    TThreadBatch w(cb, &invoker);
    TBatchConfig c = config({"a.dng", "b.dng"});
    c.Jobs = 1;
    ASSERT_TRUE(w.StartProcessing(c));
    w.WaitFor();
    // Two rounds are needed: the failing report runs and posts the error, which only the next
    // round delivers.
    QCoreApplication::processEvents(); // the reports fail, which posts the error
    QCoreApplication::processEvents(); // the error
    EXPECT_EQ(errors, QStringList{"Exception: the preview could not be drawn"});
    ASSERT_TRUE(w.LastError().has_value());
    EXPECT_EQ(w.LastError()->Kind, "Exception");
}
