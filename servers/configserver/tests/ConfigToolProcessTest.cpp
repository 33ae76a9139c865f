// The real PlexaroConfigServer in a private installation with scripted Configuration Tools on
// its GUI address: logon by challenge and response, the configuration lock, a change applied
// now (archive copy, comment, the handler's change transaction, the other Tool's notice), the
// refusals of the request gate, and applies at a time, by hand, cancelled and in the past.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigXact.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserConfig.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <limits>
#include <thread>

#include "ConsumerPeer.h"
#include "EditorPeer.h"
#include "TestConfig.h"

namespace {

namespace fs = std::filesystem;
namespace perm = nvl::permissions;
using cfgsrvtest::EditorAnswer;
using cfgsrvtest::EditorPeer;
using plexaro::testing::ReadFile;

constexpr int64_t c_manual = std::numeric_limits<int64_t>::max();
const char* const c_salt = "c2FsdHNhbHQ=";

class ConfigToolProcessTest : public ::testing::Test {
protected:
    ConfigToolProcessTest() {
        perm::DestroyUserConfig();
        nvlconst::DestroyInstance();
        logFile_ = nvlconst::GetFileLocationLogs() + "PlexaroConfigServer_Current.log";
        folder_ = install_.Path("config").string() + "/";
        fs::create_directories(folder_ + "archive");
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString(folder_, "Folder");
        providerAddress_ = "tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort());
        key.WriteString(providerAddress_, "ServerListenOn");
        guiAddress_ = "tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort());
        key.WriteString(guiAddress_, "GuiListenOn");
        // The user file the server reads, written from this process's user configuration,
        // whose hashes the scripted Tools answer their challenges with.
        nvlconst::DestroyInstance();
        AddUser("alice", {perm::eAbilityUpdateConfiguration, perm::eAbilitySubmitConfiguration,
                          perm::eAbilityViewConfiguration, perm::eAbilityConfigureOffline});
        AddUser("bob", {perm::eAbilitySubmitConfiguration, perm::eAbilityViewConfiguration});
        AddUser("viewer", {perm::eAbilityViewConfiguration});
        EXPECT_TRUE(perm::edit::CUserConfig::Instance()->WriteFile());
        EXPECT_TRUE(cfgsrvtest::WriteActiveFile(folder_ + "active.xml"));
    }
    ~ConfigToolProcessTest() override {
        if (server_) {
            server_->Signal(SIGTERM);
            EXPECT_EQ(server_->Wait(std::chrono::seconds(60)), std::optional<int>(0)) << Log();
        }
        perm::DestroyUserConfig();
        nvlconst::DestroyInstance();
    }

    static void AddUser(const std::string& name, std::initializer_list<perm::EUserAbility> rights) {
        perm::SetUserPassword(name, c_salt, "pw-" + name);
        auto user = perm::edit::CUserConfig::Instance()->GetUser(name);
        for (perm::EUserAbility right : rights)
            user->AddRole(perm::GetRoleForAbility(right), nullptr);
    }

    void StartServer() {
        server_ = std::make_unique<plexaro::testing::ChildProcess>(
            PLEXARO_CONFIGSERVER_PROGRAM,
            std::vector<std::string>{PLEXARO_CONFIGSERVER_PROGRAM, "cmd"});
        ASSERT_TRUE(WaitForLog("Listening for Config GUI connections on [" + guiAddress_ + "]."))
            << Log();
        ASSERT_TRUE(WaitForLog("Completed initialisation of Plexaro Configuration service."));
        // The editable configuration starts as a copy of the active one.
        ASSERT_TRUE(WaitForLog("Replacing editable configuration with active configuration."))
            << Log();
    }

    std::string Log() const { return ReadFile(logFile_); }
    bool WaitForLog(const std::string& text, int seconds = 30) {
        for (int i = 0; i < seconds * 100; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::vector<std::string> ArchiveCopies() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_ + "archive"))
            if (entry.path().extension() == ".xml") names.push_back(entry.path().stem().string());
        return names;
    }

    // Asks for the active configuration for editing (which takes the lock); its version.
    static std::string TakeForEdit(EditorPeer& tool) {
        const int32_t id = tool.Send([](nvlcfg::CConfigEditorCodec& codec) {
            return codec.RequestConfiguration(true, true, false);
        });
        const EditorAnswer* answer = tool.WaitFor(id);
        if (answer == nullptr || answer->kind != EditorAnswer::Details) return std::string();
        return answer->text;
    }

