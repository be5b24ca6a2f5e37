// The editor controller on real samples: loading, what a change re-develops, history, reset,
// per-folder memory, cancelling a stale development, compare, full size, errors.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QTemporaryDir>

#include "DngFixture.h"
#include "EventLoopWait.h"
#include "FakeEditorForm.h"
#include "ImageCompare.h"
#include "TestSamples.h"
#include "editor/TMainHelper.h"
#include "imaging/TGimpHistogram32.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"
#include "service/RunCounters.h"
#include "state/SettingsStore.h"
#include "state/THistoryManager.h"
#include "state/TParamsLastUsed.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"

using namespace dravik;
using dravik::editor::BitmapPtr;
using dravik::editor::HistogramPtr;
using dravik::editor::TMainHelper;
using dravik::imaging::Bitmap32;
using dravik::state::EditorValue;

namespace {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 60000)
{
    return test::processEventsUntil(pred, timeoutMs);
}

// Every signal of the controller, recorded.
struct Spy {
    explicit Spy(TMainHelper& h)
    {
        QObject::connect(&h, &TMainHelper::lockChanged, [this](bool l) { locks.push_back(l); });
        QObject::connect(&h, &TMainHelper::viewImageChanged, [this](BitmapPtr b) { views.push_back(b); });
        QObject::connect(&h, &TMainHelper::imageLoaded, [this](const QString& p) { loaded << p; });
        QObject::connect(&h, &TMainHelper::errorOccurred, [this](const QString& m) { errors << m; });
        QObject::connect(&h, &TMainHelper::historyChanged, [this](bool u, bool r) { history.push_back({u, r}); });
        QObject::connect(&h, &TMainHelper::progressChanged, [this](int p, int) { progress.push_back(p); });
        QObject::connect(&h, &TMainHelper::paramsStored, [this](const QString& p) { stored << p; });
        QObject::connect(&h, &TMainHelper::fullSizeImageReady, [this](BitmapPtr b) { fullSize.push_back(b); });
        QObject::connect(&h, &TMainHelper::originalImageReady, [this] { ++originals; });
    }
    std::vector<bool> locks;
    std::vector<BitmapPtr> views;
    QStringList loaded, errors, stored;
    std::vector<std::pair<bool, bool>> history;
    std::vector<int> progress;
    std::vector<BitmapPtr> fullSize;
    int originals = 0;
};

class EditorController : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "dravik_unit_tests";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    static void TearDownTestSuite() { app.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        photos = tmp.filePath("photos");
        QDir().mkpath(photos);
        QDir().mkpath(tmp.filePath("presets"));
        make();
    }

    // A fresh controller and form, as after a program start.
    void make()
    {
        form.reset();
        helper.reset();
        helper = std::make_unique<TMainHelper>(tmp.filePath("appdata"));
        helper->setChangeDelay(30);
        form = std::make_unique<editor::test::FakeEditorForm>(*helper);
        helper->setForm(form.get());
        helper->InitPresets(state::ptEditor, tmp.filePath("presets"));
        spy = std::make_unique<Spy>(*helper);
    }

    // The sample copied into the scratch photo folder (the per-folder memory writes there).
    QString photo(const char* name)
    {
        const QString src = test::samplePath(name);
        if (src.isEmpty())
            return {};
        const QString dst = QDir(photos).filePath(name);
        if (!QFileInfo::exists(dst))
            QFile::copy(src, dst);
        return dst;
    }

    bool idle()
    {
        return waitUntil([&] { return !helper->IsLoading() && !helper->IsBusy() && !helper->IsChangePending(); });
    }

    bool load(const QString& path)
    {
        helper->LoadImageToEditor(path);
        return idle() && helper->PathCurrentImg() == path;
    }

    // A control moved: its value goes into the edit document, as the page's controls write it.
    void change(EditorValue v, int32_t value) { helper->Document().setValue(v, value); }

    // What the command line's "develop --own" develops for the stored state of path.
    Bitmap32 developedAsStored(const QString& path, bool half)
    {
        const state::TParamsLastUsed memory(tmp.filePath("appdata"));
        const auto stored = memory.ReadStoredParams(path);
        EXPECT_TRUE(stored && stored->Edited);
        raw::TPyLibraw decoder;
        EXPECT_TRUE(decoder.OpenRAWFile(path, false));
        Bitmap32 out;
        EXPECT_TRUE(pipeline::DevelopState(decoder, stored ? &stored->State : nullptr, half, {}, out));
        return out;
    }

    static std::unique_ptr<QCoreApplication> app;
    QTemporaryDir tmp;
    QString photos;
    std::unique_ptr<TMainHelper> helper;
    std::unique_ptr<editor::test::FakeEditorForm> form;
    std::unique_ptr<Spy> spy;
};

std::unique_ptr<QCoreApplication> EditorController::app;

} // namespace

