// The null handler: its direction from the name it runs under, and its life as a real process
// under both names the Kernel uses.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "NullIoMode.h"

namespace {

using namespace std::chrono_literals;
using nvlhand::CHandlerBase;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

TEST(NullIoMode, FifthCharacterOfTheFileNameDecides) {
    const struct {
        const char* path;
        std::int32_t mode;
    } cases[] = {
        {"NULLIHand", CHandlerBase::eModeInput},
        {"NULLOHand", CHandlerBase::eModeOutput},
        {"/opt/plexaro/bin/NULLIHand", CHandlerBase::eModeInput},
        {"C:\\Plexaro\\bin\\NULLIHand", CHandlerBase::eModeInput},
        {"/opt/NULLI/bin/NULLOHand", CHandlerBase::eModeOutput},  // only the file name counts
        {"ABCDI", CHandlerBase::eModeInput},
        {"NULLiHand", CHandlerBase::eModeOutput},
        {"NULL", CHandlerBase::eModeOutput},
        {"/bin/", CHandlerBase::eModeOutput},
        {"", CHandlerBase::eModeOutput},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mode, nullio::ModeFromProgramPath(c.path)) << c.path;
}

// Under each of its names the handler starts, confirms its ID and acknowledges a stop request
// at once: a generous allowance would otherwise keep it running far beyond the wait.
TEST(NullIoProcess, StopsAtOnceUnderBothNames) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    server.SetHandlers({FakeHandler{"NullIn", 11, 1, {{"Prices", {"BID"}, {"R1"}}}},
                        FakeHandler{"NullOut", 12, 2, {{"Prices", {"BID"}, {"R1"}}}}});
    const struct {
        const char* program;
        std::int32_t id;
        const char* name;
    } cases[] = {{"NULLIHand", 11, "NullIn"}, {"NULLOHand", 12, "NullOut"}};
    for (const auto& c : cases) {
        plexaro::testing::SetHandlerLogLevel(c.name, 5);
        HandlerProcess handler(c.program, c.id, c.name);
        ASSERT_TRUE(handler.WaitForLog("Handler ID [" + std::to_string(c.id) + "] confirmed.", 20s))
            << c.program << "\n"
            << handler.Log();
        ASSERT_TRUE(handler.SendStop(120000));
        EXPECT_EQ(0, handler.Wait(20s)) << c.program;
        EXPECT_EQ(1u, handler.CountInLog("Handler stopped (return code 0)")) << handler.Log();
        EXPECT_EQ(0u, handler.CountInLog("did not acknowledge shutdown")) << c.program;
    }
}

// Without the handler ID and name on its command line the handler runs as ID 0, "Unknown".
TEST(NullIoProcess, RunsWithTheFrameworksDefaultsWithoutArguments) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    server.SetHandlers({FakeHandler{"Unknown", 0, 2, {}}});
    nvlconst::DestroyInstance();
    const auto log = std::filesystem::path(nvlconst::GetFileLocationLogs()) / "Unknown_Current.log";
    const std::string program = (plexaro::testing::BinDir() / "NULLOHand").string();
    plexaro::testing::ChildProcess handler(program, {program});
    ASSERT_TRUE(server.WaitForSubscriptions(1, 20s));
    EXPECT_EQ(std::vector<std::string>{"Unknown"}, server.Subscriptions());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (plexaro::testing::ReadFile(log).find("Handler ID [0] confirmed.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(std::string::npos, plexaro::testing::ReadFile(log).find("Handler ID [0] confirmed."));
    handler.Signal(SIGTERM);
    EXPECT_EQ(0, handler.Wait(20s));
}

}  // namespace