    // Changes the comment of handler OutA, based on `version`; the answer.
    static const EditorAnswer* Submit(EditorPeer& tool, const std::string& version,
                                      const std::string& comment) {
        const int32_t id = tool.Send([&](nvlcfg::CConfigEditorCodec& codec) {
            nvlcfg::CConfigXact change;
            change.BeginEdit(nvlcfg::Handler, "OutA");
            change.EditProperty(nvlcfg::CHandler::Comment, comment);
            change.EndEdit(nvlcfg::Handler);
            return codec.SubmitConfigChanges(version, change, false, c_manual, comment);
        });
        return tool.WaitFor(id);
    }

    static const EditorAnswer* Apply(EditorPeer& tool, int64_t when) {
        const int32_t id = tool.Send(
            [&](nvlcfg::CConfigEditorCodec& codec) { return codec.ApplyConfiguration(when); });
        return tool.WaitFor(id);
    }

    plexaro::testing::TempInstallation install_;
    std::string logFile_;
    std::string folder_;
    std::string providerAddress_;
    std::string guiAddress_;
    std::unique_ptr<plexaro::testing::ChildProcess> server_;
};

#define EXPECT_ANSWER(answer, expectedKind, expectedCode, expectedText) \
    do {                                                                \
        const EditorAnswer* got = (answer);                             \
        ASSERT_NE(got, nullptr) << Log();                               \
        EXPECT_EQ(got->kind, expectedKind) << got->text;                \
        EXPECT_EQ(got->code, expectedCode) << got->text;                \
        EXPECT_EQ(got->text, expectedText);                             \
    } while (false)

TEST_F(ConfigToolProcessTest, AToolLocksChangesAndAppliesWhileAnotherHearsOfIt) {
    StartServer();
    cfgsrvtest::ConsumerPeer outA(providerAddress_);
    outA.Subscribe(nvlcfg::SubscrHandler, "OutA");
    ASSERT_TRUE(outA.WaitForPublishes(1));

    EditorPeer alice(guiAddress_);
    EditorPeer bob(guiAddress_);
    ASSERT_TRUE(alice.Logon("alice")) << Log();
    ASSERT_TRUE(bob.Logon("bob")) << Log();

    const std::string version = TakeForEdit(alice);
    ASSERT_FALSE(version.empty()) << Log();
    // The lock is alice's: bob's request for editing names her.
    const int32_t refused = bob.Send([](nvlcfg::CConfigEditorCodec& codec) {
        return codec.RequestConfiguration(true, true, false);
    });
    EXPECT_ANSWER(bob.WaitFor(refused), EditorAnswer::Failure, 6, "alice");

    const EditorAnswer* changed = Submit(alice, version, "price page\nsecond line");
    ASSERT_NE(changed, nullptr);
    ASSERT_EQ(changed->kind, EditorAnswer::UpdateSuccess) << changed->text << Log();
    EXPECT_NE(changed->text, version);  // the editable configuration's new version

    EXPECT_ANSWER(Apply(alice, 0), EditorAnswer::ApplySuccess, 0, "");
    const EditorAnswer* notice = bob.WaitForKind(EditorAnswer::OtherUserEdit);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, "alice");
    EXPECT_EQ(alice.WaitForKind(EditorAnswer::OtherUserEdit, std::chrono::milliseconds(300)),
              nullptr);

    ASSERT_TRUE(outA.WaitForPublishes(2)) << Log();
    EXPECT_EQ(outA.At(1).type, nvlcfg::PublishUpdate);
    EXPECT_NE(outA.At(1).text.find("price page"), std::string::npos) << outA.At(1).text;
    const std::vector<std::string> copies = ArchiveCopies();
    ASSERT_EQ(copies.size(), 1u);
    // The comment's line feed is stored as 0xAC.
    EXPECT_NE(
        ReadFile(folder_ + "archive/comments.txt").find(copies[0] + "|price page\xACsecond line"),
        std::string::npos);
    EXPECT_NE(ReadFile(folder_ + "active.xml").find("price page"), std::string::npos);

    // The apply released the lock: bob may now take it.
    EXPECT_FALSE(TakeForEdit(bob).empty());
}