TEST_F(EditorController, LoadShowsAHalfSizePreviewWithAutoAndAnEmptyHistory)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    EXPECT_EQ(spy->locks, (std::vector<bool> {true, false})) << "locked while loading";
    EXPECT_EQ(spy->loaded, QStringList {path});
    EXPECT_TRUE(spy->errors.isEmpty()) << spy->errors.join('\n').toStdString();
    ASSERT_TRUE(helper->ViewImage());
    EXPECT_EQ(helper->ViewImage()->width(), 384) << "quick preview develops at half size";
    EXPECT_EQ(spy->views.back(), helper->ViewImage());
    EXPECT_EQ(helper->DevelopmentCount(), 1);
    EXPECT_EQ(helper->HistoryManager().Count(), 0);
    ASSERT_FALSE(spy->history.empty());
    EXPECT_EQ(spy->history.back(), (std::pair<bool, bool> {false, false}));
    EXPECT_EQ(form->combo.currentText(), state::PresetNameAuto());
    EXPECT_FALSE(spy->progress.empty());
    EXPECT_EQ(spy->progress.back(), -1) << "the progress bar is hidden at the end";
    EXPECT_EQ(form->blackMinimum, 0) << "black level 0: no negative offset";

    // The same file again, without ForceLoad: nothing at all.
    const size_t views = spy->views.size();
    helper->LoadImageToEditor(path);
    ASSERT_TRUE(idle());
    EXPECT_EQ(spy->views.size(), views);
    EXPECT_EQ(helper->DevelopmentCount(), 1);
    EXPECT_EQ(spy->locks.size(), 2u);

    // The compare image waits until compare asks for it (a development of this small file would
    // be through well within the wait); then it is developed by a decoder of its own, at the
    // view's size.
    waitUntil([] { return false; }, 500);
    EXPECT_FALSE(helper->ImageOriginal());
    EXPECT_EQ(helper->OriginalDevelopmentCount(), 0);
    helper->ShowOriginalImage();
    ASSERT_TRUE(waitUntil([&] { return spy->originals == 1; }));
    helper->HideOriginalImage();
    EXPECT_EQ(helper->ImageOriginal()->width(), 384) << "half size, as the view";
    EXPECT_EQ(helper->OriginalDevelopmentCount(), 1);
    // Once compare has been used, a turn develops the compare image again at once, turned.
    helper->Rotate(true);
    ASSERT_TRUE(waitUntil([&] { return spy->originals == 2; }));
    EXPECT_EQ(helper->OriginalDevelopmentCount(), 2);
    EXPECT_EQ(helper->ImageOriginal()->width(), 256);
    EXPECT_EQ(helper->ImageOriginal()->height(), 384);
}

TEST_F(EditorController, BlackLevelRangeFollowsTheFilesOwnLevel)
{
    struct Case {
        int32_t level, minimum;
    };
    for (const Case& c : {Case {0, 0}, Case {64, 0}, Case {99, 0}, Case {100, -100}, Case {512, -100}})
        EXPECT_EQ(TMainHelper::BlackLevelMinimumFor(c.level), c.minimum) << c.level;
    const QString path = photo("RAW_CANON_D30_SRGB.CRW"); // black level 126
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_CANON_D30_SRGB.CRW not found";
    ASSERT_TRUE(load(path));
    EXPECT_EQ(form->blackMinimum, -100);
    EXPECT_EQ(helper->BlackLevelMinimum(), -100);
    EXPECT_EQ(helper->Document().value(EditorValue::BlackLevel), 0);
}

// A correction re-applies the corrections only; a development field re-develops once; a
// development change that follows a correction within the delay still re-develops; a correction
// within the delay after a development change does not develop again. Each series of changes
// makes one history entry. The changes go into the edit document alone: no widget takes part.
TEST_F(EditorController, WhatAChangeRedevelops)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    ASSERT_EQ(helper->DevelopmentCount(), 1);

    struct Step {
        const char* what;
        std::vector<std::pair<EditorValue, int32_t>> changes;
        int developments; // added by the step
    };
    const Step steps[] = {
        {"brightness", {{EditorValue::Brightness, 30}}, 0},
        {"gamma", {{EditorValue::Gamma, 40}}, 1},
        {"hue then exposure within the delay", {{EditorValue::Hue, 20}, {EditorValue::ExposureShift, 30}}, 1},
        {"gamma then brightness within the delay", {{EditorValue::Gamma, 55}, {EditorValue::Brightness, 10}}, 1},
        {"saturation, contrast", {{EditorValue::Saturation, -40}, {EditorValue::Contrast, 20}}, 0},
        {"noise reduction list", {{EditorValue::NoiseReductionFBDD, 1}}, 1},
        {"black level", {{EditorValue::BlackLevel, 10}}, 1},
    };
    int expectedDevelopments = 1;
    size_t expectedHistory = 0;
    for (const Step& s : steps) {
        const size_t views = spy->views.size();
        for (const auto& [v, value] : s.changes)
            change(v, value);
        ASSERT_TRUE(idle()) << s.what;
        expectedDevelopments += s.developments;
        ++expectedHistory;
        EXPECT_EQ(helper->DevelopmentCount(), expectedDevelopments) << s.what;
        // A correction is shown at once, a development when the movement pauses: at most one
        // picture per change, the last one the view's.
        EXPECT_GE(spy->views.size(), views + 1) << s.what;
        EXPECT_LE(spy->views.size(), views + s.changes.size()) << s.what;
        EXPECT_EQ(spy->views.back(), helper->ViewImage()) << s.what;
        EXPECT_EQ(helper->HistoryManager().Count(), int(expectedHistory)) << s.what;
    }
    EXPECT_EQ(spy->stored.size(), expectedHistory) << "every effective change is remembered for the file";
    EXPECT_EQ(form->combo.currentText(), state::PresetNameUser());

    // The picture is what the command line develops for the state stored for the file.
    const Bitmap32 expected = developedAsStored(path, true);
    ASSERT_TRUE(helper->ViewImage());
    EXPECT_TRUE(*helper->ViewImage() == expected);
}

