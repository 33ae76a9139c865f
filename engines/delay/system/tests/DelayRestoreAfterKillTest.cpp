// A process holding delayed blocks dies by SIGKILL; a new engine on its folder hands out every
// block it had not released, in order, none before its insert time plus the delay and none
// twice.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../peer/DelayBlocks.h"
#include "DelayKit/DelayKit.h"
#include "PlexaroTesting/ChildProcess.h"
#include "PlexaroTesting/TempInstallation.h"

namespace {

using namespace nvl::delayengine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A FILETIME set by hand.
class ManualClock : public btl::IClock {
public:
    uint32_t GetTickCount() const override { return 0; }
    int64_t GetUtcTime_ns() const override { return FileTimeToUnixTime_ns(now); }
    uint64_t now = 0;
};

class Collector : public IDelayKitCallback {
public:
    void OnDelayExpired(const std::vector<CDelayDataItem*>& items) override {
        for (const CDelayDataItem* item : items) {
            const std::string block(reinterpret_cast<const char*>(item->GetData()),
                                    static_cast<size_t>(item->GetDataSize()));
            const int index = delaypeer::BlockIndex(block);
            EXPECT_EQ(block, delaypeer::Block(index));
            released.push_back(index);
        }
    }
    std::vector<int> released;
};

std::vector<int> ReadReleased(const fs::path& path) {
    std::vector<int> out;
    std::ifstream in(path);
    for (int index; in >> index;) out.push_back(index);
    return out;
}

TEST(DelayRestoreAfterKillTest, EveryHeldBlockComesOutOnceInOrderAndNotEarly) {
    plexaro::testing::TempInstallation home;
    const fs::path folder = home.Path("cache/delay");
    fs::create_directories(folder);
    const fs::path marker = home.Path("peer.ready");
    const uint64_t start = UnixTimeToFileTime(1'797'000'000, 0);
    const uint64_t second = kFileTimeUnitsPerSecond;

    plexaro::testing::ChildProcess peer(
        PLEXARO_DELAYKIT_PEER,
        {PLEXARO_DELAYKIT_PEER, folder.string(), "RS3_", std::to_string(start), marker.string()});
    for (int i = 0; i < 1000 && !fs::exists(marker); ++i) {
        ASSERT_FALSE(peer.Wait(10ms).has_value()) << "the peer ended early";
    }
    ASSERT_TRUE(fs::exists(marker));
    peer.Signal(SIGKILL);
    ASSERT_EQ(peer.Wait(10s), 128 + SIGKILL);

    const std::vector<int> before = ReadReleased(folder / "released.txt");
    ASSERT_EQ(before, (std::vector<int>{0, 1, 2, 3}));

    ManualClock clock;
    Collector collector;
    CDelayKit kit;
    kit.SetClock(&clock);
    ASSERT_TRUE(kit.Initialise(folder.string(), "RS3_", &collector));
    kit.SetDelayPeriod(delaypeer::kPeriod_s);
    kit.SetForceSend(false);
    EXPECT_GE(kit.GetFileCount(), 2u);
    EXPECT_EQ(kit.GetPendingCount(), 6u);

    // Block i was delayed at start + i s: it leaves at start + (i + 10) s, not a tick before.
    std::vector<int> expected;
    for (int i = delaypeer::kReleasedBeforeKill; i < delaypeer::kBlockCount; ++i) {
        SCOPED_TRACE(i);
        const uint64_t due = start + (delaypeer::kPeriod_s + i) * second;
        clock.now = due - 1;
        kit.TimerTick();
        EXPECT_EQ(collector.released, expected);
        clock.now = due;
        kit.TimerTick();
        expected.push_back(i);
        EXPECT_EQ(collector.released, expected);
    }
    EXPECT_EQ(kit.GetPendingCount(), 0u);
}

}  // namespace
