// The Status Server link of the active configuration, in this process, with a fake Status
// Server on the local channel: logons by challenge, the rights behind a password change, the
// Kernel restart that waits for the link, subscriptions to the server's own status, and the
// System Manager's role decision.

#include <Brantel/BTLLogging.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/StatusXact.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserConfig.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "ActiveConfiguration.h"
#include "ConfigService.h"
#include "FakeStatusServer.h"
#include "TestConfig.h"
#include "WorkItems.h"

namespace {

namespace fs = std::filesystem;
using cfgsrvtest::FakeStatusServer;
using plexaro::testing::ReadFile;
namespace perm = nvl::permissions;

constexpr int32_t c_sysMgr = 2147483646;
constexpr int32_t c_kernel = 2147483645;
const char* const c_salt = "c2FsdHNhbHQ=";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void AddUser(const std::string& name, const std::string& password,
             std::initializer_list<perm::EUserAbility> abilities) {
    perm::SetUserPassword(name, c_salt, password);
    auto user = perm::edit::CUserConfig::Instance()->GetUser(name);
    for (perm::EUserAbility ability : abilities)
        user->AddRole(perm::GetRoleForAbility(ability), nullptr);
}

nvlstatus::ControlParams PasswordParams(const std::string& user) {
    nvlstatus::ControlParams params;
    params.push_back(nvlstatus::CControlParam(user));
    params.push_back(nvlstatus::CControlParam("cGVwcGVyMTI="));
    params.push_back(nvlstatus::CControlParam("aGFzaGhhc2hoYXNoaGFzaA=="));
    params.push_back(nvlstatus::CControlParam(""));
    params.push_back(nvlstatus::CControlParam(false));
    return params;
}

class StatusLinkTest : public ::testing::Test {
protected:
    StatusLinkTest() {
        nvlconst::DestroyInstance();
        logs_ = nvlconst::GetFileLocationLogs();
        btl::InitializeLoggingDir("CfgSrvStatus", false, logs_.c_str(), true, false);
        btl::SetLoggingLevel(6);
        folder_ = install_.Path("config").string() + "/";
        fs::create_directories(folder_ + "archive");
        AddUser("viewer", "pw-viewer", {perm::eAbilityViewStatus});
        AddUser("operator", "pw-operator",
                {perm::eAbilityViewStatus, perm::eAbilityStartStopProcesses});
        AddUser("admin", "pw-admin", {perm::eAbilityViewStatus, perm::eAbilityResetPassword});
        AddUser("configurer", "pw-configurer", {perm::eAbilityViewConfiguration});
        EXPECT_TRUE(cfgsrvtest::WriteActiveFile(folder_ + "active.xml"));
        CServerState::Instance().SetActive(true);
        active_ = CActiveConfiguration::Create(folder_, folder_ + "active.xml", false);
    }
    void TearDown() override {
        if (HasFailure()) std::cout << Log();
    }
    ~StatusLinkTest() override {
        active_.reset();
        CServerState::Instance().SetActive(true);
        perm::DestroyUserConfig();
        btl::ShutdownLogging();
        CHcdManager::DestroyInstance();
        nvlconst::DestroyInstance();
    }