// The picture does not wait for the history's delay: a correction is shown from the developed
// picture kept, a development field is developed after a short pause in the movement, and the
// whole series still makes one history entry and one write of the folder's memory.
TEST_F(EditorController, ThePictureFollowsBeforeTheHistoryDelay)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    helper->setChangeDelay(3000);
    const size_t views = spy->views.size();
    const int stored = int(spy->stored.size());

    change(EditorValue::Brightness, 30);
    ASSERT_TRUE(waitUntil([&] { return spy->views.size() > views; }, 2500));
    EXPECT_TRUE(helper->IsChangePending()) << "shown while the history still waits";
    EXPECT_EQ(helper->DevelopmentCount(), 1);

    change(EditorValue::Gamma, 40);
    change(EditorValue::Contrast, 20); // carried by the development to come
    ASSERT_TRUE(waitUntil([&] { return helper->DevelopmentCount() == 2 && !helper->IsBusy(); }, 2500));
    EXPECT_TRUE(helper->IsChangePending());
    EXPECT_EQ(helper->HistoryManager().Count(), 0);
    EXPECT_EQ(int(spy->stored.size()), stored);
    ASSERT_TRUE(helper->ViewImage());
    Bitmap32 expected;
    pipeline::ApplyCorrections(helper->Document().state(), *helper->ImageFromLibraw(), expected, true);
    EXPECT_TRUE(*helper->ViewImage() == expected) << "the contrast is in the picture developed";

    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->DevelopmentCount(), 2);
    EXPECT_EQ(helper->HistoryManager().Count(), 1);
    EXPECT_EQ(int(spy->stored.size()), stored + 1);
    EXPECT_TRUE(*helper->ViewImage() == developedAsStored(path, true));
}

// The levels act on the picture after the colour corrections: that is the picture the levels
// panel gets for its histogram and automatic levels, made on the worker, and a change of the
// levels alone does not make it again.
TEST_F(EditorController, TheLevelsSeeThePictureAfterTheColourCorrections)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    EXPECT_EQ(helper->ImageBeforeLevels(), helper->ImageFromLibraw()) << "no corrections: the developed picture";
    ASSERT_TRUE(waitUntil([&] { return bool(helper->LevelsHistogram()); }));
    const HistogramPtr atLoad = helper->LevelsHistogram();
    change(EditorValue::Contrast, -40);
    change(EditorValue::Saturation, 30);
    ASSERT_TRUE(idle());
    const BitmapPtr before = helper->ImageBeforeLevels();
    ASSERT_TRUE(before);
    state::TEditorParamState st = helper->Document().state();
    st.Levels = {};
    Bitmap32 expected;
    pipeline::ApplyCorrections(st, *helper->ImageFromLibraw(), expected, false);
    EXPECT_TRUE(*before == expected);
    EXPECT_FALSE(*before == *helper->ImageFromLibraw());
    // Its histogram comes counted from the worker, just after the view.
    ASSERT_TRUE(waitUntil([&] { return helper->LevelsHistogram() && helper->LevelsHistogram() != atLoad; }));
    const HistogramPtr histogram = helper->LevelsHistogram();
    imaging::TGimpHistogram32 counted;
    counted.gimp_histogram_calculate(expected);
    for (int c = 0; c < 4; ++c)
        for (int bin = 0; bin < 256; ++bin)
            ASSERT_EQ(histogram->gimp_histogram_get_value(c, bin), counted.gimp_histogram_get_value(c, bin))
                << "channel " << c << " bin " << bin;

    imaging::TLevelsParams levels;
    levels.f_low_input[0] = 40;
    helper->Document().setLevels(levels);
    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->ImageBeforeLevels(), before) << "the levels alone do not make it again";
    QCoreApplication::processEvents();
    EXPECT_EQ(helper->LevelsHistogram(), histogram) << "nor count it again";
    EXPECT_FALSE(*helper->ViewImage() == *before);
}

TEST_F(EditorController, UndoRedoAndReset)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    const BitmapPtr plain = helper->ViewImage();
    change(EditorValue::Brightness, 30);
    ASSERT_TRUE(idle());
    change(EditorValue::Gamma, 40);
    ASSERT_TRUE(idle());
    const BitmapPtr both = helper->ViewImage();
    EXPECT_EQ(spy->history.back(), (std::pair<bool, bool> {true, false}));

    helper->Undo();
    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->Document().value(EditorValue::Gamma), 0);
    EXPECT_EQ(helper->Document().value(EditorValue::Brightness), 30);
    EXPECT_EQ(spy->history.back(), (std::pair<bool, bool> {true, true}));
    helper->Undo();
    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->Document().value(EditorValue::Brightness), 0);
    EXPECT_TRUE(*helper->ViewImage() == *plain);
    EXPECT_EQ(spy->history.back(), (std::pair<bool, bool> {false, true}));
    helper->Redo();
    helper->Redo();
    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->Document().value(EditorValue::Gamma), 40);
    EXPECT_EQ(helper->Document().value(EditorValue::Brightness), 30);
    EXPECT_TRUE(*helper->ViewImage() == *both);
    EXPECT_EQ(spy->history.back(), (std::pair<bool, bool> {true, false}));

    // Reset: the file's own parameters and "Авто"; the crop goes too.
    helper->EndCrop(true, {{0.1f, 0.1f, 0.6f, 0.6f}, 0, 0, false});
    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->ViewImage()->width(), 192);
    helper->ResetAll();
    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->Document().value(EditorValue::Gamma), helper->BaseRAWParameters().Gamma);
    EXPECT_EQ(helper->Document().value(EditorValue::Brightness), 0);
    EXPECT_TRUE(helper->CropFields().CropRect.isEmpty());
    EXPECT_EQ(form->combo.currentText(), state::PresetNameAuto());
    EXPECT_TRUE(*helper->ViewImage() == *plain);
}