TEST_F(ConfigToolProcessTest, TheLockMovesOnlyWhenAskedAndBadChangesAreRefused) {
    StartServer();
    EditorPeer alice(guiAddress_);
    EditorPeer bob(guiAddress_);
    ASSERT_TRUE(alice.Logon("alice"));
    ASSERT_TRUE(bob.Logon("bob"));
    const std::string version = TakeForEdit(alice);
    ASSERT_FALSE(version.empty());

    // Taking the lock one holds already is not answered; taking it over is.
    const int32_t again = alice.Send([](auto& c) { return c.ReleaseConfigurationLock(true); });
    EXPECT_EQ(alice.WaitFor(again, std::chrono::milliseconds(500)), nullptr);
    const int32_t takeOver = bob.Send([](auto& c) { return c.ReleaseConfigurationLock(true); });
    EXPECT_ANSWER(bob.WaitFor(takeOver), EditorAnswer::LockReleased, 0, "");
    EXPECT_ANSWER(Submit(alice, version, "mine"), EditorAnswer::Failure, 6, "bob");
    const int32_t release = alice.Send([](auto& c) { return c.ReleaseConfigurationLock(false); });
    EXPECT_ANSWER(alice.WaitFor(release), EditorAnswer::Failure, 7,
                  "User [alice] attempted to release lock held by user [bob].");

    // A change on a version the server never had is refused and frees the lock.
    EXPECT_ANSWER(Submit(bob, "12345", "stale"), EditorAnswer::Failure, 4,
                  "Config GUI attempting to apply changes to incorrect config version.");
    EXPECT_FALSE(TakeForEdit(alice).empty());

    // A whole replacement leaves scheduled actions behind: the active configuration is
    // refused until the Tool ignores them.
    const int32_t replace = alice.Send([](nvlcfg::CConfigEditorCodec& codec) {
        nvlcfg::CConfigXact whole;
        return codec.ReplaceConfiguration(whole, false, c_manual, "empty");
    });
    EXPECT_ANSWER(alice.WaitFor(replace), EditorAnswer::UpdateSuccess, 0, "");
    const int32_t active =
        alice.Send([](auto& c) { return c.RequestConfiguration(true, false, false); });
    EXPECT_ANSWER(alice.WaitFor(active), EditorAnswer::Failure, 10, "Scheduled actions");
    const int32_t ignoring =
        alice.Send([](auto& c) { return c.RequestConfiguration(true, false, true); });
    ASSERT_NE(alice.WaitFor(ignoring), nullptr);
    EXPECT_EQ(alice.WaitFor(ignoring)->kind, EditorAnswer::Details);
}

TEST_F(ConfigToolProcessTest, TheGateRefusesWithTheToolsCodesAndTexts) {
    StartServer();
    EditorPeer tool(guiAddress_);
    const auto send = [&](const std::function<int32_t(nvlcfg::CConfigEditorCodec&)>& request) {
        return tool.WaitFor(tool.Send(request));
    };

    EXPECT_ANSWER(
        send([](auto& c) { return c.ReleaseConfigurationLock(false); }), EditorAnswer::Failure, 5,
        "Calling method CConfigServerConnection::OnReleaseLock before user is logged on.");
    EXPECT_ANSWER(send([](auto& c) { return c.Logon("mallory"); }), EditorAnswer::Failure, 5,
                  "Connection from user [mallory] rejected - unknown user.");

    // A wrong response.
    const int32_t logon = tool.Send([](auto& c) { return c.Logon("alice"); });
    ASSERT_NE(tool.WaitFor(logon), nullptr);
    EXPECT_EQ(tool.WaitFor(logon)->kind, EditorAnswer::Challenge);
    EXPECT_ANSWER(
        send([&](auto& c) { return c.SendChallengeResponse(logon, "alice", "d3Jvbmc="); }),
        EditorAnswer::Failure, 5, "Connection from user [alice] rejected.");

    // The right response to a challenge that was never sent, and a challenge used twice.
    const int32_t second = tool.Send([](auto& c) { return c.Logon("alice"); });
    const EditorAnswer* challenge = tool.WaitFor(second);
    ASSERT_NE(challenge, nullptr);
    std::string response;
    perm::RespondToChallengeForUser("alice", challenge->text, response);
    EXPECT_ANSWER(
        send([&](auto& c) { return c.SendChallengeResponse(second + 1000, "alice", response); }),
        EditorAnswer::Failure, 5, "Connection from user [alice] rejected.");
    EXPECT_EQ(
        send([&](auto& c) { return c.SendChallengeResponse(second, "alice", response); })->kind,
        EditorAnswer::LogonSuccess);
    EXPECT_ANSWER(send([&](auto& c) { return c.SendChallengeResponse(second, "alice", response); }),
                  EditorAnswer::Failure, 5, "Connection from user [alice] rejected.");

    // A view-only user.
    ASSERT_TRUE(tool.Logon("viewer"));
    EXPECT_EQ(send([](auto& c) { return c.RequestConfiguration(true, false, false); })->kind,
              EditorAnswer::Details);
    EXPECT_ANSWER(send([](auto& c) { return c.RequestConfiguration(true, true, false); }),
                  EditorAnswer::Failure, 20, "View right only.");
    EXPECT_ANSWER(send([](auto& c) { return c.ApplyConfiguration(c_manual); }),
                  EditorAnswer::Failure, 0,
                  "User [viewer] not permissioned for [Submit Configuration].");
    EXPECT_ANSWER(send([](auto& c) { return c.ApplyConfiguration(0); }), EditorAnswer::Failure, 0,
                  "User [viewer] not permissioned for [Update Configuration].");

    // Named configurations: one plain name only.
    EXPECT_ANSWER(send([](auto& c) { return c.RequestNamedConfiguration("../active"); }),
                  EditorAnswer::Failure, 9,
                  "Unable to load active configuration file [../active].");
    const EditorAnswer* active = send([](auto& c) { return c.RequestNamedConfiguration(""); });
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->kind, EditorAnswer::Details);
    EXPECT_EQ(active->text, "ACTIVE_FILE");
    EXPECT_NE(active->xact.find("OutA"), std::string::npos);
    EXPECT_EQ(send([](auto& c) { return c.RequestNamedConfiguration("12345"); })->code, 9);
    EXPECT_EQ(send([](auto& c) { return c.RequestArchiveFileList(); })->kind,
              EditorAnswer::ArchiveList);
}

