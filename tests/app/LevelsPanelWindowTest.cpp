// The levels panel in the program's window: it shows the histogram the editor's worker counts
// from the picture after the colour corrections, "Автонастройка уровней" sets the levels from
// that histogram, and the panel itself makes no picture.
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "QtSampleSkip.h"
#include "SettingsSandbox.h"
#include "editor/TEditorPage.h"
#include "editor/TLevelsForm.h"
#include "editor/TMainHelper.h"
#include "imaging/TGimpHistogram32.h"
#include "imaging/TGimpLevelsTool32.h"
#include "window/ProgramStart.h"
#include "window/TMainForm.h"

using dravik::app::TLevelsForm;
using dravik::editor::BitmapPtr;
using dravik::imaging::Bitmap32;
using dravik::imaging::TGimpHistogram32;
using dravik::imaging::TLevelsParams;

namespace {

constexpr int kTimeoutMs = 120000;

TGimpHistogram32 countedFrom(const Bitmap32& picture)
{
    TGimpHistogram32 h;
    h.gimp_histogram_calculate(picture);
    return h;
}

bool sameCounts(const TGimpHistogram32& a, const TGimpHistogram32& b)
{
    for (int c = 0; c < TGimpHistogram32::kCountedChannels; ++c)
        for (int bin = 0; bin < TGimpHistogram32::kBins; ++bin)
            if (a.gimp_histogram_get_value(c, bin) != b.gimp_histogram_get_value(c, bin))
                return false;
    return true;
}

// The automatic levels of a histogram, as the panel's engine sets them.
TLevelsParams stretched(const TGimpHistogram32& h)
{
    dravik::imaging::TGimpLevelsTool32 tool {Bitmap32()};
    tool.gimp_levels_stretch(&h);
    return tool.levels().params();
}

} // namespace

class LevelsPanelWindowTest : public QObject {
    Q_OBJECT
private slots:
    void autoLevelsFollowTheColourCorrectedPicture();
};

void LevelsPanelWindowTest::autoLevelsFollowTheColourCorrectedPicture()
{
    DRAVIK_QREQUIRE_SAMPLE(path, "RAW_KODAK_DC50.KDC");
    dravik::test::SettingsSandbox sandbox; // a fresh program: no settings, no presets
    dravik::app::ProgramWindow program = dravik::app::CreateProgramWindow();
    dravik::editor::TMainHelper& helper = *program.Helper;
    auto* panel = qobject_cast<TLevelsForm*>(program.Window->EditorPage()->LevelsPanel());
    QVERIFY(panel);
    program.Window->resize(1200, 800);
    program.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.Window.get()));

    QSignalSpy loaded(&helper, &dravik::editor::TMainHelper::imageLoaded);
    helper.LoadImageToEditor(path);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() == 1, kTimeoutMs);
    // No corrections: the panel shows the developed picture's histogram.
    const TGimpHistogram32 developed = countedFrom(*helper.ImageFromLibraw());
    QTRY_VERIFY_WITH_TIMEOUT(sameCounts(*panel->Histogram(), developed), kTimeoutMs);

    // A flat picture: the levels look at it after the contrast, not before.
    helper.Document().setValue(dravik::state::EditorValue::Contrast, -40);
    QTRY_VERIFY_WITH_TIMEOUT(helper.ImageBeforeLevels() != helper.ImageFromLibraw(), kTimeoutMs);
    const BitmapPtr colour = helper.ImageBeforeLevels();
    const TGimpHistogram32 corrected = countedFrom(*colour);
    QTRY_VERIFY_WITH_TIMEOUT(sameCounts(*panel->Histogram(), corrected), kTimeoutMs);
    const TLevelsParams expected = stretched(corrected);
    QVERIFY(!(expected == stretched(developed)));
    const BitmapPtr viewBefore = helper.ViewImage();

    panel->findChild<QPushButton*>(QStringLiteral("ButtonAutoLevels"))->click();
    QVERIFY(helper.Document().state().Levels == expected);
    // The worker applies them to the kept colour picture; the panel made no picture of its own.
    QTRY_VERIFY_WITH_TIMEOUT(helper.ViewImage() != viewBefore, kTimeoutMs);
    QCOMPARE(helper.ImageBeforeLevels(), colour);
    QVERIFY(!(*helper.ViewImage() == *colour));
    QVERIFY(panel->ProcessedBitmap().isEmpty());
    helper.CancelAll();
}

DRAVIK_QTEST_MAIN_WITH_SAMPLES(LevelsPanelWindowTest)
#include "LevelsPanelWindowTest.moc"