TEST(EditorControllerCrop, RotateCropRectTurnsTheFrameWithThePicture)
{
    using imaging::TFloatRect;
    struct Case {
        TFloatRect in;
        bool clockwise;
        TFloatRect out;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, true, {1, 0, 1, 0}},
        {{0, 0, 0, 0}, false, {0, 1, 0, 1}},
        {{0.1f, 0.2f, 0.5f, 0.4f}, true, {0.6f, 0.1f, 0.8f, 0.5f}},
        {{0.6f, 0.1f, 0.8f, 0.5f}, false, {0.1f, 0.2f, 0.5f, 0.4f}},
    };
    for (const Case& c : cases) {
        const TFloatRect r = TMainHelper::RotateCropRect(c.in, c.clockwise);
        EXPECT_NEAR(r.Left, c.out.Left, 1e-6f);
        EXPECT_NEAR(r.Top, c.out.Top, 1e-6f);
        EXPECT_NEAR(r.Right, c.out.Right, 1e-6f);
        EXPECT_NEAR(r.Bottom, c.out.Bottom, 1e-6f);
        if (c.in.isEmpty()) {
            EXPECT_TRUE(r.isEmpty());
        }
    }
}

// The state stored by one session is what the next one shows, and equals the command line's
// development of that stored state pixel for pixel (full size, quick preview off).
TEST_F(EditorController, RememberedStateComesBackAndMatchesTheCommandLine)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    helper->SetQuickPreview(false, false);
    ASSERT_TRUE(load(path));
    EXPECT_EQ(helper->ViewImage()->width(), 768);
    helper->Rotate(true);
    ASSERT_TRUE(idle());
    change(EditorValue::Brightness, 25);
    change(EditorValue::Gamma, 30);
    ASSERT_TRUE(idle());
    helper->EndCrop(true, {{0.1f, 0.0f, 0.6f, 0.8f}, 0, 0, false});
    ASSERT_TRUE(idle());
    const Bitmap32 shown = *helper->ViewImage();
    EXPECT_EQ(shown.width(), 256);
    EXPECT_EQ(shown.height(), 614);
    EXPECT_TRUE(helper->ParamsLastUsed().ParamsForFileExists(QFileInfo(path).fileName()));
    EXPECT_TRUE(shown == developedAsStored(path, false));

    // The command line reads the same stored state, crop included, and writes the same picture.
    const QString cliOut = tmp.filePath("cli.ppm");
    QProcess cli;
    cli.start(QCoreApplication::applicationDirPath() + "/dravik-cli", {"develop", "--own", path, cliOut});
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    Bitmap32 fromCli;
    ASSERT_TRUE(test::readImage(cliOut, fromCli));
    EXPECT_TRUE(test::compareImages(fromCli, shown).identical());

    make(); // a new session
    ASSERT_TRUE(load(path));
    EXPECT_EQ(helper->Document().value(EditorValue::Gamma), 30);
    EXPECT_EQ(form->combo.currentText(), state::PresetNameUser());
    EXPECT_EQ(helper->HistoryManager().Count(), 0);
    EXPECT_TRUE(*helper->ViewImage() == shown);
}

// The per-folder memory is written on its own thread: while a write is held there the UI thread
// goes on processing events, paramsStored comes only once each write is on disk, in order, and a
// change still waiting when the controller goes is stored all the same.
TEST_F(EditorController, TheFolderMemoryIsWrittenOffTheUIThread)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    const int storedBefore = spy->stored.size();

    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int entered = 0;
    std::thread::id writer;
    TMainHelper::setMemoryWriteHookForTests([&](const QString&) {
        std::unique_lock lock(m);
        ++entered;
        writer = std::this_thread::get_id();
        cv.wait(lock, [&] { return open; });
    });
    auto release = [&] {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    };
    struct Unhook {
        std::function<void()> release;
        ~Unhook()
        {
            release();
            TMainHelper::setMemoryWriteHookForTests({});
        }
    } unhook {release};
    auto enteredCount = [&] {
        std::lock_guard lock(m);
        return entered;
    };
    // What the memory holds each time paramsStored says so.
    std::vector<int> onDisk;
    QObject::connect(helper.get(), &TMainHelper::paramsStored, [&](const QString& p) {
        const auto stored = state::TParamsLastUsed(tmp.filePath("appdata")).ReadStoredParams(p);
        onDisk.push_back(stored ? stored->State.Brightness : -1);
    });

    change(EditorValue::Brightness, 25);
    ASSERT_TRUE(waitUntil([&] { return enteredCount() == 1; }, 30000)); // held on the writer
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(waitUntil([&] { return fired; }, 5000)) << "the UI thread waits for the disk";
    EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_EQ(spy->stored.size(), storedBefore);
    EXPECT_TRUE(helper->IsChangePending());

    // A second change while the first write is held: it lands after it, and last.
    change(EditorValue::Brightness, 40);
    ASSERT_TRUE(waitUntil([&] { return helper->HistoryManager().Count() == 2 && !helper->IsBusy(); }));
    release();
    ASSERT_TRUE(idle());
    EXPECT_EQ(onDisk, (std::vector<int> {25, 40}));
    EXPECT_EQ(spy->stored.size(), storedBefore + 2);
    EXPECT_TRUE(helper->ParamsLastUsed().ParamsForFileExists(QFileInfo(path).fileName()));

    // A change still inside its delay when the controller goes is stored before it is gone.
    helper->setChangeDelay(600000);
    change(EditorValue::Brightness, 55);
    ASSERT_TRUE(waitUntil([&] { return !helper->IsBusy(); }));
    helper.reset();
    const auto stored = state::TParamsLastUsed(tmp.filePath("appdata")).ReadStoredParams(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->State.Brightness, 55);
}

