// The System Manager in the foreground, through the real program and stand-in servers: it
// starts the three servers, restarts a killed Kernel, stops everything on Ctrl+C (SIGINT) with
// its check points and exit status 0, and refuses a second instance.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "SysMgrHarness.h"

namespace {

using namespace sysmgrtest;
using namespace std::chrono_literals;

bool AllServersStarted(const SysMgrInstallation& installation) {
    for (const char* server : c_servers) {
        if (installation.Starts(server).empty()) return false;
    }
    return installation.CountInLog("Successfully started") >= 3;
}

TEST(SysMgrConsole, StartsServersRestartsAKilledKernelAndStopsOnInterrupt) {
    SysMgrInstallation installation;
    auto sysmgr = installation.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] { return AllServersStarted(installation); }))
        << installation.Log() << sysmgr->Output();
    for (const char* name :
         {"Plexaro Kernel", "Plexaro Configuration Server", "Plexaro Status Server"}) {
        EXPECT_EQ(installation.CountInLog(std::string("Successfully started ") + name), 1u) << name;
    }
    EXPECT_NE(sysmgr->Output().find("Please use Ctrl+C to quit normally or Ctrl+Break to "
                                    "simulate shutdown."),
              std::string::npos);

    const pid_t kernel = installation.Starts("PlexaroKernel").front();
    kill(kernel, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return installation.Starts("PlexaroKernel").size() == 2; }))
        << installation.Log();
    EXPECT_EQ(installation.CountInLog("Plexaro Kernel unexpectedly stopped with exit code"), 1u);
    EXPECT_EQ(installation.CountInLog("It will be restarted shortly."), 1u) << installation.Log();

    sysmgr->Signal(SIGINT);
    const auto status = sysmgr->Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << installation.Log();
    const std::string output = sysmgr->Output();
    EXPECT_NE(output.find("    1 SERVICE_START_PENDING"), std::string::npos) << output;
    EXPECT_NE(output.find("    0 SERVICE_RUNNING"), std::string::npos) << output;
    EXPECT_NE(output.find("    2 SERVICE_STOP_PENDING"), std::string::npos) << output;
    EXPECT_NE(output.find("    0 SERVICE_STOPPED"), std::string::npos) << output;
    EXPECT_NE(installation.Log().find("Shutdown complete [exit code=0]"), std::string::npos);

    for (const char* server : c_servers) {
        for (pid_t pid : installation.Starts(server)) {
            EXPECT_TRUE(WaitFor([&] { return !ProcessExists(pid); }, 10s)) << server;
        }
        EXPECT_NE(installation.Log().find(" stopped with exit code 0."), std::string::npos)
            << installation.Log();
    }
}

TEST(SysMgrConsole, SimulatedShutdownLeavesTheFastShutdownMarker) {
    SysMgrInstallation installation;
    auto sysmgr = installation.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] { return AllServersStarted(installation); })) << installation.Log();
    sysmgr->Signal(SIGQUIT);
    const auto status = sysmgr->Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(
        std::filesystem::exists(installation.Root().RunDir() / "NVL4ThreadPoolAccelShutdown"));

    // The next start removes it, so that its stop waits are whole again.
    auto again = installation.Start({"cmd"}, "again.out");
    ASSERT_TRUE(WaitFor([&] { return installation.CountInLog("Successfully started") >= 6; }));
    EXPECT_FALSE(
        std::filesystem::exists(installation.Root().RunDir() / "NVL4ThreadPoolAccelShutdown"));
    again->Signal(SIGINT);
    EXPECT_EQ(again->Wait(), 0);
}

TEST(SysMgrConsole, ASecondInstanceQuitsWhateverItsArgument) {
    SysMgrInstallation installation;
    auto first = installation.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] { return AllServersStarted(installation); })) << installation.Log();
    for (const char* argument : {"cmd", "install", "foo"}) {
        auto second = installation.Start({argument}, "second.out");
        EXPECT_EQ(second->Wait(), 1) << argument;
        EXPECT_EQ(second->Output(), "An instance of the service is already running, quitting.\n")
            << argument;
    }
    first->Signal(SIGINT);
    EXPECT_EQ(first->Wait(), 0);
}

TEST(SysMgrConsole, ServerThatCannotStartIsReportedAndTheRestRun) {
    SysMgrInstallation installation;
    std::filesystem::remove(installation.Bin() / "PlexaroConfigServer");
    auto sysmgr = installation.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] {
        return installation.CountInLog("Successfully started") >= 2 &&
               installation.CountInLog(
                   "Failed to start Plexaro Configuration Server, please check installation") == 1;
    })) << installation.Log();
    sysmgr->Signal(SIGINT);
    EXPECT_EQ(sysmgr->Wait(), 0);
}

}  // namespace
