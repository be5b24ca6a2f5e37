#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "../state/FakeStateHost.h"
#include "DngFixture.h"
#include "ImageCompare.h"
#include "batch/TThreadBatch.h"
#include "output/SafeFileWriter.h"
#include "raw/TPyLibraw.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresets.h"

using namespace dravik;
using batch::TFileOutcome;
using batch::TThreadBatch;
using imaging::Bitmap32;

namespace {

// Settings as the editor stores them for a photograph developed with the camera's values.
state::TEditorParamState cameraState()
{
    state::TEditorParamState s;
    s.WhiteBalance = 1;
    s.WhiteBalanceManualMul = {state::kUnsetParam, state::kUnsetParam, state::kUnsetParam};
    s.Gamma = s.ExposureShift = s.ExposurePreserveHls = state::kUnsetParam;
    s.NoiseReductionLuminance = s.NoiseReductionColor = s.BlackLevel = state::kUnsetParam;
    s.Levels = imaging::TLevelsParams{};
    return s;
}

state::TPresetEntry pngSave()
{
    state::TPresetEntry e;
    e.ParamsType = state::ptSave;
    e.ParamsSave = state::StandardAutoSaveState();
    e.ParamsSave.ImgFormat = state::ifPNG;
    return e;
}

state::TPresetEntry autoPreset()
{
    state::TPresetEntry e;
    e.DisplayedName = state::PresetNameAuto();
    return e;
}

class BatchRun : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        src = tmp.path() + "/src/";
        dst = tmp.path() + "/dst/";
        appData = tmp.path() + "/appdata/";
        ASSERT_TRUE(QDir().mkpath(src));
        ASSERT_TRUE(QDir().mkpath(dst));
        ASSERT_TRUE(QDir().mkpath(appData));
        test::DngDescription d;
        d.width = 96;
        d.height = 64;
        d.fill = test::DngFill::Gradient;
        for (const char* n : {"a.dng", "b.dng", "c.dng"})
            ASSERT_TRUE(test::writeDng(d, src + n));
    }

    // Runs a worker to its end; the callbacks count what happened.
    void run(TThreadBatch& w, const QStringList& files, const state::TPresetEntry* processing,
             const state::TPresetEntry* save)
    {
        w.FFilesList = files;
        w.SourceDirectory = src;
        w.DestinationDirectory = dst;
        w.AppDataDirectory = appData;
        w.PresetProcessing = processing;
        w.PresetSave = save;
        w.CallbackProcessing = [&] {
            outcomes.push_back(w.LastOutcome);
            lastImageSizes.push_back({w.LastImage().width(), w.LastImage().height()});
        };
        w.CallbackError = [&](const batch::TBatchError& e) { errors << e.Kind + ": " + e.Message; };
        w.CallbackFinished = [&] { ++finished; };
        w.StartProcessing();
        w.WaitFor();
    }

    Bitmap32 output(const QString& name)
    {
        Bitmap32 b;
        EXPECT_TRUE(test::readImage(dst + name, b)) << name.toStdString();
        return b;
    }

    QTemporaryDir tmp;
    QString src, dst, appData;
    std::vector<TFileOutcome> outcomes;
    std::vector<std::pair<int, int>> lastImageSizes;
    QStringList errors;
    int finished = 0;
};

} // namespace

TEST_F(BatchRun, NonRawFileIsSkippedAndCountsAsDone)
{
    ASSERT_TRUE(test::writeNonRawFile(src + "b.dng"));
    const state::TPresetEntry autoP = autoPreset(), save = pngSave();
    TThreadBatch w;
    run(w, {"a.dng", "b.dng", "c.dng"}, &autoP, &save);
    EXPECT_EQ(outcomes, (std::vector{TFileOutcome::Written, TFileOutcome::Skipped, TFileOutcome::Written}));
    EXPECT_EQ(w.CurrentIdx.load(), 3);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.png", "c.png"}));
    // The developed image is there while the callback runs, and gone afterwards.
    EXPECT_EQ(lastImageSizes[0], std::make_pair(96, 64));
    EXPECT_TRUE(w.LastImage().isEmpty());
}

