// Status subscriptions to a record: the record's statistics group and suspension control
// appear when a subscriber opens the record, the control shows the record's suspension, and a
// record suspension command moves it.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernel.h>
#include <PlexaroTestPeers/FakeStatusClient.h>
#include <PlexaroTestPeers/HandlerProcess.h>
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

TEST(RecordStatusSubscription, OpeningARecordBuildsItsGroupsAndShowsItsSuspension) {
    TempInstallation installation;
    nvlconst::DestroyInstance();
    nvl::permissions::edit::CUserConfig::DestroyInstance();
    std::filesystem::create_directories(nvlconst::GetFileLocationConfig());
    auto* users = nvl::permissions::edit::CUserConfig::Instance();
    auto op = std::make_shared<nvl::permissions::edit::CUser>("operator");
    op->AddRole(nvl::permissions::eRoleViewStatus, nullptr);
    op->AddRole(nvl::permissions::eRoleControl, nullptr);
    op->SetSalt("c2FsdHNhbHQ=");
    op->SetPassword("secret");
    users->AddUser(op);
    ASSERT_TRUE(users->WriteFile());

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

    ASSERT_TRUE(out.SendStop(5000));
    EXPECT_EQ(0, out.Wait(kSoon));
}

}  // namespace
