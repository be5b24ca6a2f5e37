/*
 * Tests that SaveWindowSettings and LoadWindowSettings carry window placement, panel width, thumb
 * size position and last path through SettingsStore. FakeWindow stands in for the
 * WindowPlacementTarget: it returns fixed values when saved and records every placement call made
 * on it during a load. Each test runs in a fixture that owns a SettingsSandbox. The cases cover a
 * first start with nothing stored, a normal round trip, a maximized close keeping the last normal
 * geometry, centring when a stored coordinate is zero, and a save that reports failure.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "SettingsSandbox.h"
#include "state/SettingsStore.h"
#include "state/WindowSettings.h"

using namespace dravik::state;

namespace {

// A window that records what it is told, as a window manager would place it.
class FakeWindow : public WindowPlacementTarget {
public:
    // These starting values are what a save writes when a test saves an unchanged FakeWindow.
    WindowShowState state = WindowShowState::Normal;
    QRect rect {100, 50, 1200, 800};
    QRect restoreRect; // the normal geometry a maximized window returns to
    int panel = 200;
    int thumb = 3;
    QString path = QStringLiteral("/photos");
    bool centred = false;
    bool centredForRestore = false;
    bool restoreDown = false;

    WindowShowState windowState() const override { return state; }
    QRect geometry() const override { return rect; }
    int shellPanelWidth() const override { return panel; }
    int thumbSizePosition() const override { return thumb; }
    QString lastPath() const override { return path; }
    QSize designedSize() const override { return {1024, 700}; }
    // Setting both rects means restoreRect keeps the normal geometry even after a later maximize
    // replaces rect.
    void setGeometry(const QRect& g) override { rect = restoreRect = g; }
    void centreOnScreen() override
    {
        centred = true;
        // The point (960, 540) is the centre of the 1920x1080 area that setWindowState uses for a
        // maximized window.
        rect.moveCenter(QPoint(960, 540));
        restoreRect = rect;
    }
    void setWindowState(WindowShowState s) override
    {
        state = s;
        // Only rect changes here, so restoreRect still holds the geometry to return to.
        if (s == WindowShowState::Maximized)
            rect = QRect(0, 0, 1920, 1080);
    }
    void centreOnDesktopForRestore() override
    {
        centredForRestore = true;
        // This moves restoreRect but keeps its size, so the maximized test can check the restored
        // size.
        restoreRect.moveCenter(QPoint(960, 540));
    }
    void setRestoreButtonDown(bool down) override { restoreDown = down; }
    void setShellPanelWidth(int w) override { panel = w; }
    void setThumbSizePosition(int p) override { thumb = p; }
    void setLastPath(const QString& p) override { path = p; }
};

class WindowPlacement : public ::testing::Test {
protected:
    dravik::test::SettingsSandbox sandbox_;
};

} // namespace

TEST_F(WindowPlacement, FirstStartUsesDefaultsAndCentres)
{
    FakeWindow w;
    // Even with nothing stored yet, loading returns true and applies defaults.
    ASSERT_TRUE(LoadWindowSettings(w));
    EXPECT_EQ(w.rect.size(), QSize(1024, 700)); // the designed size
    EXPECT_TRUE(w.centred); // position 0, 0
    EXPECT_EQ(w.state, WindowShowState::Normal);
    EXPECT_FALSE(w.restoreDown);
    EXPECT_EQ(w.panel, kDefaultShellPanelWidth);
    EXPECT_EQ(w.thumb, 0);
    EXPECT_EQ(w.path, QString());
}

TEST_F(WindowPlacement, NormalWindowComesBackWhereItWas)
{
    FakeWindow closing;
    ASSERT_TRUE(SaveWindowSettings(closing));
    FakeWindow next;
    ASSERT_TRUE(LoadWindowSettings(next));
    EXPECT_EQ(next.rect, QRect(100, 50, 1200, 800));
    EXPECT_FALSE(next.centred);
    EXPECT_EQ(next.panel, 200);
    EXPECT_EQ(next.thumb, 3);
    EXPECT_EQ(next.path, QStringLiteral("/photos"));
}

TEST_F(WindowPlacement, MaximizedKeepsTheLastNormalPlace)
{
    FakeWindow w;
    ASSERT_TRUE(SaveWindowSettings(w)); // closed normal at 100,50 1200x800
    w.state = WindowShowState::Maximized;
    w.rect = QRect(0, 0, 1920, 1080);
    // The width is still 1200 from the first save, while the state key reflects the maximized
    // close.
    ASSERT_TRUE(SaveWindowSettings(w)); // closed maximized: size and place are not written
    EXPECT_EQ(SettingsStore::RegReadInteger(settings::kMF_SizeW, 0), 1200);
    EXPECT_EQ(SettingsStore::RegReadInteger(settings::kMF_State, 0), 2);

    FakeWindow next;
    ASSERT_TRUE(LoadWindowSettings(next));
    EXPECT_EQ(next.state, WindowShowState::Maximized);
    EXPECT_TRUE(next.restoreDown);
    EXPECT_TRUE(next.centredForRestore);
    EXPECT_EQ(next.restoreRect.size(), QSize(1200, 800)); // restoring gives the size it had before
}

TEST_F(WindowPlacement, LeftOrTopAtZeroCentres)
{
    struct Case {
        int x, y;
        bool centred;
    };
    // A zero in either coordinate causes centring; a negative coordinate such as -5 does not.
    for (const Case c : {Case{0, 50, true}, {100, 0, true}, {0, 0, true}, {-5, 40, false}, {10, 10, false}}) {
        SettingsStore::RegWriteInteger(settings::kMF_PosX, c.x);
        SettingsStore::RegWriteInteger(settings::kMF_PosY, c.y);
        FakeWindow w;
        // The return value is ignored here; only whether the window was centred is checked.
        LoadWindowSettings(w);
        EXPECT_EQ(w.centred, c.centred) << c.x << "," << c.y;
    }
}

TEST_F(WindowPlacement, UnwritableKeyReportsFalse)
{
    const QString blocked = sandbox_.root() + "/blocked.ini";
    // A directory at the path where the settings file should go makes the write fail.
    QDir().mkpath(blocked); // a folder where the settings file should be
    SettingsStore::SetLocationsForTest({blocked, {}, {}});
    FakeWindow w;
    EXPECT_FALSE(SaveWindowSettings(w));
}
