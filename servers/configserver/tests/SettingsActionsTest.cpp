// The active configuration's settings actions, in this process, answered to a Configuration
// Tool's codec: the fault-tolerance settings in the System Manager's key with the notice to the
// System Manager, password changes, security settings, change details and the expiry watch of
// the built-in administrator's password.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserConfig.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include <ConfigModelKit/ConfigEnumToXact.h>

#include "ActiveConfiguration.h"
#include "ConfigService.h"
#include "FakeStatusServer.h"
#include "GuiLink.h"
#include "TestConfig.h"
#include "WorkItems.h"

namespace {

namespace fs = std::filesystem;
namespace perm = nvl::permissions;
using cfgsrvtest::GuiLink;
using plexaro::testing::ReadFile;

constexpr int32_t c_sysMgr = 2147483646;
const char* const c_salt = "cGVwcGVyMTI=";
const char* const c_hash = "bmV3aGFzaG5ld2hhc2gxNg==";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SettingsActionsTest : public ::testing::Test {
protected:
    SettingsActionsTest() {
        nvlconst::DestroyInstance();
        logs_ = nvlconst::GetFileLocationLogs();
        btl::InitializeLoggingDir("CfgSrvSettings", false, logs_.c_str(), true, false);
        btl::SetLoggingLevel(6);
        folder_ = install_.Path("config").string() + "/";
        fs::create_directories(folder_ + "archive");
        EXPECT_TRUE(cfgsrvtest::WriteActiveFile(folder_ + "active.xml"));
        CServerState::Instance().SetActive(true);
    }
    void TearDown() override {
        if (HasFailure()) std::cout << Log();
    }
    ~SettingsActionsTest() override {
        active_.reset();
        CServerState::Instance().SetActive(true);
        perm::DestroyUserConfig();
        btl::ShutdownLogging();
        CHcdManager::DestroyInstance();
        nvlconst::DestroyInstance();
    }

    void Start() { active_ = CActiveConfiguration::Create(folder_, folder_ + "active.xml", false); }

    std::string Log() const { return ReadFile(logs_ + "CfgSrvSettings_Current.log"); }
    bool WaitForLog(const std::string& text) {
        for (int i = 0; i < 2000; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static btl::BTLRegistryKey ShellKey() {
        return btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                   true);
    }
    // The users the tests start with, in the user file.
    static void WriteUsers(const std::string& adminExpiry = "") {
        auto* users = perm::edit::CUserConfig::Instance();
        auto add = [&](const std::string& name, perm::EUserRole role) {
            auto user = std::make_shared<perm::edit::CUser>(name);
            user->SetPassword("pw-" + name);
            user->AddRole(role, nullptr);
            users->AddUser(user);
            return user;
        };
        add("secadmin", perm::eRoleSecurityAdministrator);
        add("trader", perm::eRoleViewStatus);
        add("admin", perm::eRoleSystemAdministrator)->SetPed(adminExpiry);
        ASSERT_TRUE(users->WriteFile());
    }
    template <class Item>
    std::unique_ptr<Item> For(GuiLink& gui, uint32_t requestId) {
        auto item = std::make_unique<Item>();
        item->reply.codec = gui.Server();
        item->reply.requestId = requestId;
        return item;
    }
    std::unique_ptr<CWorkItemUpdatePassword> Password(GuiLink& gui, uint32_t requestId,
                                                      const std::string& user) {
        auto item = For<CWorkItemUpdatePassword>(gui, requestId);
        item->user = user;
        item->salt = c_salt;
        item->passwordHash = c_hash;
        return item;
    }

    plexaro::testing::TempInstallation install_;
    std::string logs_;
    std::string folder_;
    // The tool's link outlives the active configuration, whose thread may still be answering
    // it when a test ends.
    GuiLink gui_;
    std::unique_ptr<CActiveConfiguration> active_;
};

TEST_F(SettingsActionsTest, FaultToleranceSettingsLiveInTheSystemManagerKeyAndNotifyIt) {
    Start();
    ASSERT_TRUE(WaitForLog("listening for connections on"));
    cfgsrvtest::FakeStatusServer status(nvlconst::GetStatusServerConfigStsConnection());
    GuiLink& gui = gui_;

    // Without the System Manager's key there is nothing to read.
    active_->PostWorkItem(For<CWorkItemRequestFtolSettings>(gui, 1));
    ASSERT_TRUE(gui.WaitForAnswers(1));
    ASSERT_EQ(gui.Answers().failures.size(), 1u);
    EXPECT_EQ(gui.Answers().failures[0].id, 1);
    EXPECT_EQ(gui.Answers().failures[0].code, 14);
    EXPECT_EQ(gui.Answers().failures[0].text, "Error reading fault tolerance settings.");
    EXPECT_TRUE(WaitForLog("Error reading fault tolerance settings ["));

    // Storing creates the key; the System Manager hears of it.
    auto apply = For<CWorkItemApplyFtolSettings>(gui, 2);
    apply->enabled = 1;
    apply->primary = 0;
    apply->localServerName = "SRV-A";
    apply->partnerAddress = "10.1.2.3";
    apply->timeoutSeconds = 45;
    active_->PostWorkItem(std::move(apply));
    ASSERT_TRUE(gui.WaitForAnswers(2));
    ASSERT_EQ(gui.Answers().ftolUpdated, std::vector<int32_t>{2});
    ASSERT_TRUE(status.WaitFor([&] { return !status.Commands().empty(); }));
    EXPECT_EQ(status.Commands()[0].recipient, c_sysMgr);
    EXPECT_EQ(status.Commands()[0].option, 4);
    {
        const btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
        uint32_t enabled = 0, primary = 1, timeout = 0, failover = 7;
        std::string local, partner;
        EXPECT_TRUE(key.ReadDWORD(enabled, "FaultTolerant"));
        EXPECT_TRUE(key.ReadDWORD(primary, "FaultTolerantPrimary"));
        EXPECT_TRUE(key.ReadString(local, "LocalServerName"));
        EXPECT_TRUE(key.ReadString(partner, "FaultTolerantPartner"));
        EXPECT_TRUE(key.ReadDWORD(timeout, "FaultTolerantTimeoutSeconds"));
        EXPECT_FALSE(key.ReadDWORD(failover, "IsComponentFailoverEnabled"));
        EXPECT_EQ(enabled, 1u);
        EXPECT_EQ(primary, 0u);
        EXPECT_EQ(local, "SRV-A");
        EXPECT_EQ(partner, "10.1.2.3");
        EXPECT_EQ(timeout, 45u);
    }
    EXPECT_TRUE(
        WaitForLog("Setting Ftol settings to:\nEnabled: [1]\nPrimary: [0]\n  Local: "
                   "[SRV-A]\nPartner: [10.1.2.3]\nTimeout: [45]\n"));

    // The tool reads back what it wrote, and the System Manager's own value.
    ShellKey().WriteDWORD(1, "IsComponentFailoverEnabled");
    active_->PostWorkItem(For<CWorkItemRequestFtolSettings>(gui, 3));
    ASSERT_TRUE(gui.WaitForAnswers(3));
    ASSERT_EQ(gui.Answers().ftolSettings.size(), 1u);
    const auto& read = gui.Answers().ftolSettings[0];
    EXPECT_EQ(read.id, 3);
    EXPECT_TRUE(read.enabled);
    EXPECT_FALSE(read.primary);
    EXPECT_EQ(read.partner, "10.1.2.3");
    EXPECT_EQ(read.timeout, 45);
    EXPECT_TRUE(read.componentFailover);
    EXPECT_EQ(read.local, nvlconst::GetLocalServerName());

    // Storing again leaves the System Manager's own value alone.
    active_->PostWorkItem(For<CWorkItemApplyFtolSettings>(gui, 4));
    ASSERT_TRUE(gui.WaitForAnswers(4));
    uint32_t failover = 0;
    EXPECT_TRUE(btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey())
                    .ReadDWORD(failover, "IsComponentFailoverEnabled"));
    EXPECT_EQ(failover, 1u);
}

TEST_F(SettingsActionsTest, PasswordsAreStoredForKnownUsersOnTheActiveServerOnly) {
    WriteUsers();
    Start();
    GuiLink& gui = gui_;

    active_->PostWorkItem(Password(gui, 1, "trader"));
    ASSERT_TRUE(gui.WaitForAnswers(1));
    EXPECT_EQ(gui.Answers().passwordUpdated, std::vector<int32_t>{1});
    EXPECT_NE(ReadFile(folder_ + "user.xml").find(c_hash), std::string::npos);
    EXPECT_TRUE(WaitForLog("Updated password for user [trader]."));
    EXPECT_TRUE(WaitForLog("Sending password update response to config tool."));

    active_->PostWorkItem(Password(gui, 2, "ghost"));
    ASSERT_TRUE(gui.WaitForAnswers(2));
    CServerState::Instance().SetActive(false);
    active_->PostWorkItem(Password(gui, 3, "trader"));
    ASSERT_TRUE(gui.WaitForAnswers(3));
    CServerState::Instance().SetActive(true);
    ASSERT_EQ(gui.Answers().failures.size(), 2u);
    for (const auto& failure : gui.Answers().failures) {
        EXPECT_EQ(failure.code, 19);
        EXPECT_EQ(failure.text, "Failed to update password");
    }
    EXPECT_TRUE(
        WaitForLog("Failed to update the password for user [ghost]. This user does not exist."));
    EXPECT_TRUE(WaitForLog(
        "Attempt by user [trader] to update password on backup server using [Config Tool]"));
    EXPECT_EQ(Log().find(c_salt), std::string::npos);
    EXPECT_EQ(Log().find(c_hash), std::string::npos);
}

TEST_F(SettingsActionsTest, OnlyASecurityAdministratorReplacesTheUsers) {
    WriteUsers();
    Start();
    GuiLink& gui = gui_;
    perm::edit::CUserConfig candidate(false);
    ASSERT_TRUE(candidate.ReadFile());
    candidate.AddUser(std::make_shared<perm::edit::CUser>("newcomer"));
    std::string settings;
    candidate.WriteString(settings);

    auto refused = For<CWorkItemUpdateSecurityData>(gui, 1);
    refused->user = "trader";
    refused->settings = settings;
    active_->PostWorkItem(std::move(refused));
    ASSERT_TRUE(gui.WaitForAnswers(1));
    ASSERT_EQ(gui.Answers().failures.size(), 1u);
    EXPECT_EQ(gui.Answers().failures[0].code, 21);
    EXPECT_EQ(gui.Answers().failures[0].text, "Security settings.");
    EXPECT_EQ(ReadFile(folder_ + "user.xml").find("newcomer"), std::string::npos);
    EXPECT_TRUE(
        WaitForLog("User [trader] attempt to update security settings failed. User is "
                   "not security administrator."));

    // Empty settings change nothing and still succeed.
    auto empty = For<CWorkItemUpdateSecurityData>(gui, 2);
    empty->user = "secadmin";
    active_->PostWorkItem(std::move(empty));
    auto accepted = For<CWorkItemUpdateSecurityData>(gui, 3);
    accepted->user = "secadmin";
    accepted->settings = settings;
    active_->PostWorkItem(std::move(accepted));
    ASSERT_TRUE(gui.WaitForAnswers(3));
    EXPECT_EQ(gui.Answers().securityUpdated, (std::vector<int32_t>{2, 3}));
    EXPECT_NE(ReadFile(folder_ + "user.xml").find("newcomer"), std::string::npos);
    EXPECT_TRUE(WaitForLog("Security settings updated by user [secadmin]."));
}

TEST_F(SettingsActionsTest, ChangeDetailsDescribeTheChangeAndLeaveTheConfiguration) {
    Start();
    GuiLink& gui = gui_;
    auto item = For<CWorkItemRequestChangeDetails>(gui, 1);
    item->xact = std::make_unique<nvlcfg::CConfigXact>();
    nvlcfg::CConfig proposed;
    cfgsrvtest::BuildConfig(proposed);
    proposed.Handlers().FindByName("InB")->RecordSets().FindByName("Quotes")->Records().Add(
        "described");
    {
        CConfigEnumToXact writer(*item->xact, false, false);
        nvlcfg::CConfigEnumParams params(writer);
        params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
        proposed.Enumerate(params);
        writer.Close();
    }
    active_->PostWorkItem(std::move(item));
    ASSERT_TRUE(gui.WaitForAnswers(1));
    ASSERT_EQ(gui.Answers().changeDetails.size(), 1u);
    EXPECT_NE(gui.Answers().changeDetails[0].first.find("described"), std::string::npos)
        << gui.Answers().changeDetails[0].first;
    EXPECT_EQ(gui.Answers().changeDetails[0].second, active_->GetVersion());
    EXPECT_EQ(ReadFile(folder_ + "active.xml").find("described"), std::string::npos);
}

TEST_F(SettingsActionsTest, AnExpiredAdministratorPasswordIsLoggedAtMostEveryThirtySeconds) {
    WriteUsers(std::to_string(static_cast<int64_t>(std::time(nullptr)) - 5 * 86400));
    Start();
    ASSERT_TRUE(
        WaitForLog("Password has expired,please change the password in Configuration "
                   "Tool."));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Count(Log(), "Password has expired"), 1u);
}

}  // namespace
