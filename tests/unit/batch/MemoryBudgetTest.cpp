#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "batch/MemoryBudget.h"
#include "batch/TThreadBatch.h"

using namespace dravik;
using batch::MemoryGate;
using namespace std::chrono_literals;

namespace {

// A thread that takes Bytes from the gate and holds them until told to give them back.
class Holder {
public:
    Holder(MemoryGate& gate, qint64 bytes)
        : FThread([this, &gate, bytes] {
              gate.Acquire(bytes);
              FIn = true;
              while (!FLeave)
                  std::this_thread::sleep_for(1ms);
              gate.Release(bytes);
          })
    {
    }
    ~Holder()
    {
        FLeave = true;
        FThread.join();
    }
    bool In() const { return FIn; }
    void Leave() { FLeave = true; }
    // True once the holder got in, within a generous time.
    bool GetsIn() const
    {
        for (int i = 0; i < 5000 && !FIn; ++i)
            std::this_thread::sleep_for(1ms);
        return FIn;
    }

private:
    std::atomic<bool> FIn{false};
    std::atomic<bool> FLeave{false};
    std::thread FThread;
};

} // namespace

// A shard must come out the same on every machine and in every version of the program: a cluster
// may run two versions side by side, and a shard run again must take the same files.
TEST(BatchShards, TheShardOfAnOutputNameIsFixed)
{
    struct Case {
        const char* key;
        int shards[4]; // of 2, 3, 7 and 1000 shards
    };
    const Case cases[] = {
        {"img_0001.jpg", {1, 0, 3, 367}},
        {"dsc_4711.png", {0, 2, 6, 284}},
        {"фото.tif", {0, 0, 1, 38}},
        {"a.jpg", {1, 2, 6, 737}},
    };
    const int counts[] = {2, 3, 7, 1000};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(batch::ShardOfOutputKey(QString::fromUtf8(c.key), counts[i]), c.shards[i]) << c.key << " " << counts[i];
    EXPECT_EQ(batch::ShardOfOutputKey(QStringLiteral("a.jpg"), 1), 0);
}

TEST(BatchShards, NamesSpreadEvenlyAndCollidingOnesStayTogether)
{
    constexpr int kShards = 7, kNames = 7000;
    int perShard[kShards] = {};
    for (int i = 0; i < kNames; ++i) {
        const QString name = QStringLiteral("IMG_%1.CR2").arg(i, 4, 10, QLatin1Char('0'));
        const int s = batch::ShardOfOutputKey(batch::OutputNameKey(name, ".jpg"), kShards);
        ASSERT_GE(s, 0);
        ASSERT_LT(s, kShards);
        ++perShard[s];
        // Another extension or another case gives the same output name, so the same shard.
        ASSERT_EQ(batch::ShardOfOutputKey(batch::OutputNameKey(name.toLower().replace(".cr2", ".dng"), ".jpg"), kShards), s);
    }
    for (int n : perShard) {
        EXPECT_GT(n, kNames / kShards * 8 / 10);
        EXPECT_LT(n, kNames / kShards * 12 / 10);
    }
}

TEST(BatchMemory, PeakGrowsWithThePhotographAndBoundsTheWorkers)
{
    const qint64 mp8 = batch::DevelopmentPeakBytes(3464LL * 2309);
    const qint64 mp24 = batch::DevelopmentPeakBytes(6000LL * 4000);
    // Measured: 99 MB and 310 MB above the program itself.
    EXPECT_GE(mp8, 99LL << 20);
    EXPECT_GE(mp24, 310LL << 20);
    EXPECT_NEAR(double(mp24) / mp8, 3.0, 0.3);
    EXPECT_EQ(batch::DevelopmentPeakBytes(0), mp24) << "an unknown size counts as a large photograph";

    struct Case {
        qint64 budget, peak;
        int fit;
    };
    const Case cases[] = {{1000, 300, 3}, {900, 300, 3}, {899, 300, 2}, {100, 300, 1}, {0, 300, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(batch::DevelopmentsThatFit(c.budget, c.peak), c.fit) << c.budget << " / " << c.peak;
}

TEST(BatchMemory, TheMachineReportsMemoryAndCores)
{
    EXPECT_GT(batch::AvailableMemoryBytes(), 16LL << 20);
    EXPECT_GE(batch::UsableCores(), 1);
}

TEST(BatchMemory, GateAdmitsOnlyWhatFitsAndInTheOrderAsked)
{
    MemoryGate gate(100);
    auto a = std::make_unique<Holder>(gate, 60);
    ASSERT_TRUE(a->GetsIn());
    auto b = std::make_unique<Holder>(gate, 60); // does not fit beside a
    std::this_thread::sleep_for(50ms);
    auto c = std::make_unique<Holder>(gate, 10); // would fit, but b asked first
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(b->In());
    EXPECT_FALSE(c->In());
    a.reset();
    EXPECT_TRUE(b->GetsIn());
    EXPECT_TRUE(c->GetsIn());
    EXPECT_EQ(gate.MostAtOnce(), 2);
    EXPECT_EQ(gate.MostBytes(), 70);
}

TEST(BatchMemory, APhotographLargerThanTheBudgetRunsAlone)
{
    MemoryGate gate(100);
    {
        Holder big(gate, 250);
        ASSERT_TRUE(big.GetsIn()) << "nothing else runs: it must start rather than wait for ever";
        Holder small(gate, 1);
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(small.In());
        big.Leave();
        EXPECT_TRUE(small.GetsIn());
    }
    EXPECT_EQ(gate.MostAtOnce(), 1);
}

TEST(BatchMemory, WithoutABudgetNobodyWaits)
{
    MemoryGate gate(0);
    Holder a(gate, 1LL << 40), b(gate, 1LL << 40), c(gate, 1LL << 40);
    EXPECT_TRUE(a.GetsIn() && b.GetsIn() && c.GetsIn());
    EXPECT_EQ(gate.MostAtOnce(), 3);
}