TEST_F(BatchRun, AutoIsPlainDevelopmentWithBlackLevelZero)
{
    const state::TPresetEntry autoP = autoPreset(), save = pngSave();
    TThreadBatch w;
    run(w, {"a.dng"}, &autoP, &save);
    raw::TPyLibraw dec;
    ASSERT_TRUE(dec.OpenRAWFile(src + "a.dng", false));
    dec.RAWParameters()->BlackLevel = 0;
    Bitmap32 expected;
    ASSERT_TRUE(dec.UpdateProcessedImage(&expected, 0, 0));
    EXPECT_TRUE(test::compareImages(output("a.png"), expected).identical());
}

// Own settings: the photograph's whole remembered state, as the editor would save it.
TEST_F(BatchRun, OwnSettingsApplyLevelsCropAndRotation)
{
    state::test::FakeStateHost host;
    state::TPresets presets(&host);
    presets.Init(appData + "Presets/", state::ptEditor);
    {
        state::TParamsLastUsed memory(appData, &host, &presets);
        ASSERT_TRUE(memory.OpenDirectory(src));
        host.editorCombo.setCurrentIndex(presets.FindByName(state::PresetNameUser()));
        state::TEditorParamState st = cameraState();
        st.FlipRel = 1;                                // a quarter turn: 96 x 64 becomes 64 x 96
        st.CropRect = {0.0f, 0.25f, 0.5f, 0.75f};      // then half of each side: 32 x 48
        st.Levels.f_high_output = {128, 255, 255, 255, 255}; // nothing brighter than 128
        st.Brightness = 10;
        host.editor = st;
        ASSERT_TRUE(memory.SetParamsForFile("a.dng"));
    }
    const state::TPresetEntry save = pngSave();
    TThreadBatch w;
    run(w, {"a.dng", "b.dng"}, nullptr, &save);
    ASSERT_EQ(outcomes, (std::vector{TFileOutcome::Written, TFileOutcome::Written}));
    const Bitmap32 edited = output("a.png");
    EXPECT_EQ(edited.width(), 32);
    EXPECT_EQ(edited.height(), 48);
    int brightest = 0;
    for (int y = 0; y < edited.height(); ++y)
        for (int x = 0; x < edited.width(); ++x)
            brightest = std::max({brightest, int(imaging::redOf(edited.pixel(x, y))),
                                  int(imaging::greenOf(edited.pixel(x, y))), int(imaging::blueOf(edited.pixel(x, y)))});
    EXPECT_LE(brightest, 128);
    EXPECT_GT(brightest, 60);

    // The photograph never edited is developed as with "Авто".
    const state::TPresetEntry autoP = autoPreset();
    TThreadBatch w2;
    const QString firstDst = dst;
    dst = tmp.path() + "/dst2/";
    ASSERT_TRUE(QDir().mkpath(dst));
    run(w2, {"b.dng"}, &autoP, &save);
    EXPECT_TRUE(test::compareImages(output("b.png"), [&] {
        Bitmap32 b;
        test::readImage(firstDst + "b.png", b);
        return b;
    }()).identical());
}

// A preset develops with its corrections and levels, but neither crops nor turns.
TEST_F(BatchRun, PresetAppliesLevelsButNoCropOrRotation)
{
    state::TPresetEntry preset;
    preset.DisplayedName = QStringLiteral("Тёмный");
    preset.ParamsEditor = cameraState();
    preset.ParamsEditor.FlipRel = 1;
    preset.ParamsEditor.CropRect = {0.0f, 0.0f, 0.5f, 0.5f};
    preset.ParamsEditor.Levels.f_high_output = {100, 255, 255, 255, 255};
    const state::TPresetEntry save = pngSave();
    TThreadBatch w;
    run(w, {"a.dng"}, &preset, &save);
    const Bitmap32 out = output("a.png");
    EXPECT_EQ(out.width(), 96);
    EXPECT_EQ(out.height(), 64);
    for (int x = 0; x < out.width(); x += 7)
        EXPECT_LE(imaging::greenOf(out.pixel(x, 30)), 100);
}