TEST_F(ConfigToolProcessTest, ScheduledManualCancelledAndPastApplies) {
    StartServer();
    EditorPeer alice(guiAddress_);
    ASSERT_TRUE(alice.Logon("alice"));

    // In the past.
    std::string version = TakeForEdit(alice);
    ASSERT_EQ(Submit(alice, version, "too late")->kind, EditorAnswer::UpdateSuccess) << Log();
    EXPECT_ANSWER(Apply(alice, static_cast<int64_t>(std::time(nullptr)) - 60),
                  EditorAnswer::Failure, 8, "Apply time is in the past.");

    // By hand: accepted at once, kept through the timer's ticks, then cancelled.
    EXPECT_ANSWER(Apply(alice, c_manual), EditorAnswer::ApplySuccess, 0, "");
    EXPECT_TRUE(WaitForLog("Configuration changes to be applied manually"));
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_TRUE(ArchiveCopies().empty());
    const int32_t editable =
        alice.Send([](auto& c) { return c.RequestConfiguration(false, true, false); });
    const EditorAnswer* scheduled = alice.WaitFor(editable);
    ASSERT_NE(scheduled, nullptr);
    EXPECT_EQ(scheduled->kind, EditorAnswer::Details);
    EXPECT_NE(scheduled->xact.find("too late"), std::string::npos);
    const int32_t cancel = alice.Send([](auto& c) { return c.CancelScheduledConfiguration(); });
    EXPECT_ANSWER(alice.WaitFor(cancel), EditorAnswer::Cancelled, 0, "");
    const int32_t nothing =
        alice.Send([](auto& c) { return c.RequestConfiguration(false, true, false); });
    EXPECT_ANSWER(alice.WaitFor(nothing), EditorAnswer::Failure, 13, "No scheduled actions");
    EXPECT_TRUE(ArchiveCopies().empty());

    // At a time: accepted at once, applied by the first tick after it.
    version = TakeForEdit(alice);
    ASSERT_EQ(Submit(alice, version, "on time")->kind, EditorAnswer::UpdateSuccess) << Log();
    EXPECT_ANSWER(Apply(alice, static_cast<int64_t>(std::time(nullptr)) + 2),
                  EditorAnswer::ApplySuccess, 0, "");
    EXPECT_TRUE(ArchiveCopies().empty());
    ASSERT_TRUE(WaitForLog("Delayed configuration changes sent to active configuration", 20))
        << Log();
    for (int i = 0; i < 500 && ArchiveCopies().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ArchiveCopies().size(), 1u) << Log();
    EXPECT_NE(ReadFile(folder_ + "active.xml").find("on time"), std::string::npos);
}

}  // namespace
