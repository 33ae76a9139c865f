// The make-live command (104) sent by an operator's status client through the Kernel: the
// standby of a fault-tolerant pair tells its live partner to restart (exit status 176) and
// becomes live itself; the command is audited. A handler without component failover refuses
// it with an error line and keeps running.

#include <HandlerFrame/AuditClient.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/FakeRecorder.h>
#include <PlexaroTestPeers/FakeStatusClient.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTestPeers/TestUsers.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/User.h>
#include <UserAdmin/UserConfig.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "FailoverPeers.h"

namespace {

using namespace std::chrono_literals;
using namespace plexaro::testing;

// The primary's link retries every 10 s.
constexpr auto kLink = 45s;
constexpr auto kSoon = 20s;
constexpr std::int32_t kPairType = 2 | 0x100000 | 0x8000000;
const char* const kLiveItem = "1.2.1.79";

std::size_t AuditRecords(const FakeRecorder& audit) {
    std::size_t count = 0;
    for (const auto& message : audit.Messages()) {
        if (message.msgId == nvlaudit::CAuditCommsAuditEvent::c_msgId) ++count;
    }
    return count;
}

bool WaitForAuditRecords(const FakeRecorder& audit, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kSoon;
    while (AuditRecords(audit) < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    return AuditRecords(audit) >= count;
}

class MakeLiveCommand : public ::testing::Test {
protected:
    void TearDown() override { nvl::permissions::edit::CUserConfig::DestroyInstance(); }

    FakeConfigServer server;
    TempInstallation secondaryServer;
    TempInstallation primaryServer;
};

TEST_F(MakeLiveCommand, TheOperatorMakesTheStandbyLiveAndTheLivePartnerRestarts) {
    const std::uint16_t port = FreeTcpPort();
    PublishComponentFailoverPair(server, kPairType);

    // The standby, with the Kernel its operators reach it through and its audit server.
    UseInstallation(secondaryServer);
    ASSERT_TRUE(plexaro::testing::WriteTestUsers(
        {{"operator", {nvl::permissions::eRoleViewStatus, nvl::permissions::eRoleControl}}}));
    SetConfigServerAddress(server.Address());
    WritePairServerSettings(PairServerSettings{false, 30, port});
    FakeKernel kernel(1);
    FakeRecorder audit("lx:localhost:auditsrv", FakeRecorder::eRaw);
    auto secondary = std::make_unique<HandlerProcess>("FailoverHand", 1, "Pair");
    ASSERT_TRUE(kernel.WaitForHandlerConnections(1, kSoon)) << secondary->Log();
    ASSERT_TRUE(audit.WaitForConnections(1, kSoon)) << secondary->Log();

    // The live one, activated by its own Kernel.
    UseInstallation(primaryServer);
    SetConfigServerAddress(server.Address());
    WritePairServerSettings(PairServerSettings{true, 30, port});
    auto activator = std::make_unique<FakeActivatingKernel>(1);
    auto primary = std::make_unique<HandlerProcess>("FailoverHand", 1, "Pair");
    ASSERT_TRUE(primary->WaitForLog("FailoverHand activated (1)", kLink))
        << primary->Log() << secondary->Log();
    EXPECT_EQ(0u, secondary->CountInLog("FailoverHand activated"));

    UseInstallation(secondaryServer);
    FakeStatusClient op(kernel.ClientAddress(), 1001, 1, "operator", {1, 57});
    ASSERT_TRUE(op.WaitForLogonResult(kSoon)) << secondary->Log();
    ASSERT_EQ(std::optional<bool>(true), op.LogonResult());
    ASSERT_TRUE(op.WaitForValue(kLiveItem, "false", kSoon)) << secondary->Log();

    // Option 1 is audited and does nothing.
    const std::size_t before = AuditRecords(audit);
    op.SendCommand(104, 1, {1, 138});
    ASSERT_TRUE(WaitForAuditRecords(audit, before + 1)) << secondary->Log();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(0u, secondary->CountInLog("Executing handler make-live command"));

    op.SendCommand(104, 0, {1, 138});
    ASSERT_TRUE(secondary->WaitForLog("Executing handler make-live command", kSoon))
        << secondary->Log();
    EXPECT_TRUE(WaitForAuditRecords(audit, before + 2));
    const auto status = primary->Wait(kSoon);
    ASSERT_TRUE(status.has_value()) << primary->Log();
    EXPECT_EQ(176, *status) << primary->Log();
    ASSERT_TRUE(secondary->WaitForLog("FailoverHand activated (1)", kSoon)) << secondary->Log();
    EXPECT_TRUE(op.WaitForValue(kLiveItem, "true", kSoon)) << secondary->Log();
    EXPECT_EQ('0', ReadFile(std::filesystem::path(nvlconst::GetFileLocationHandlers()) / "Pair" /
                            nvlconst::GetComponentFailoverFileName())
                       .substr(0, 1)[0])
        << "the make-live resets the restart count";

    ASSERT_TRUE(secondary->SendStop(5000));
    EXPECT_EQ(0, secondary->Wait(kSoon).value_or(-1)) << secondary->Log();
}

TEST_F(MakeLiveCommand, AHandlerWithoutComponentFailoverRefusesItAndKeepsRunning) {
    UseInstallation(secondaryServer);
    ASSERT_TRUE(plexaro::testing::WriteTestUsers(
        {{"operator", {nvl::permissions::eRoleViewStatus, nvl::permissions::eRoleControl}}}));
    SetConfigServerAddress(server.Address());
    server.SetHandlers({FakeHandler{"Lone", 1, 2, {}}});
    FakeKernel kernel(1);
    FakeRecorder audit("lx:localhost:auditsrv", FakeRecorder::eRaw);
    HandlerProcess lone("FailoverHand", 1, "Lone");
    ASSERT_TRUE(kernel.WaitForHandlerConnections(1, kSoon)) << lone.Log();
    FakeStatusClient op(kernel.ClientAddress(), 1001, 1, "operator", {1, 57});
    ASSERT_TRUE(op.WaitForLogonResult(kSoon)) << lone.Log();

    op.SendCommand(104, 0, {1, 138});
    ASSERT_TRUE(
        lone.WaitForLog("Ignoring attempt to execute handler make-live action as component "
                        "failover is not configured.",
                        kSoon))
        << lone.Log();
    EXPECT_TRUE(WaitForAuditRecords(audit, 1));
    EXPECT_EQ(std::nullopt, lone.Wait(500ms)) << lone.Log();
    ASSERT_TRUE(lone.SendStop(5000));
    EXPECT_EQ(0, lone.Wait(kSoon).value_or(-1)) << lone.Log();
}

}  // namespace