// A development made pointless by a newer change is stopped through its stop token.
TEST_F(EditorController, ASecondChangeEndsTheRunningDevelopmentEarly)
{
    const QString path = photo("IMG_5952.CR2");
    if (path.isEmpty())
        GTEST_SKIP() << "sample IMG_5952.CR2 not found";
    helper->SetQuickPreview(false, false); // full size: long enough to be overtaken
    ASSERT_TRUE(load(path));
    ASSERT_EQ(helper->DevelopmentCount(), 1);
    const size_t views = spy->views.size();
    spy->progress.clear();
    change(EditorValue::Gamma, 20);
    ASSERT_TRUE(waitUntil([&] { return !spy->progress.empty() && spy->progress.back() > 1; }));
    EXPECT_TRUE(helper->IsBusy());
    change(EditorValue::Gamma, 60);
    ASSERT_TRUE(idle());
    EXPECT_EQ(helper->DevelopmentCount(), 3);
    EXPECT_EQ(helper->CancelledDevelopmentCount(), 1) << "LibRaw gave up the first one";
    EXPECT_EQ(spy->views.size(), views + 1) << "only the newest picture is shown";
    EXPECT_TRUE(spy->errors.isEmpty()) << spy->errors.join('\n').toStdString();
    EXPECT_EQ(helper->HistoryManager().Count(), 2);

    // The same when the development follows the pause in the movement, long before the history
    // takes the change: the development the newer one supersedes is given up.
    helper->setChangeDelay(60000);
    spy->progress.clear();
    change(EditorValue::Gamma, 30);
    ASSERT_TRUE(waitUntil([&] { return !spy->progress.empty() && spy->progress.back() > 1; }));
    EXPECT_EQ(helper->DevelopmentCount(), 4);
    change(EditorValue::Gamma, 70);
    ASSERT_TRUE(waitUntil([&] { return helper->DevelopmentCount() == 5 && !helper->IsBusy(); }));
    EXPECT_EQ(helper->CancelledDevelopmentCount(), 2);
    EXPECT_EQ(spy->views.size(), views + 2);
    EXPECT_EQ(helper->HistoryManager().Count(), 2) << "the history still waits";
    helper->UpdateData();
    EXPECT_EQ(helper->HistoryManager().Count(), 3) << "one entry for both changes";
}

TEST_F(EditorController, AFileThatCannotBeOpenedLeavesThePreviousOne)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    const BitmapPtr before = helper->ViewImage();
    struct Case {
        QString path;
        const char* says;
    };
    const QString broken = QDir(photos).filePath("broken.CR2");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    for (const Case& c : {Case {broken, "Не удалось открыть файл"}, Case {QDir(photos).filePath("missing.CR2"), "не найден"}}) {
        spy->errors.clear();
        helper->LoadImageToEditor(c.path);
        ASSERT_TRUE(idle());
        ASSERT_EQ(spy->errors.size(), 1) << c.says;
        EXPECT_TRUE(spy->errors[0].contains(QString::fromUtf8(c.says))) << spy->errors[0].toStdString();
        EXPECT_TRUE(spy->errors[0].contains(QDir::toNativeSeparators(c.path))) << "names the file";
        EXPECT_EQ(helper->PathCurrentImg(), path);
        EXPECT_EQ(helper->ViewImage(), before);
        EXPECT_FALSE(spy->locks.back()) << "unlocked again";
    }
    // The editor still works on the previous photograph.
    spy->errors.clear();
    change(EditorValue::Gamma, 40);
    ASSERT_TRUE(idle());
    EXPECT_NE(helper->ViewImage(), before);
    EXPECT_EQ(helper->DevelopmentCount(), 2);
    EXPECT_TRUE(spy->errors.isEmpty()) << spy->errors.join('\n').toStdString();
}