    std::string Log() const { return ReadFile(logs_ + "CfgSrvStatus_Current.log"); }
    bool WaitForLog(const std::string& text, size_t times = 1) {
        for (int i = 0; i < 2000; ++i) {
            if (Count(Log(), text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The fake Status Server, once the server listens on the status address.
    std::unique_ptr<FakeStatusServer> Connect() {
        EXPECT_TRUE(WaitForLog("listening for connections on"));
        return std::make_unique<FakeStatusServer>(nvlconst::GetStatusServerConfigStsConnection());
    }

    plexaro::testing::TempInstallation install_;
    std::string logs_;
    std::string folder_;
    std::unique_ptr<CActiveConfiguration> active_;
};

TEST_F(StatusLinkTest, StatusToolUsersLogOnByChallenge) {
    auto status = Connect();
    struct Case {
        int32_t source;
        const char* user;
        const char* password;
        bool accepted;
        bool fullAccess;
    };
    const Case cases[] = {
        {101, "operator", "pw-operator", true, true},
        {102, "viewer", "pw-viewer", true, false},
        {103, "viewer", "wrong", false, false},
        {104, "configurer", "pw-configurer", false, false},  // no "View Status"
        {105, "ghost", "anything", false, false},
        {c_kernel, "anyone", "", true, true},  // a reserved source needs no logon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const cfgsrvtest::LogonResult result = status->LogOn(c.source, c.user, c.password);
        EXPECT_EQ(result.source, c.source);
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(result.fullAccess, c.fullAccess);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Status provider connection from user [operator] accepted."),
              std::string::npos);
    EXPECT_NE(
        log.find("Status provider connection from user [viewer] accepted (View status only)."),
        std::string::npos);
    EXPECT_NE(log.find("Status provider connection from user [viewer] rejected."),
              std::string::npos);
    EXPECT_NE(log.find("Status provider connection from user [configurer] rejected."),
              std::string::npos);
    EXPECT_NE(log.find("Status provider endpoint logon fail - unknown user [ghost]."),
              std::string::npos);
    EXPECT_NE(log.find("Server component attempted to authenticate on a connection when not "
                       "required."),
              std::string::npos);
    EXPECT_EQ(log.find("pw-viewer"), std::string::npos);
}

TEST_F(StatusLinkTest, OnlyTheUserOrAHolderOfResetPasswordChangesAPassword) {
    auto status = Connect();
    ASSERT_TRUE(status->LogOn(101, "viewer", "pw-viewer").accepted);
    ASSERT_TRUE(status->LogOn(102, "admin", "pw-admin").accepted);

    status->SendCommand(101, 53, 0, PasswordParams("operator"));  // another user's: refused
    ASSERT_TRUE(status->WaitFor([&] { return status->Responses().size() == 1; }));
    EXPECT_EQ(status->Responses()[0].source, 101);
    EXPECT_EQ(status->Responses()[0].controlId, 53);
    EXPECT_FALSE(status->Responses()[0].success);
    EXPECT_TRUE(
        WaitForLog("User [viewer] is not allowed to change the password of user [operator]."));

    status->SendCommand(101, 53, 0, PasswordParams("viewer"));         // their own
    status->SendCommand(102, 53, 0, PasswordParams("operator"));       // "Reset Password"
    status->SendCommand(c_sysMgr, 53, 0, PasswordParams("operator"));  // reserved source
    EXPECT_TRUE(WaitForLog("Updated password sent to server", 3));
    status->SendCommand(150, 53, 0, PasswordParams("viewer"));  // never logged on: ignored
    status->SendCommand(101, 53, 7, PasswordParams("viewer"));
    EXPECT_TRUE(
        WaitForLog("Unknown command received by config server.Source [101], Control ID "
                   "[53], ControlOption [7]"));
    EXPECT_EQ(Count(Log(), "Updated password sent to server"), 3u);
    // The three accepted changes are stored and answered to their sources.
    ASSERT_TRUE(status->WaitFor([&] { return status->Responses().size() == 4; }));
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(status->Responses()[i].success) << i;
    EXPECT_EQ(status->Responses().size(), 4u);
    EXPECT_TRUE(WaitForLog("Updated password for user [viewer]."));
    EXPECT_TRUE(WaitForLog("Updated password for user [operator].", 2));
    EXPECT_TRUE(WaitForLog("Sending password update response to source [102]."));
    // Salt and hash stay out of the log.
    EXPECT_EQ(Log().find("cGVwcGVyMTI="), std::string::npos);
    EXPECT_EQ(Log().find("aGFzaGhhc2hoYXNoaGFzaA=="), std::string::npos);
    std::string hash;
    perm::GetHashForUser("operator", hash);
    EXPECT_EQ(hash, "aGFzaGhhc2hoYXNoaGFzaA==");
}

TEST_F(StatusLinkTest, AKernelRestartWaitsForTheLinkAndGoesOutOnTheNextTick) {
    ASSERT_TRUE(WaitForLog("listening for connections on"));
    // Removing a handler needs a Kernel restart.
    auto item = std::make_unique<CWorkItemApplyConfig>();
    item->first = std::make_unique<nvlcfg::CConfigXact>();
    item->first->Remove(nvlcfg::Handler, "OutC");
    item->text = active_->GetVersion();
    item->comment = "remove OutC";
    active_->PostWorkItem(std::move(item));
    ASSERT_TRUE(WaitForLog("Config server requesting kernel restart"));
    EXPECT_TRUE(WaitForLog("Status connection disconnected ["));
    // Retried every second while the link is down.
    EXPECT_TRUE(WaitForLog("Sending pending kernel restart request", 2));

    auto status = Connect();
    ASSERT_TRUE(status->WaitFor([&] { return !status->Commands().empty(); }));
    const cfgsrvtest::StatusCommand command = status->Commands()[0];
    EXPECT_EQ(command.recipient, c_sysMgr);
    EXPECT_EQ(command.controlId, 1300);
    EXPECT_EQ(command.option, 2);
    EXPECT_EQ(command.target, std::vector<uint64_t>{1});
    // Sent once: nothing stays pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(status->Commands().size(), 1u);
}

TEST_F(StatusLinkTest, SubscribersGetTheServersStatusAndItsChanges) {
    auto status = Connect();
    ASSERT_TRUE(status->LogOn(101, "viewer", "pw-viewer").accepted);
    status->Subscribe(101, {1, 3, 84});
    ASSERT_TRUE(status->WaitFor([&] { return status->SubscriptionAnswers().size() == 1; }));
    EXPECT_EQ(status->SubscriptionAnswers()[0].first, (std::vector<uint64_t>{1, 3, 84}));
    EXPECT_TRUE(status->SubscriptionAnswers()[0].second);
    ASSERT_TRUE(status->WaitFor([&] { return status->StatusCount() == 1; }));

    status->Subscribe(101, {7});          // unknown root item
    status->Subscribe(101, {1, 3, 999});  // no such item
    status->Subscribe(150, {1, 3, 84});   // never logged on: no answer
    ASSERT_TRUE(status->WaitFor([&] { return status->SubscriptionAnswers().size() == 3; }));
    EXPECT_FALSE(status->SubscriptionAnswers()[1].second);
    EXPECT_EQ(status->SubscriptionAnswers()[1].first, std::vector<uint64_t>{7});
    EXPECT_FALSE(status->SubscriptionAnswers()[2].second);
    EXPECT_TRUE(WaitForLog("Attempt to subscribe to unknown root item 7 by client 101"));

    // An applied change sets the last-change items, which the subscriber hears of.
    auto item = std::make_unique<CWorkItemApplyConfig>();
    item->first = std::make_unique<nvlcfg::CConfigXact>();
    item->first->BeginEdit(nvlcfg::Handler, "OutC");
    item->first->EditProperty(nvlcfg::CHandler::Comment, "edited");
    item->first->EndEdit(nvlcfg::Handler);
    item->text = active_->GetVersion();
    item->user = "alice";
    active_->PostWorkItem(std::move(item));
    EXPECT_TRUE(status->WaitFor([&] { return status->StatusCount() >= 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(status->SubscriptionAnswers().size(), 3u);
}

// The last value of an item that the received transactions carry, or -1.
int64_t LastValue(const std::vector<std::string>& statuses, const std::string& path) {
    int64_t value = -1;
    const std::string edit = "Vec ID =\"" + path + "\">";
    const std::string data = "<Edit Data Int=\"";
    for (const std::string& text : statuses) {
        for (size_t at = text.find(edit); at != std::string::npos; at = text.find(edit, at + 1)) {
            const size_t number = text.find(data, at);
            if (number != std::string::npos) value = std::stoll(text.substr(number + data.size()));
        }
    }
    return value;
}

TEST_F(StatusLinkTest, ErrorLinesFromOtherThreadsRaiseTheErrorCount) {
    auto status = Connect();
    ASSERT_TRUE(status->LogOn(101, "viewer", "pw-viewer").accepted);
    status->Subscribe(101, {1, 3, 57});
    ASSERT_TRUE(status->WaitFor([&] { return status->SubscriptionAnswers().size() == 1; }));
    ASSERT_TRUE(status->WaitFor([&] { return LastValue(status->Statuses(), "1.3.59") >= 0; }));
    const int64_t before = LastValue(status->Statuses(), "1.3.59");

    std::thread worker([] {
        for (int i = 0; i < 10; ++i) btl::LogErr("Connection thread failure %d", i);
    });
    worker.join();
    EXPECT_TRUE(status->WaitFor([&] {
        return LastValue(status->Statuses(), "1.3.59") == before + 10;
    })) << LastValue(status->Statuses(), "1.3.59")
        << " after " << before;
}

TEST_F(StatusLinkTest, TheSystemManagerDecidesTheRole) {
    auto status = Connect();
    auto sendItem = [&](uint64_t index, int32_t value, bool add) {
        status->SendStatus(c_sysMgr, [&](nvlstatus::CStatusXact& x) {
            HierarchyItemID path;
            path.push_back(1);
            path.push_back(index);
            if (add) {
                x.BeginAdd(nvlstatus::Other, nvlstatus::posProcessSubItem,
                           nvlstatus::CStatusAdd(0, 0, path));
                x.EndAdd(nvlstatus::Other, nvlstatus::posProcessSubItem);
            }
            x.BeginEdit(nvlstatus::Other, nvlstatus::posProcessSubItem, path);
            x.EditStatusData(value);
            x.EndEdit(nvlstatus::Other, nvlstatus::posProcessSubItem);
        });
    };
    // The System Manager as a provider is asked for its "decision available" item, once.
    status->ProviderReady(c_sysMgr);
    status->ProviderReady(c_sysMgr);
    ASSERT_TRUE(status->WaitFor([&] { return !status->SubscriptionsAsked().empty(); }));
    EXPECT_EQ(status->SubscriptionsAsked()[0].first, c_sysMgr);
    EXPECT_EQ(status->SubscriptionsAsked()[0].second, (std::vector<uint64_t>{1, 78}));
    // That item makes the server ask for the decision itself.
    sendItem(78, 1, true);
    ASSERT_TRUE(status->WaitFor([&] { return status->SubscriptionsAsked().size() >= 2; }));
    EXPECT_EQ(status->SubscriptionsAsked().size(), 2u);
    EXPECT_EQ(status->SubscriptionsAsked()[1].first, c_sysMgr);
    EXPECT_EQ(status->SubscriptionsAsked()[1].second, (std::vector<uint64_t>{1, 79}));
    // The first decision for the active role switches even when the server is active already.
    sendItem(79, 1, true);
    EXPECT_TRUE(WaitForLog("Server is switching to active partner in FTOL relationship."));
    sendItem(79, 0, false);
    EXPECT_TRUE(WaitForLog("Server is switching to backup partner in FTOL relationship."));
    EXPECT_FALSE(CServerState::Instance().IsActive());
    sendItem(79, 0, false);  // no change: no switch
    sendItem(79, 1, false);
    EXPECT_TRUE(WaitForLog("Server is switching to active partner in FTOL relationship.", 2));
    EXPECT_EQ(Count(Log(), "Server is switching to backup partner in FTOL relationship."), 1u);
    EXPECT_TRUE(CServerState::Instance().IsActive());
}

}  // namespace
