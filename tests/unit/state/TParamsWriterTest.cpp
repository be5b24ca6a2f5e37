// The per-folder memory's writer: stores leave the asking thread, land in order with the last
// settings winning, and none is lost when the writer goes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "state/TParamsLastUsed.h"
#include "state/TParamsWriter.h"

using namespace dravik::state;

namespace {

TEditorParamState withBrightness(int brightness)
{
    TEditorParamState s;
    s.Levels = dravik::imaging::TLevelsParams();
    s.Brightness = brightness;
    return s;
}

// Holds the writer in its test hook until released; remembers on which thread it ran.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int entered = 0;
    std::thread::id writer;

    void install()
    {
        TParamsWriter::SetWriteHookForTests([this](const QString&) {
            std::unique_lock lock(m);
            ++entered;
            writer = std::this_thread::get_id();
            cv.notify_all();
            cv.wait(lock, [this] { return open; });
        });
    }
    void waitEntered(int n)
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered >= n; });
    }
    void release()
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    ~Gate()
    {
        release();
        TParamsWriter::SetWriteHookForTests({});
    }
};

class ParamsWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        photos = tmp.path() + "/Photos/";
        ASSERT_TRUE(QDir().mkpath(photos));
    }
    int storedBrightness(const QString& name) const
    {
        const auto stored = TParamsLastUsed(tmp.path() + "/AppData").ReadStoredParams(photos + name);
        return stored ? stored->State.Brightness : -1;
    }

    QTemporaryDir tmp;
    QString photos;
    std::mutex landedMutex;
    std::vector<std::pair<QString, int>> landed; // photograph and brightness, in landing order
};

} // namespace

TEST_F(ParamsWriter, StoresLeaveTheCallerAndLandInOrderWithTheLastSettingsWinning)
{
    Gate gate;
    gate.install();
    TParamsWriter writer(tmp.path() + "/AppData", [this](const TParamsWriter::Store& s, bool ok) {
        std::lock_guard lock(landedMutex);
        landed.push_back({QFileInfo(s.Path).fileName(), ok ? s.State.Brightness : -1});
    });
    writer.Post({photos + "A.CR2", withBrightness(1), PresetIdUser()});
    gate.waitEntered(1); // the first store is held on the writer's thread...
    EXPECT_NE(gate.writer, std::this_thread::get_id());
    // ...while this thread goes on asking: the waiting store of A is replaced, B queues behind it.
    writer.Post({photos + "A.CR2", withBrightness(2), PresetIdUser()});
    writer.Post({photos + "B.CR2", withBrightness(7), PresetIdUser()});
    writer.Post({photos + "A.CR2", withBrightness(3), PresetIdUser()});
    EXPECT_FALSE(writer.IsIdle());
    EXPECT_EQ(storedBrightness("A.CR2"), -1); // nothing on disk yet
    gate.release();
    writer.Flush();
    EXPECT_TRUE(writer.IsIdle());
    EXPECT_EQ(landed, (std::vector<std::pair<QString, int>> {{"A.CR2", 1}, {"A.CR2", 3}, {"B.CR2", 7}}));
    EXPECT_EQ(storedBrightness("A.CR2"), 3);
    EXPECT_EQ(storedBrightness("B.CR2"), 7);
}

TEST_F(ParamsWriter, NothingIsLostWhenTheWriterGoes)
{
    {
        Gate gate;
        gate.install();
        std::thread opener;
        {
            TParamsWriter writer(tmp.path() + "/AppData", {});
            writer.Post({photos + "C.CR2", withBrightness(11), PresetIdUser()});
            gate.waitEntered(1);
            writer.Post({photos + "D.CR2", withBrightness(12), PresetIdUser()});
            opener = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                gate.release();
            });
        } // goes while C is held and D waits: its destructor lets both land
        opener.join();
    }
    EXPECT_EQ(storedBrightness("C.CR2"), 11);
    EXPECT_EQ(storedBrightness("D.CR2"), 12);
}