TEST_F(EditorController, FullSizeImageForTheSavePage)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    change(EditorValue::Brightness, 20);
    ASSERT_TRUE(idle());
    helper->GetFullSizeImage();
    ASSERT_TRUE(waitUntil([&] { return spy->fullSize.size() == 1; }));
    ASSERT_TRUE(spy->fullSize[0]);
    EXPECT_EQ(spy->fullSize[0]->width(), 768);
    EXPECT_EQ(helper->DevelopmentCount(), 2);
    EXPECT_EQ(helper->HistoryManager().Count(), 1) << "no history entry of its own";
    EXPECT_TRUE(*spy->fullSize[0] == developedAsStored(path, false));

    // Already full size (quick preview off or developed above): nothing is developed again.
    helper->GetFullSizeImage();
    ASSERT_EQ(spy->fullSize.size(), 2u);
    EXPECT_EQ(spy->fullSize[1], spy->fullSize[0]);
    EXPECT_EQ(helper->DevelopmentCount(), 2);
}

TEST_F(EditorController, CompareShowsTheOriginalOverTheViewAndBack)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    helper->LoadImageToEditor(path);
    ASSERT_TRUE(waitUntil([&] { return !helper->IsLoading(); }));
    change(EditorValue::Brightness, 60);
    ASSERT_TRUE(idle());
    const BitmapPtr processed = helper->ViewImage();
    const size_t views = spy->views.size();
    helper->ShowOriginalImage(); // perhaps before the original is ready: it waits for it
    ASSERT_TRUE(waitUntil([&] { return spy->views.size() == views + 1; }));
    const BitmapPtr shown = spy->views.back();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), processed->width()) << "the view keeps its size";
    EXPECT_EQ(shown->height(), processed->height());
    EXPECT_FALSE(*shown == *processed);
    helper->HideOriginalImage();
    EXPECT_EQ(spy->views.back(), processed);
    EXPECT_EQ(helper->ViewImage(), processed);
    EXPECT_EQ(helper->ImageOriginal()->width(), processed->width()) << "developed at the view's size";

    // The view at full size (the save page asked for it): the half-size compare image stands in
    // while the full-size one develops, then that one is shown.
    helper->GetFullSizeImage();
    ASSERT_TRUE(waitUntil([&] { return !spy->fullSize.empty(); }));
    ASSERT_TRUE(idle());
    const BitmapPtr full = helper->ViewImage();
    ASSERT_EQ(full->width(), 768);
    const int originals = helper->OriginalDevelopmentCount();
    const size_t before = spy->views.size();
    helper->ShowOriginalImage();
    ASSERT_TRUE(waitUntil([&] { return spy->views.size() >= before + 2; }));
    EXPECT_EQ(helper->OriginalDevelopmentCount(), originals + 1);
    EXPECT_EQ(helper->ImageOriginal()->width(), 768);
    for (size_t i = before; i < spy->views.size(); ++i)
        EXPECT_EQ(spy->views[i]->width(), 768) << "the view keeps its size";
    EXPECT_TRUE(*spy->views.back() == *helper->ImageOriginal()) << "the full-size original, uncropped";
    helper->HideOriginalImage();
    EXPECT_EQ(helper->ViewImage(), full);
}

TEST_F(EditorController, SavedMarkAndTheSettingsCounters)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    EXPECT_TRUE(helper->MarkFileAsSaved());
    EXPECT_TRUE(helper->ParamsLastUsed().IsFileWasSaved(QFileInfo(path).fileName()));

    using state::SettingsStore;
    SettingsStore::RegDeleteValue(QStringLiteral("Runs"));
    SettingsStore::RegDeleteValue(QStringLiteral("NotFirstRun"));
    EXPECT_EQ(service::GetRunsCount(), 1);
    EXPECT_EQ(service::GetRunsCount(), 2);
    SettingsStore::RegWriteInteger(QStringLiteral("Runs"), -5);
    EXPECT_EQ(service::GetRunsCount(), 1);
    EXPECT_TRUE(service::IsFirstRun());
    EXPECT_FALSE(service::IsFirstRun());
    const int n = service::GetSocialN();
    EXPECT_TRUE(n == 0 || n == 1);
    EXPECT_EQ(service::GetSocialN(), n) << "kept once chosen";
}

// Emptying the editor while a file is still opening abandons that load: nothing comes of it
// later, and input is unlocked.
TEST_F(EditorController, UnloadDuringALoadAbandonsIt)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    helper->LoadImageToEditor(path);
    helper->UnloadImageFromEditor();
    ASSERT_TRUE(idle());
    waitUntil([] { return false; }, 500); // time for a late answer to arrive, if one were sent
    EXPECT_TRUE(spy->loaded.isEmpty());
    ASSERT_FALSE(spy->locks.empty());
    EXPECT_FALSE(spy->locks.back());
    EXPECT_FALSE(helper->ViewImage());
    EXPECT_TRUE(helper->PathCurrentImg().isEmpty());

    // The editor takes the next file as usual.
    ASSERT_TRUE(load(path));
    EXPECT_TRUE(helper->ViewImage());
}

// Mean difference of green between two pictures of one size on a coarse grid; with Turned the
// second is read upside down.
double coarseDifference(const Bitmap32& a, const Bitmap32& b, bool Turned)
{
    double sum = 0;
    int n = 0;
    for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 16; ++gx) {
            const int x = (2 * gx + 1) * a.width() / 32, y = (2 * gy + 1) * a.height() / 32;
            const int bx = Turned ? b.width() - 1 - x : x, by = Turned ? b.height() - 1 - y : y;
            const uint32_t pa = a.pixel(x, y), pb = b.pixel(bx, by);
            sum += std::abs(int((pa >> 8) & 0xFF) - int((pb >> 8) & 0xFF));
            ++n;
        }
    return sum / n;
}