TEST_F(BatchRun, ExistingOutputIsNotReplaced)
{
    QFile existing(dst + "a.png");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const state::TPresetEntry autoP = autoPreset(), save = pngSave();
    TThreadBatch w;
    run(w, {"a.dng"}, &autoP, &save);
    EXPECT_EQ(QFileInfo(dst + "a.png").size(), 4);
    EXPECT_TRUE(QFileInfo::exists(dst + "a(1).png"));
    EXPECT_EQ(w.LastOutputFile, QFileInfo(dst + "a(1).png").absoluteFilePath());
}

TEST_F(BatchRun, StopAfterTheCurrentFileStillFinishesOnce)
{
    const state::TPresetEntry autoP = autoPreset(), save = pngSave();
    TThreadBatch w;
    w.FFilesList = {"a.dng", "b.dng", "c.dng"};
    w.SourceDirectory = src;
    w.DestinationDirectory = dst;
    w.AppDataDirectory = appData;
    w.PresetProcessing = &autoP;
    w.PresetSave = &save;
    int processed = 0;
    w.CallbackProcessing = [&] {
        ++processed;
        w.StopProcessing();
    };
    w.CallbackFinished = [&] { ++finished; };
    w.StartProcessing();
    w.WaitFor();
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(w.CurrentIdx.load(), 1);
}

TEST_F(BatchRun, StartWithoutFilesOrSaveSettingsStaysIdle)
{
    const state::TPresetEntry save = pngSave();
    struct Case {
        QStringList files;
        const state::TPresetEntry* save;
        QString source;
    };
    const Case cases[] = {{{}, &save, src}, {{"a.dng"}, nullptr, src}, {{"a.dng"}, &save, src + "missing/"}};
    for (const Case& c : cases) {
        TThreadBatch w;
        w.FFilesList = c.files;
        w.PresetSave = c.save;
        w.SourceDirectory = c.source;
        w.CallbackFinished = [&] { ++finished; };
        w.StartProcessing();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_TRUE(w.Pause.load());
        EXPECT_FALSE(w.IsEnded());
    } // the destructor stops and joins the idle thread
    EXPECT_EQ(finished, 0);
}

TEST_F(BatchRun, WriteFailureIsReportedForItsFileAndTheRunGoesOn)
{
    static std::atomic<int> claims{0};
    claims = 0;
    output::setBeforeClaimHookForTests([](const QString&) {
        if (claims.fetch_add(1) == 0)
            throw output::WriteError("Cannot write: No space left on device");
    });
    const state::TPresetEntry autoP = autoPreset(), save = pngSave();
    TThreadBatch w;
    run(w, {"a.dng", "b.dng"}, &autoP, &save);
    output::setBeforeClaimHookForTests(nullptr);
    EXPECT_EQ(outcomes, (std::vector{TFileOutcome::WriteFailed, TFileOutcome::Written}));
    EXPECT_EQ(w.CurrentResult.load(), 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden), QStringList{"b.png"});
}

// With an invoker the callbacks run on the UI thread while the worker waits.
TEST_F(BatchRun, CallbacksRunOnTheUiThreadThroughTheInvoker)
{
    int argc = 1;
    char name[] = "dravik_unit_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    QObject uiObject;
    batch::QtUiThreadInvoker invoker(&uiObject);
    const state::TPresetEntry autoP = autoPreset(), save = pngSave();
    TThreadBatch w(&invoker);
    w.FFilesList = {"a.dng", "c.dng"};
    w.SourceDirectory = src;
    w.DestinationDirectory = dst;
    w.AppDataDirectory = appData;
    w.PresetProcessing = &autoP;
    w.PresetSave = &save;
    std::vector<bool> onUi;
    w.CallbackProcessing = [&] { onUi.push_back(QThread::currentThread() == uiObject.thread()); };
    w.CallbackFinished = [&] {
        onUi.push_back(QThread::currentThread() == uiObject.thread());
        ++finished;
    };
    w.StartProcessing();
    // Waiting on the UI thread itself must not block the worker's hand-overs.
    w.WaitFor();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(onUi, (std::vector<bool>{true, true, true}));
}
