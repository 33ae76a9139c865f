// Status subscriptions to a record: the record's statistics group and suspension control
// appear when a subscriber opens the record, the control shows the record's suspension, and a
// record suspension command moves it.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>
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
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernel;
using plexaro::testing::FakeStatusClient;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kSoon = 20s;
constexpr std::int32_t kOut = 2;
// The first record set and its first record take the first free identifiers.
constexpr std::uint64_t kRecordSetItem = 145;
constexpr std::uint64_t kEurItem = 145;
const std::string kEurSuspended = "1.2.2.145.145.128";

// A server component behind the Kernel (no logon needed) that opens and closes one
// subscription, driven from the test's thread.
struct ServerComponent : nvlstatus::IStatusSubscriberStatusDataSink {
    explicit ServerComponent(const std::string& address)
        : io(nvldata::testing::ConnectLx(address, 5000)), codec(io.get(), this) {
        codec.GetDriver().WriteMsg(nvldata::testing::CHelloMsg(2147483643));
    }
    void Pump() {
        for (int k = 0; k < 10; ++k) nvldata::testing::PumpIo(*io, 20);
    }
    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override {}
    void OnStatusProviderReady(std::int32_t, bool) override {}
    void OnLogonChallenge(std::int32_t, std::int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonResult(std::int32_t, bool, bool) override {}
    void OnSend(std::int32_t, const nvlstatus::CStatusXact&) override {}
    void OnSubscriptionResponse(std::uint32_t, bool) override {}
    void OnSubscriptionResponse(HierarchyItemID&, bool) override {}
    void OnControlResponse(std::int32_t, std::uint16_t, std::uint16_t, nvlstatus::ControlParams&,
                           const nvlstatus::CCommandTarget&, bool, std::uint32_t) override {}

    std::unique_ptr<btl::IBTLIpcIO> io;
    nvlstatus::CStatusSubscriberStatusDataCodec codec;
};

TEST(RecordStatusSubscription, OpeningARecordBuildsItsGroupsAndShowsItsSuspension) {
    TempInstallation installation;
    ASSERT_TRUE(plexaro::testing::WriteTestUsers(
        {{"operator", {nvl::permissions::eRoleViewStatus, nvl::permissions::eRoleControl}}}));

    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    plexaro::testing::SetHandlerLogLevel("Out", 5);
    server.SetHandlers({FakeHandler{"Out", kOut, 2, {{"Quotes", {"BID"}, {"EUR", "GBP"}}}}});
    FakeKernel kernel(kOut);
    HandlerProcess out("PrintOutHand", kOut, "Out");
    ASSERT_TRUE(out.WaitForLog("CONNECTED to Kernel (status and control)", kSoon)) << out.Log();

    // Before anybody opens the record, its group does not exist.
    {
        FakeStatusClient early(kernel.ClientAddress(), 1000, kOut, "operator",
                               {kOut, kRecordSetItem, kEurItem, 101});
        ASSERT_TRUE(early.WaitForLogonResult(kSoon));
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(early.Value(kEurSuspended).empty());
    }

    FakeStatusClient watcher(kernel.ClientAddress(), 1001, kOut, "operator",
                             {kOut, kRecordSetItem, kEurItem});
    ASSERT_TRUE(watcher.WaitForLogonResult(kSoon)) << out.Log();
    // The group comes with the watcher's subscription; a client subscribing to it afterwards
    // sees the suspension control.
    std::unique_ptr<FakeStatusClient> group;
    for (int attempt = 0; attempt < 10 && (!group || group->Value(kEurSuspended).empty());
         ++attempt) {
        group = std::make_unique<FakeStatusClient>(
            kernel.ClientAddress(), 1002 + attempt, kOut, "operator",
            std::vector<std::uint64_t>{kOut, kRecordSetItem, kEurItem, 101});
        group->WaitForValue(kEurSuspended, "false", 2s);
    }
    ASSERT_EQ("false", group->Value(kEurSuspended)) << out.Log();

    watcher.SendCommand(102, 0, {kOut, kRecordSetItem, kEurItem, 128}, {}, 1, "EUR");
    EXPECT_TRUE(group->WaitForValue(kEurSuspended, "true", kSoon)) << out.Log();
    EXPECT_EQ(0u, out.CountInLog("Unable to set suspension state for record"));

    // A second watcher of another record opens and closes it: its groups come and go, and
    // they come again for the next watcher.
    const HierarchyItemID gbp{1, 2, kOut, kRecordSetItem, kEurItem + 1};
    const std::string gbpGroup = "1.2.2.145.146.128";
    ServerComponent component(kernel.ClientAddress());
    ASSERT_TRUE(component.io);
    auto gbpShown = [&](std::int32_t clientId) {
        FakeStatusClient client(kernel.ClientAddress(), clientId, kOut, "operator",
                                {kOut, kRecordSetItem, kEurItem + 1, 101});
        return client.WaitForValue(gbpGroup, "false", 2s);
    };
    component.codec.OpenStatusDataSubscription(kOut, gbp, false);
    component.Pump();
    EXPECT_TRUE(gbpShown(1100)) << out.Log();
    component.codec.CloseStatusDataSubscription(kOut, gbp);
    component.Pump();
    EXPECT_FALSE(gbpShown(1101));
    component.codec.OpenStatusDataSubscription(kOut, gbp, false);
    component.Pump();
    EXPECT_TRUE(gbpShown(1102)) << out.Log();
    // The first record's groups stayed with its watcher, suspended.
    FakeStatusClient eur(kernel.ClientAddress(), 1103, kOut, "operator",
                         {kOut, kRecordSetItem, kEurItem, 101});
    EXPECT_TRUE(eur.WaitForValue(kEurSuspended, "true", kSoon));

    ASSERT_TRUE(out.SendStop(5000));
    EXPECT_EQ(0, out.Wait(kSoon));
}

}  // namespace
