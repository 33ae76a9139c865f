// The PlexaroConfigServer program's Status Server link, with a fake Status Server on the local
// channel of a private installation: logons by challenge, the rights behind a password change,
// the server's own status tree as subscribers see it, and the changes they hear of.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserConfig.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "ConsumerPeer.h"
#include "FakeStatusServer.h"

namespace {

using cfgsrvtest::FakeStatusServer;
using plexaro::testing::ReadFile;
namespace fs = std::filesystem;
namespace perm = nvl::permissions;

const char* const c_salt = "c2FsdHNhbHQ=";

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
    params.push_back(nvlstatus::CControlParam("c2FsdA=="));
    params.push_back(nvlstatus::CControlParam("aGFzaA=="));
    params.push_back(nvlstatus::CControlParam(""));
    params.push_back(nvlstatus::CControlParam(false));
    return params;
}

bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

class StatusLinkProcessTest : public ::testing::Test {
protected:
    StatusLinkProcessTest() {
        nvlconst::DestroyInstance();
        logFile_ = nvlconst::GetFileLocationLogs() + "PlexaroConfigServer_Current.log";
        fs::create_directories(install_.Path("bin"));
        program_ = install_.Path("bin/PlexaroConfigServer").string();
        fs::copy_file(PLEXARO_CONFIGSERVER_PROGRAM, program_);
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort()),
                        "ServerListenOn");
        key.WriteString("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort()),
                        "GuiListenOn");
        // The logon lines are message-level lines.
        key.WriteString("Verbose", "LogLevel");
        // The users of the installation, known to the server and to the fake Status Tool.
        fs::create_directories(install_.Path("config"));
        AddUser("viewer", "pw-viewer", {perm::eAbilityViewStatus});
        AddUser("operator", "pw-operator",
                {perm::eAbilityViewStatus, perm::eAbilityStartStopProcesses});
        EXPECT_TRUE(perm::edit::CUserConfig::Instance()->WriteFile());
        server_ = std::make_unique<plexaro::testing::ChildProcess>(
            program_, std::vector<std::string>{program_, "cmd"});
        EXPECT_TRUE(WaitForLog("Completed initialisation of Plexaro Configuration service."));
        // The status link listens from the start of the active configuration thread, which
        // start-up has completed by now.
        status_ =
            std::make_unique<FakeStatusServer>(nvlconst::GetStatusServerConfigStsConnection());
    }
    void TearDown() override {
        if (HasFailure()) std::cout << Log();
    }
    ~StatusLinkProcessTest() override {
        status_.reset();
        server_->Signal(SIGTERM);
        EXPECT_EQ(server_->Wait(std::chrono::seconds(60)), std::optional<int>(0));
        perm::DestroyUserConfig();
        nvlconst::DestroyInstance();
    }

    std::string Log() const { return ReadFile(logFile_); }
    bool WaitForLog(const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (Contains(Log(), text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Waits for a received status transaction that holds every one of `parts`.
    bool WaitForStatus(std::initializer_list<std::string> parts) {
        return status_->WaitFor([&] {
            const auto statuses = status_->Statuses();
            return std::any_of(statuses.begin(), statuses.end(), [&](const std::string& text) {
                return std::all_of(parts.begin(), parts.end(),
                                   [&](const std::string& part) { return Contains(text, part); });
            });
        });
    }

    plexaro::testing::TempInstallation install_;
    std::string logFile_;
    std::string program_;
    std::unique_ptr<plexaro::testing::ChildProcess> server_;
    std::unique_ptr<FakeStatusServer> status_;
};

TEST_F(StatusLinkProcessTest, UsersLogOnByChallengeAndAViewerChangesOnlyTheirOwnPassword) {
    const cfgsrvtest::LogonResult full = status_->LogOn(101, "operator", "pw-operator");
    EXPECT_TRUE(full.accepted);
    EXPECT_TRUE(full.fullAccess);
    const cfgsrvtest::LogonResult view = status_->LogOn(102, "viewer", "pw-viewer");
    EXPECT_TRUE(view.accepted);
    EXPECT_FALSE(view.fullAccess);
    EXPECT_FALSE(status_->LogOn(103, "viewer", "wrong").accepted);
    EXPECT_FALSE(status_->LogOn(104, "ghost", "anything").accepted);
    EXPECT_TRUE(WaitForLog("Status provider connection from user [operator] accepted."));
    EXPECT_TRUE(
        WaitForLog("Status provider connection from user [viewer] accepted (View status only)."));
    EXPECT_TRUE(WaitForLog("Status provider connection from user [viewer] rejected."));
    EXPECT_TRUE(WaitForLog("Status provider endpoint logon fail - unknown user [ghost]."));

    status_->SendCommand(102, 53, 0, PasswordParams("operator"));
    ASSERT_TRUE(status_->WaitFor([&] { return !status_->Responses().empty(); }));
    EXPECT_EQ(status_->Responses()[0].source, 102);
    EXPECT_EQ(status_->Responses()[0].controlId, 53);
    EXPECT_FALSE(status_->Responses()[0].success);
    EXPECT_TRUE(
        WaitForLog("User [viewer] is not allowed to change the password of user [operator]."));
    EXPECT_FALSE(Contains(Log(), "Updated password sent to server"));
    status_->SendCommand(102, 53, 0, PasswordParams("viewer"));
    EXPECT_TRUE(WaitForLog("Updated password sent to server"));
    EXPECT_FALSE(Contains(Log(), "pw-viewer"));
}

TEST_F(StatusLinkProcessTest, TheComponentItemOffersItsGroupsAndAGroupComesWithItsValues) {
    ASSERT_TRUE(status_->LogOn(101, "viewer", "pw-viewer").accepted);
    // The component item: itself, then its groups, which the subscriber asks for one by one.
    status_->Subscribe(101, {1, 3});
    ASSERT_TRUE(status_->WaitFor([&] { return status_->SubscriptionAnswers().size() == 1; }));
    EXPECT_EQ(status_->SubscriptionAnswers()[0].first, (std::vector<uint64_t>{1, 3}));
    EXPECT_TRUE(status_->SubscriptionAnswers()[0].second);
    EXPECT_TRUE(WaitForStatus({"Vec ID=\"1.3.57\"", "Vec ID=\"1.3.84\"", "Vec ID=\"1.3.141\""}));

    status_->Subscribe(101, {1, 3, 84});
    ASSERT_TRUE(status_->WaitFor([&] { return status_->SubscriptionAnswers().size() == 2; }));
    EXPECT_EQ(status_->SubscriptionAnswers()[1].first, (std::vector<uint64_t>{1, 3, 84}));
    EXPECT_TRUE(status_->SubscriptionAnswers()[1].second);
    EXPECT_TRUE(WaitForStatus({"Vec ID=\"1.3.84\"", "Metadata ID=\"96\"", "Vec ID=\"1.3.88\"",
                               "Metadata ID=\"99\"", "Time_t=\"0\"", "Vec ID=\"1.3.93\"",
                               "Metadata ID=\"104\""}));

    // Closing a subscription is not answered.
    status_->Unsubscribe(101, {1, 3, 84});
    status_->Subscribe(101, {1, 3, 999});
    ASSERT_TRUE(status_->WaitFor([&] { return status_->SubscriptionAnswers().size() == 3; }));
    EXPECT_EQ(status_->SubscriptionAnswers()[2].first, (std::vector<uint64_t>{1, 3, 999}));
    EXPECT_FALSE(status_->SubscriptionAnswers()[2].second);

    // The root offers no groups: it comes alone, and is subscribed to itself.
    const size_t before = status_->StatusCount();
    status_->Subscribe(101, {1});
    ASSERT_TRUE(status_->WaitFor([&] { return status_->SubscriptionAnswers().size() == 4; }));
    EXPECT_EQ(status_->SubscriptionAnswers()[3].first, std::vector<uint64_t>{1});
    EXPECT_TRUE(status_->SubscriptionAnswers()[3].second);
    const auto statuses = status_->Statuses();
    ASSERT_EQ(statuses.size(), before + 2);
    for (size_t i = before; i < statuses.size(); ++i) {
        EXPECT_TRUE(Contains(statuses[i], "Vec ID=\"1\"")) << statuses[i];
        EXPECT_FALSE(Contains(statuses[i], "1.3")) << statuses[i];
    }
}

TEST_F(StatusLinkProcessTest, SubscribersHearOfTheCountOfLoggedWarningsUntilTheyUnsubscribe) {
    ASSERT_TRUE(status_->LogOn(101, "viewer", "pw-viewer").accepted);
    status_->Subscribe(101, {1, 3, 57});
    ASSERT_TRUE(status_->WaitFor([&] { return status_->SubscriptionAnswers().size() == 1; }));
    EXPECT_TRUE(status_->SubscriptionAnswers()[0].second);
    // The standard component group: warnings, errors, logging level and the like.
    EXPECT_TRUE(WaitForStatus({"Vec ID=\"1.3.57\"", "Vec ID=\"1.3.58\"", "Vec ID=\"1.3.59\"",
                               "Vec ID=\"1.3.129\"", "Vec ID=\"1.3.130\""}));

    // A refused logon logs warnings; the subscriber hears the new count as an edit of item 58.
    const size_t before = status_->StatusCount();
    EXPECT_FALSE(status_->LogOn(102, "viewer", "wrong").accepted);
    ASSERT_TRUE(status_->WaitFor([&] { return status_->StatusCount() > before; }));
    const std::string update = status_->Statuses()[before];
    EXPECT_TRUE(Contains(update, "<Begin Edit")) << update;
    EXPECT_TRUE(Contains(update, "Vec ID =\"1.3.58\"")) << update;
    EXPECT_FALSE(Contains(update, "<Begin Add")) << update;

    // After the subscription is closed, further warnings stay with the server.
    status_->Unsubscribe(101, {1, 3, 57});
    status_->Subscribe(101, {1, 3, 999});  // a round trip: the close has been handled
    ASSERT_TRUE(status_->WaitFor([&] { return status_->SubscriptionAnswers().size() == 2; }));
    const size_t after = status_->StatusCount();
    EXPECT_FALSE(status_->LogOn(103, "viewer", "wrong").accepted);
    EXPECT_TRUE(WaitForLog("Status provider connection from user [viewer] rejected."));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(status_->StatusCount(), after);
}

}  // namespace
