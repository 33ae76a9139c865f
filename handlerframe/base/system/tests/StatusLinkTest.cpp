// The handler's status tree through a fake Kernel: a status client logs on by challenge
// against the installation's user file, subscribes to the component status group and sees the
// warning and error counts move; a refused client receives nothing; the link comes back after
// the Kernel went away.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/FakeStatusClient.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTestPeers/TestUsers.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernel;
using plexaro::testing::FakeStatusClient;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kReconnect = 40s;
constexpr auto kSoon = 20s;

TEST(StatusLink, ClientsLogOnSubscribeAndSeeTheLogCounts) {
    TempInstallation installation;
    ASSERT_TRUE(plexaro::testing::WriteTestUsers({{"viewer", {nvl::permissions::eRoleViewStatus}}}));
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    plexaro::testing::SetHandlerLogLevel("Out1", 5);
    server.SetHandlers({FakeHandler{"Out1", 7, 2, {{"Prices", {"BID"}, {"EUR="}}}}});
    FakeKernel kernel(7);

    HandlerProcess handler("PrintOutHand", 7, "Out1");
    ASSERT_TRUE(handler.WaitForLog("CONNECTED to Kernel (status and control)", kSoon))
        << handler.Log();

    FakeStatusClient viewer(kernel.ClientAddress(), 1001, 7, "viewer", {7, 57});
    FakeStatusClient stranger(kernel.ClientAddress(), 1002, 7, "stranger", {7, 57});
    ASSERT_TRUE(viewer.WaitForLogonResult(kSoon)) << handler.Log();
    EXPECT_EQ(true, viewer.LogonResult());
    ASSERT_TRUE(stranger.WaitForLogonResult(kSoon)) << handler.Log();
    EXPECT_EQ(false, stranger.LogonResult());

    // The group image carries the counts; an error and a warning in the handler move them.
    const std::string errors = "1.2.7.59";
    const std::string warnings = "1.2.7.58";
    ASSERT_TRUE(
        handler.WaitForLog("Status + control connection from user [viewer] accepted", kSoon));
    const auto deadline = std::chrono::steady_clock::now() + kSoon;
    while (viewer.Value(errors).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    const std::string errorsBefore = viewer.Value(errors);
    const std::string warningsBefore = viewer.Value(warnings);
    ASSERT_FALSE(errorsBefore.empty()) << handler.Log();
    ASSERT_FALSE(warningsBefore.empty());

    server.Publish([](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Out1");
        xact.BeginEdit(nvlcfg::RecordSet, "NoSuchSet");
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    EXPECT_TRUE(viewer.WaitForValue(errors, std::to_string(std::stoi(errorsBefore) + 1), kSoon))
        << viewer.Value(errors) << "\n"
        << handler.Log();
    server.Restart();  // the handler warns that its configuration link closed
    const auto warned = std::chrono::steady_clock::now() + kSoon;
    while (viewer.Value(warnings) == warningsBefore && std::chrono::steady_clock::now() < warned) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GT(std::stoi(viewer.Value(warnings)), std::stoi(warningsBefore));
    EXPECT_EQ(0u, stranger.Transactions());
    EXPECT_EQ(1u, handler.CountInLog("Status + control endpoint logon fail - unknown user "
                                     "[stranger]."));

    // The Kernel goes away and comes back: the handler reconnects and says so again.
    kernel.StopListening();
    ASSERT_TRUE(handler.WaitForLog("Connection [Kernel-StatusAndControl] has been closed.", kSoon))
        << handler.Log();
    kernel.StartListening();
    EXPECT_TRUE(handler.WaitForLog("CONNECTED to Kernel (status and control)", kReconnect, 2))
        << handler.Log();

    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(kSoon));
}

}  // namespace
