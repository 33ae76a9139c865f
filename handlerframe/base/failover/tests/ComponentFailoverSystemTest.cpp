// Two instances of one handler, each in the installation of its own server of a fault-tolerant
// pair, negotiate over their inter-handler link which of them is live; the live one hands over
// and restarts (exit status 176) when its failover condition stays; and a side that has
// restarted more often than its limit gives way at once, so the pair cannot ping-pong.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FailoverPeers.h"

namespace {

using namespace std::chrono_literals;
using namespace plexaro::testing;
namespace fs = std::filesystem;

// The primary's link retries every 10 s.
constexpr auto kLink = 45s;
constexpr auto kSoon = 20s;
constexpr std::int32_t kType = 2 | 0x100000 | 0x8000000;

fs::path RestartFile() {
    return fs::path(nvlconst::GetFileLocationHandlers()) / "Pair" /
           nvlconst::GetComponentFailoverFileName();
}

class ComponentFailoverProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreeTcpPort();
        PublishComponentFailoverPair(server, kType);
    }
    // Starts the handler in `installation` as the primary or the secondary.
    std::unique_ptr<HandlerProcess> StartSide(const TempInstallation& installation, bool primary,
                                              std::uint32_t timeout_s,
                                              const std::string& restartFile = "",
                                              bool activate = false) {
        UseInstallation(installation);
        SetConfigServerAddress(server.Address());
        WritePairServerSettings(PairServerSettings{primary, timeout_s, port});
        if (!restartFile.empty()) {
            fs::create_directories(RestartFile().parent_path());
            std::ofstream(RestartFile()) << restartFile;
        }
        // The Kernel stand-in listens before the handler starts, so that the activation comes
        // at the handler's first connection, long before its standby deadline.
        if (activate) kernel = std::make_unique<FakeActivatingKernel>(1);
        return std::make_unique<HandlerProcess>("FailoverHand", 1, "Pair");
    }

    std::uint16_t port = 0;
    FakeConfigServer server;
    TempInstallation secondaryServer;
    TempInstallation primaryServer;
    std::unique_ptr<FakeActivatingKernel> kernel;
};

TEST_F(ComponentFailoverProcesses, NegotiatesAndHandsOverWhenTheConditionStays) {
    auto secondary = StartSide(secondaryServer, false, 30);
    ASSERT_TRUE(secondary->WaitForLog("Opening kernel connections...", kSoon)) << secondary->Log();
    const std::string condition = primaryServer.Path("condition").string();
    ::setenv("PLEXARO_TEST_FAILOVER", condition.c_str(), 1);
    auto primary = StartSide(primaryServer, true, 3, "", true);
    ::unsetenv("PLEXARO_TEST_FAILOVER");

    ASSERT_TRUE(primary->WaitForLog("FailoverHand activated (1)", kLink))
        << primary->Log() << secondary->Log();
    EXPECT_EQ(0u, secondary->CountInLog("FailoverHand activated"));
    EXPECT_EQ("1\n1\n", ReadFile(RestartFile()));

    std::ofstream(condition) << "down\n";
    ASSERT_TRUE(primary->WaitForLog("At least one component-level failover condition has been met",
                                    kSoon))
        << primary->Log();
    const auto status = primary->Wait(kSoon);
    ASSERT_TRUE(status.has_value()) << primary->Log();
    EXPECT_EQ(176, *status) << primary->Log();
    EXPECT_EQ(1u, primary->CountInLog("Initiating failover to backup component."));
    EXPECT_EQ("0\n0\n", ReadFile(RestartFile()));
    ASSERT_TRUE(secondary->WaitForLog("FailoverHand activated (1)", kSoon)) << secondary->Log();

    ASSERT_TRUE(secondary->SendStop(5000));
    EXPECT_EQ(0, secondary->Wait(kSoon).value_or(-1)) << secondary->Log();
    UseInstallation(secondaryServer);
    EXPECT_EQ('0', ReadFile(RestartFile()).substr(0, 1)[0]) << "a clean stop resets the count";
}

TEST_F(ComponentFailoverProcesses, SideOverItsRestartLimitGivesWayInsteadOfTakingOver) {
    auto secondary = StartSide(secondaryServer, false, 30);
    ASSERT_TRUE(secondary->WaitForLog("Opening kernel connections...", kSoon)) << secondary->Log();
    // The primary was live and was started again without a clean stop: over its limit of 1.
    auto primary = StartSide(primaryServer, true, 30, "1\n1\n", true);

    const auto status = primary->Wait(kLink + kSoon);
    ASSERT_TRUE(status.has_value()) << primary->Log() << secondary->Log();
    EXPECT_EQ(176, *status) << primary->Log();
    EXPECT_EQ(0u, primary->CountInLog("FailoverHand activated"));
    EXPECT_EQ("0\n0\n", ReadFile(RestartFile()));
    ASSERT_TRUE(secondary->WaitForLog("FailoverHand activated (1)", kSoon)) << secondary->Log();
    ASSERT_TRUE(secondary->SendStop(5000));
    EXPECT_EQ(0, secondary->Wait(kSoon).value_or(-1));
}

}  // namespace
