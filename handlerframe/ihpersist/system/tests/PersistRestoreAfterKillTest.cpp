// An input handler process killed with SIGKILL: a fresh model restores its records from the
// file it left, including a value that had just outgrown its column.
#include <PlexaroTesting/ChildProcess.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "PersistTestSupport.h"

namespace persisttest {
namespace {

TEST_F(PersistTest, RecordsSurviveSigkillOfTheWritingProcess) {
    const fs::path done = inst.Path("peer-done");
    plexaro::testing::ChildProcess peer(PLEXARO_IHPERSIST_PEER, {"ihpersist_peer", done.string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(done) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(done));
    peer.Signal(SIGKILL);
    EXPECT_EQ(peer.Wait(std::chrono::seconds(10)), 128 + SIGKILL);

    HandlerLife life({{"BID", 10}, {"NAME", 8}}, {"R1", "R2", "R3"});
    EXPECT_EQ(life.Get("R1", "BID"), "199");
    EXPECT_EQ(life.Get("R2", "BID"), "299");
    EXPECT_EQ(life.Get("R3", "NAME"), "short");
    EXPECT_EQ(life.Get("R2", "NAME"), "a name that outgrew its column");
    EXPECT_FALSE(Logged("Checksum error"));
}

}  // namespace
}  // namespace persisttest