// What the view showed while a photograph loaded.
struct LoadSeen {
    std::vector<BitmapPtr> views;       // every non-null view, in order
    std::vector<bool> preview;          // marked as the embedded preview when shown
    std::vector<bool> developedKept;    // the controller held a developed picture then
    std::vector<int> developments;      // developments begun by then
    std::vector<bool> opened;           // the controller had the file open by then
};

TEST_F(EditorController, TheEmbeddedPreviewShowsWhileTheFirstDevelopmentRuns)
{
    struct Case {
        const char* name;
        bool hasPreview;
    };
    const Case cases[] = {{"IMG_5952.CR2", true}, {"canon_eos_6d.dng", true}, {"colorchart.dng", false}};
    int tested = 0;
    LoadSeen seen; // outlives the controllers that write into it
    for (const Case& c : cases) {
        const QString path = photo(c.name);
        if (path.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        make();
        seen = {};
        QObject::connect(helper.get(), &TMainHelper::viewImageChanged, [&](BitmapPtr b) {
            if (!b)
                return;
            seen.views.push_back(b);
            seen.preview.push_back(helper->IsEmbeddedPreviewShown());
            seen.developedKept.push_back(helper->ImageFromLibraw() || helper->ImageBeforeLevels() || helper->ViewImage());
            seen.developments.push_back(helper->DevelopmentCount());
            seen.opened.push_back(!helper->PathCurrentImg().isEmpty());
        });
        TMainHelper::setDevelopDelayForTests(300);
        const bool loaded = load(path);
        TMainHelper::setDevelopDelayForTests(0);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(spy->errors.isEmpty()) << spy->errors.join('\n').toStdString();
        ASSERT_TRUE(helper->ViewImage());
        EXPECT_FALSE(helper->IsEmbeddedPreviewShown());
        ASSERT_EQ(seen.views.size(), c.hasPreview ? 2u : 1u);
        EXPECT_EQ(seen.views.back(), helper->ViewImage()) << "the developed picture comes last";
        EXPECT_FALSE(seen.preview.back());
        EXPECT_EQ(helper->HistoryManager().Count(), 0);
        EXPECT_TRUE(spy->stored.isEmpty()) << "nothing to remember for an untouched photograph";
        if (!c.hasPreview)
            continue;
        const BitmapPtr preview = seen.views.front();
        EXPECT_TRUE(seen.preview.front());
        EXPECT_EQ(seen.developments.front(), 0) << "shown before the development began";
        EXPECT_FALSE(seen.opened.front()) << "shown before the open (LibRaw's unpacking) was through";
        EXPECT_FALSE(seen.developedKept.front()) << "the preview is no developed picture";
        EXPECT_EQ(preview->width(), helper->ViewImage()->width());
        EXPECT_EQ(preview->height(), helper->ViewImage()->height());
        EXPECT_NE(preview, helper->ImageFromLibraw());
        EXPECT_LT(coarseDifference(*preview, *helper->ViewImage(), false),
                  coarseDifference(*preview, *helper->ViewImage(), true))
            << "the preview stands as the developed picture does";
        ++tested;
    }
    if (tested == 0)
        GTEST_SKIP() << "no sample with an embedded preview in " << test::samplesDir().toStdString();
}

// An embedded preview of other proportions than the development keeps them: fitted into the
// development's size and centred, the strips beside it black, so it is neither stretched nor
// squeezed and the view's geometry is the development's.
TEST_F(EditorController, TheEmbeddedPreviewKeepsItsProportionsOnTheDevelopmentsCanvas)
{
    struct Case {
        const char* name;
        int thumbWidth, thumbHeight;
        QRect content; // where the preview lies on the 128 x 96 half-size canvas
    };
    const Case cases[] = {
        {"wider: strips above and below", 320, 120, QRect(0, 24, 128, 48)},
        {"square: strips left and right", 120, 120, QRect(16, 0, 96, 96)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DngDescription d;
        d.width = 256;
        d.height = 192;
        d.thumbnail = test::DngThumbnail::Jpeg;
        d.thumbnailWidth = c.thumbWidth;
        d.thumbnailHeight = c.thumbHeight;
        const QString path = QDir(photos).filePath(QStringLiteral("preview-%1x%2.dng").arg(c.thumbWidth).arg(c.thumbHeight));
        QString error;
        ASSERT_TRUE(test::writeDng(d, path, &error)) << error.toStdString();
        make();
        std::vector<BitmapPtr> previews;
        QObject::connect(helper.get(), &TMainHelper::viewImageChanged, [&](BitmapPtr b) {
            if (b && helper->IsEmbeddedPreviewShown())
                previews.push_back(b);
        });
        TMainHelper::setDevelopDelayForTests(300);
        const bool loaded = load(path);
        TMainHelper::setDevelopDelayForTests(0);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(helper->ViewImage());
        ASSERT_EQ(previews.size(), 1u);
        const Bitmap32& p = *previews.front();
        ASSERT_EQ(QSize(p.width(), p.height()), QSize(helper->ViewImage()->width(), helper->ViewImage()->height()));
        ASSERT_EQ(QSize(p.width(), p.height()), QSize(128, 96));
        const QRect r = c.content;
        auto isBlack = [&](int x, int y) { return (p.pixel(x, y) & 0xFFFFFFu) == 0; };
        // The strips: every pixel outside the content black, none inside.
        int outsideNotBlack = 0, insideBlack = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                if (r.contains(x, y))
                    insideBlack += isBlack(x, y);
                else
                    outsideNotBlack += !isBlack(x, y);
            }
        EXPECT_EQ(outsideNotBlack, 0);
        EXPECT_EQ(insideBlack, 0);
        // The corner markers stay square and in the preview's own corners.
        const int m = test::thumbnailMarkerSize(c.thumbWidth, c.thumbHeight) * r.height() / c.thumbHeight;
        const uint32_t red = p.pixel(r.left() + m / 2, r.top() + m / 2);
        const uint32_t blue = p.pixel(r.right() - m / 2, r.top() + m / 2);
        EXPECT_GT(int(imaging::redOf(red)), int(imaging::blueOf(red)) + 100);
        EXPECT_GT(int(imaging::blueOf(blue)), int(imaging::redOf(blue)) + 100);
        const uint32_t belowRed = p.pixel(r.left() + m / 2, r.top() + m + 3);
        EXPECT_LT(std::abs(int(imaging::redOf(belowRed)) - int(imaging::blueOf(belowRed))), 30)
            << "the marker is as tall as it is wide";
    }
}

// A file whose preview shows while it opens but whose picture data cannot be read: the preview
// gives way to the previous photograph again, which stays in the editor.
TEST_F(EditorController, APreviewShownWhileAFailingOpenRunsGivesWayToThePreviousPhotograph)
{
    const QString path = photo("RAW_KODAK_DC50.KDC");
    if (path.isEmpty())
        GTEST_SKIP() << "sample RAW_KODAK_DC50.KDC not found";
    ASSERT_TRUE(load(path));
    const BitmapPtr before = helper->ViewImage();
    test::DngDescription d;
    d.width = 256;
    d.height = 192;
    d.thumbnail = test::DngThumbnail::Jpeg;
    const QString cut = QDir(photos).filePath(QStringLiteral("cut.dng"));
    ASSERT_TRUE(test::writeTruncatedDngFraction(d, cut, 0.7));
    std::vector<std::pair<BitmapPtr, bool>> views;
    QObject::connect(helper.get(), &TMainHelper::viewImageChanged,
                     [&](BitmapPtr b) { views.push_back({b, helper->IsEmbeddedPreviewShown()}); });
    TMainHelper::setDevelopDelayForTests(300);
    helper->LoadImageToEditor(cut);
    const bool settled = idle();
    TMainHelper::setDevelopDelayForTests(0);
    ASSERT_TRUE(settled);
    ASSERT_EQ(spy->errors.size(), 1) << "the open fails";
    ASSERT_EQ(views.size(), 2u);
    EXPECT_TRUE(views[0].second) << "the preview came first";
    EXPECT_EQ(views[1].first, before);
    EXPECT_FALSE(views[1].second);
    EXPECT_FALSE(helper->IsEmbeddedPreviewShown());
    EXPECT_EQ(helper->PathCurrentImg(), path);
    EXPECT_EQ(helper->ViewImage(), before);
}

// A stored turn turns the preview with the picture; a stored crop is not shown on it, so that
// photograph waits for its development.
TEST_F(EditorController, TheEmbeddedPreviewFollowsAStoredTurnAndGivesWayToACrop)
{
    const QString path = photo("IMG_5952.CR2");
    if (path.isEmpty())
        GTEST_SKIP() << "sample IMG_5952.CR2 not found";
    ASSERT_TRUE(load(path));
    helper->Rotate(true);
    ASSERT_TRUE(idle());
    helper->UnloadImageFromEditor(); // the turn goes into the folder's memory

    std::vector<std::pair<BitmapPtr, bool>> views; // outlives the controllers that write into it
    for (bool cropped : {false, true}) {
        SCOPED_TRACE(cropped ? "cropped" : "turned");
        if (cropped) {
            ASSERT_TRUE(load(path));
            state::EditorCropFields fields = helper->BeginCrop();
            ASSERT_TRUE(idle());
            fields.CropRect = {0.1f, 0.1f, 0.6f, 0.7f};
            fields.CropMode = 0;
            helper->EndCrop(true, fields);
            ASSERT_TRUE(idle());
            helper->UnloadImageFromEditor();
        }
        make();
        views.clear();
        QObject::connect(helper.get(), &TMainHelper::viewImageChanged, [&](BitmapPtr b) {
            if (b)
                views.push_back({b, helper->IsEmbeddedPreviewShown()});
        });
        TMainHelper::setDevelopDelayForTests(300);
        const bool loaded = load(path);
        TMainHelper::setDevelopDelayForTests(0);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(helper->ViewImage());
        EXPECT_GT(helper->ViewImage()->height(), helper->ViewImage()->width()) << "the stored turn";
        ASSERT_EQ(views.size(), cropped ? 1u : 2u);
        if (!cropped) {
            const Bitmap32& preview = *views.front().first;
            EXPECT_TRUE(views.front().second);
            ASSERT_EQ(preview.width(), helper->ViewImage()->width());
            ASSERT_EQ(preview.height(), helper->ViewImage()->height());
            EXPECT_LT(coarseDifference(preview, *helper->ViewImage(), false),
                      coarseDifference(preview, *helper->ViewImage(), true))
                << "the preview stands as the developed picture does";
        }
    }
}
