// Two real PlexaroConfigServer processes of a fault-tolerant pair on one host, each in an
// installation of its own, with fake Status Servers that play the System Manager's role
// decisions: the active server's configuration and user file reach the backup, a connection
// from another address is refused, and a configuration from the partner that fails validation
// is refused while the backup runs on with its own.

#include <Brantel/BTLRegistryKey.h>
#include <ConfigModelKit/ConfigEnumToXact.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/StatusXact.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserConfig.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <thread>

#include "ConsumerPeer.h"
#include "EditorPeer.h"
#include "FakeStatusServer.h"
#include "FtolPeer.h"
#include "TestConfig.h"

namespace {

namespace fs = std::filesystem;
namespace perm = nvl::permissions;
using cfgsrvtest::EditorAnswer;
using cfgsrvtest::EditorPeer;
using cfgsrvtest::FakeStatusServer;
using cfgsrvtest::FtolPeer;
using cfgsrvtest::FtolReceived;
using plexaro::testing::ReadFile;

constexpr int32_t c_sysMgr = 2147483646;
constexpr int64_t c_manual = std::numeric_limits<int64_t>::max();
const char* const c_newHash = "bmV3aGFzaG5ld2hhc2gxNg==";

// One Configuration Server of the pair, in its own installation.
struct Side {
    std::unique_ptr<plexaro::testing::TempInstallation> install;
    std::string folder;
    std::string logFile;
    std::string gui;
    std::unique_ptr<plexaro::testing::ChildProcess> process;
    std::unique_ptr<FakeStatusServer> status;

    std::string Log() const { return ReadFile(logFile); }
};

class PartnerProcessTest : public ::testing::Test {
protected:
    PartnerProcessTest() : partnerPort_(cfgsrvtest::FreeTcpPort()) {}
    ~PartnerProcessTest() override {
        for (Side* side : {&primary_, &secondary_}) {
            side->status.reset();
            if (side->process) side->process->Kill();
        }
        perm::DestroyUserConfig();
        CHcdManager::DestroyInstance();
        nvlconst::DestroyInstance();
    }
    void TearDown() override {
        if (!HasFailure()) return;
        for (Side* side : {&primary_, &secondary_})
            if (side->install) std::cout << "---- " << side->logFile << "\n" << side->Log();
    }

    // Points this process's installation variables at the side's root.
    static void Use(const Side& side) {
        setenv("PLEXARO_HOME", side.install->Home().c_str(), 1);
        setenv("PLEXARO_REGISTRY", side.install->RegistryDir().c_str(), 1);
        setenv("PLEXARO_RUN", side.install->RunDir().c_str(), 1);
        nvlconst::DestroyInstance();
    }

    void SetUp(Side& side, bool primary) {
        side.install = std::make_unique<plexaro::testing::TempInstallation>();
        Use(side);
        side.folder = side.install->Path("config").string() + "/";
        fs::create_directories(side.folder);
        side.logFile = nvlconst::GetFileLocationLogs() + "PlexaroConfigServer_Current.log";
        btl::BTLRegistryKey server(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                   true, true);
        server.WriteString(side.folder, "Folder");
        server.WriteString("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort()),
                           "ServerListenOn");
        side.gui = "tcp:127.0.0.1:" + std::to_string(cfgsrvtest::FreeTcpPort());
        server.WriteString(side.gui, "GuiListenOn");
        server.WriteString(std::to_string(partnerPort_), "FaultTolerantPort");
        btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                  true);
        shell.WriteDWORD(1, "FaultTolerant");
        shell.WriteDWORD(primary ? 1 : 0, "FaultTolerantPrimary");
        shell.WriteString("127.0.0.1", "FaultTolerantPartner");
        shell.WriteString("127.0.0.1", "FaultTolerantNetwork");
    }

    void Start(Side& side) {
        Use(side);
        side.process = std::make_unique<plexaro::testing::ChildProcess>(
            PLEXARO_CONFIGSERVER_PROGRAM,
            std::vector<std::string>{PLEXARO_CONFIGSERVER_PROGRAM, "cmd"});
        ASSERT_TRUE(WaitForLog(side, "Completed initialisation of Plexaro Configuration service."));
        // The status address is up once the active configuration thread runs.
        for (int attempt = 0; attempt < 300 && !side.status; ++attempt) {
            try {
                side.status = std::make_unique<FakeStatusServer>(
                    nvlconst::GetStatusServerConfigStsConnection());
            } catch (const std::runtime_error&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_TRUE(side.status);
    }

    // The System Manager's decision, as its status items.
    void Decide(Side& side, bool active) {
        FakeStatusServer& status = *side.status;
        auto sendItem = [&](uint64_t index, int32_t value) {
            status.SendStatus(c_sysMgr, [&](nvlstatus::CStatusXact& x) {
                HierarchyItemID path;
                path.push_back(1);
                path.push_back(index);
                x.BeginAdd(nvlstatus::Other, nvlstatus::posProcessSubItem,
                           nvlstatus::CStatusAdd(0, 0, path));
                x.EndAdd(nvlstatus::Other, nvlstatus::posProcessSubItem);
                x.BeginEdit(nvlstatus::Other, nvlstatus::posProcessSubItem, path);
                x.EditStatusData(value);
                x.EndEdit(nvlstatus::Other, nvlstatus::posProcessSubItem);
            });
        };
        status.ProviderReady(c_sysMgr);
        ASSERT_TRUE(status.WaitFor([&] { return !status.SubscriptionsAsked().empty(); }));
        sendItem(78, 1);
        ASSERT_TRUE(status.WaitFor([&] { return status.SubscriptionsAsked().size() >= 2; }));
        sendItem(79, active ? 1 : 0);
        ASSERT_TRUE(WaitForLog(
            side, active ? "switching to active partner" : "switching to backup partner"));
    }

    void Stop(Side& side) {
        side.process->Signal(SIGTERM);
        EXPECT_EQ(side.process->Wait(std::chrono::seconds(60)), std::optional<int>(0));
        side.process.reset();
        side.status.reset();
    }

    static bool WaitForLog(const Side& side, const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (side.Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static bool WaitForFile(const std::string& path, const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (ReadFile(path).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    uint16_t partnerPort_;
    Side primary_;
    Side secondary_;
};

// The test configuration as the transaction a partner sends; `broken` leaves a handler
// without its private configuration, which validation refuses.
std::unique_ptr<nvlcfg::CConfigXact> ConfigXact(bool broken) {
    nvlcfg::CConfig config;
    cfgsrvtest::BuildConfig(config);
    if (broken)
        config.Handlers().FindByName("OutC")->Properties().SetString(nvlcfg::CHandler::PrivCfg, "",
                                                                     false);
    auto xact = std::make_unique<nvlcfg::CConfigXact>();
    CConfigEnumToXact writer(*xact, true, false);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
    config.Enumerate(params);
    writer.Close();
    return xact;
}

// The tool's requests: the answer kinds.
std::string TakeForEdit(EditorPeer& tool) {
    const int32_t id = tool.Send([](nvlcfg::CConfigEditorCodec& codec) {
        return codec.RequestConfiguration(true, true, false);
    });
    const EditorAnswer* answer = tool.WaitFor(id);
    return answer != nullptr && answer->kind == EditorAnswer::Details ? answer->text : "";
}
EditorAnswer::Kind Submit(EditorPeer& tool, const std::string& version, const std::string& text) {
    const int32_t id = tool.Send([&](nvlcfg::CConfigEditorCodec& codec) {
        nvlcfg::CConfigXact change;
        change.BeginEdit(nvlcfg::Handler, "OutA");
        change.EditProperty(nvlcfg::CHandler::Comment, text);
        change.EndEdit(nvlcfg::Handler);
        return codec.SubmitConfigChanges(version, change, false, c_manual, text);
    });
    const EditorAnswer* answer = tool.WaitFor(id);
    return answer != nullptr ? answer->kind : EditorAnswer::Other;
}
EditorAnswer::Kind Apply(EditorPeer& tool, int64_t when) {
    const int32_t id = tool.Send(
        [&](nvlcfg::CConfigEditorCodec& codec) { return codec.ApplyConfiguration(when); });
    const EditorAnswer* answer = tool.WaitFor(id);
    return answer != nullptr ? answer->kind : EditorAnswer::Other;
}

// A TCP connection to the loopback port from the source address `from`; true when the server
// closes it within the time-out.
bool ClosedByServer(const char* from, uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    bool closed = false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0) {
        pollfd watch{fd, POLLIN, 0};
        char byte;
        closed = poll(&watch, 1, 20000) == 1 && recv(fd, &byte, 1, 0) <= 0;
    }
    close(fd);
    return closed;
}

TEST_F(PartnerProcessTest, TheBackupTakesTheActiveConfigurationAndUsersAndRefusesStrangers) {
    SetUp(secondary_, false);
    ASSERT_NO_FATAL_FAILURE(Start(secondary_));
    ASSERT_NO_FATAL_FAILURE(Decide(secondary_, false));
    EXPECT_TRUE(WaitForLog(secondary_,
                           "Listening for Fault Tolerant Partner connections on "
                           "[tcp:127.0.0.1:" +
                               std::to_string(partnerPort_) + "]."));

    SetUp(primary_, true);
    ASSERT_TRUE(cfgsrvtest::WriteActiveFile(primary_.folder + "active.xml"));
    // The users in this process's user configuration, so that a tool can answer challenges.
    perm::DestroyUserConfig();
    for (const char* name : {"trader", "editor"}) {
        perm::SetUserPassword(name, "c2FsdHNhbHQ=", std::string("pw-") + name);
        auto user = perm::edit::CUserConfig::Instance()->GetUser(name);
        for (perm::EUserAbility ability :
             {perm::eAbilityUpdateConfiguration, perm::eAbilitySubmitConfiguration,
              perm::eAbilityViewConfiguration, perm::eAbilityConfigureOffline})
            user->AddRole(perm::GetRoleForAbility(ability), nullptr);
    }
    ASSERT_TRUE(perm::edit::CUserConfig::Instance()->WriteFile());
    ASSERT_EQ(perm::edit::CUserConfig::Instance()->GetUserFilePath(), primary_.folder + "user.xml");
    ASSERT_NO_FATAL_FAILURE(Start(primary_));
    ASSERT_NO_FATAL_FAILURE(Decide(primary_, true));

    // The backup saves what it received, with the user file, and acknowledges.
    ASSERT_TRUE(WaitForLog(primary_,
                           "Received acknowledgment of active configuration from backup partner."));
    const std::string backupLog = secondary_.Log();
    EXPECT_NE(backupLog.find("Connected to fault tolerant partner."), std::string::npos);
    EXPECT_NE(backupLog.find("Configuration file does not exist at the backup server."),
              std::string::npos);
    EXPECT_NE(backupLog.find("Completed FTOL active configuration replace. Message id["),
              std::string::npos);
    EXPECT_NE(primary_.Log().find("Connected to fault tolerant partner."), std::string::npos);
    EXPECT_NE(ReadFile(secondary_.folder + "active.xml").find("OutA"), std::string::npos);
    EXPECT_NE(ReadFile(secondary_.folder + "user.xml").find("trader"), std::string::npos);
    EXPECT_FALSE(fs::is_empty(secondary_.folder + "archive"));

    // A password change on the active server reaches the backup's user file.
    nvlstatus::ControlParams params;
    params.push_back(nvlstatus::CControlParam(std::string("trader")));
    params.push_back(nvlstatus::CControlParam(std::string("cGVwcGVyMTI=")));
    params.push_back(nvlstatus::CControlParam(std::string(c_newHash)));
    params.push_back(nvlstatus::CControlParam(std::string("")));
    params.push_back(nvlstatus::CControlParam(false));
    primary_.status->SendCommand(c_sysMgr, 53, 0, params);
    EXPECT_TRUE(WaitForFile(secondary_.folder + "user.xml", c_newHash));
    EXPECT_EQ(secondary_.Log().find(c_newHash), std::string::npos);
    EXPECT_EQ(primary_.Log().find(c_newHash), std::string::npos);

    // A tool's change applied at once reaches the backup's active configuration; one held for
    // a manual apply reaches the backup as its scheduled configuration.
    {
        EditorPeer tool(primary_.gui);
        ASSERT_TRUE(tool.Logon("editor"));
        ASSERT_EQ(Submit(tool, TakeForEdit(tool), "applied now"), EditorAnswer::UpdateSuccess);
        ASSERT_EQ(Apply(tool, 0), EditorAnswer::ApplySuccess);
        EXPECT_TRUE(WaitForFile(secondary_.folder + "active.xml", "applied now"));
        ASSERT_EQ(Submit(tool, TakeForEdit(tool), "held for later"), EditorAnswer::UpdateSuccess);
        ASSERT_EQ(Apply(tool, c_manual), EditorAnswer::ApplySuccess);
        EXPECT_TRUE(
            WaitForLog(secondary_, "New scheduled configuration received from ftol partner."));
        EXPECT_EQ(ReadFile(secondary_.folder + "active.xml").find("held for later"),
                  std::string::npos);
    }

    // Only the configured partner's address is served.
    EXPECT_TRUE(ClosedByServer("127.0.0.2", partnerPort_));
    EXPECT_TRUE(
        WaitForLog(secondary_, "Refused a Configuration Server pair connection from [127.0.0.2]"));
    EXPECT_EQ(secondary_.process->Wait(std::chrono::milliseconds(0)), std::nullopt);

    Stop(primary_);
    Stop(secondary_);
}

TEST_F(PartnerProcessTest, AnInvalidConfigurationFromThePartnerIsRefusedAndTheBackupRunsOn) {
    SetUp(secondary_, false);
    ASSERT_NO_FATAL_FAILURE(Start(secondary_));
    ASSERT_NO_FATAL_FAILURE(Decide(secondary_, false));

    FtolPeer partner("tcp:127.0.0.1:" + std::to_string(partnerPort_));
    // The backup asks a new partner for its configuration at once.
    ASSERT_TRUE(partner.WaitFor([](const FtolReceived& r) { return r.requestActiveConfig > 0; }));

    // Without a configuration of its own, the backup stays without one.
    int32_t id = partner.SendActiveConfiguration(*ConfigXact(true), "broken");
    ASSERT_TRUE(partner.WaitFor([](const FtolReceived& r) { return r.naks.size() == 1; }));
    EXPECT_EQ(partner.Received().naks[0].first, id);
    EXPECT_TRUE(WaitForLog(secondary_, "Configuration failed validation."));
    EXPECT_TRUE(WaitForLog(secondary_, "Refused the active configuration from FTOL partner"));

    id = partner.SendActiveConfiguration(*ConfigXact(false), "good");
    ASSERT_TRUE(partner.WaitFor([](const FtolReceived& r) { return r.acks.size() == 1; }));
    EXPECT_EQ(partner.Received().acks[0], id);
    EXPECT_NE(ReadFile(secondary_.folder + "active.xml").find("OutC"), std::string::npos);

    // With one, it keeps its own.
    partner.SendActiveConfiguration(*ConfigXact(true), "broken again");
    ASSERT_TRUE(partner.WaitFor([](const FtolReceived& r) { return r.naks.size() == 2; }));
    EXPECT_EQ(partner.Received().acks.size(), 1u);
    EXPECT_EQ(secondary_.process->Wait(std::chrono::milliseconds(200)), std::nullopt);
    const std::string log = secondary_.Log();
    size_t replaced = 0;
    for (size_t at = log.find("Completed FTOL active configuration replace.");
         at != std::string::npos;
         at = log.find("Completed FTOL active configuration replace.", at + 1))
        ++replaced;
    EXPECT_EQ(replaced, 1u);

    // The identification exchange is answered.
    partner.RequestServerInfo("who");
    partner.SendServerInfo("peer identity");
    ASSERT_TRUE(partner.WaitFor(
        [](const FtolReceived& r) { return !r.serverInfos.empty() && r.ackServerInfo == 1; }));
    EXPECT_EQ(partner.Received().serverInfos[0].size(), 25u);
    EXPECT_TRUE(WaitForLog(secondary_,
                           "ProcessItem: ActionFtolServerInfo: received server info is [peer "
                           "identity]."));
    Stop(secondary_);
}

TEST_F(PartnerProcessTest, ToolFaultToleranceSettingsLandInTheSystemManagerKeyAndReachIt) {
    SetUp(primary_, true);
    ASSERT_TRUE(cfgsrvtest::WriteActiveFile(primary_.folder + "active.xml"));
    btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true, true)
        .WriteDWORD(0, "FaultTolerant");
    perm::DestroyUserConfig();
    perm::SetUserPassword("operator", "c2FsdHNhbHQ=", "pw-operator");
    perm::edit::CUserConfig::Instance()
        ->GetUser("operator")
        ->AddRole(perm::GetRoleForAbility(perm::eAbilityStartStopProcesses), nullptr);
    ASSERT_TRUE(perm::edit::CUserConfig::Instance()->WriteFile());
    ASSERT_NO_FATAL_FAILURE(Start(primary_));

    EditorPeer tool(primary_.gui);
    ASSERT_TRUE(tool.Logon("operator"));
    const int32_t id = tool.Send([](nvlcfg::CConfigEditorCodec& codec) {
        return codec.SendFtolSettings(true, false, "SRV-B", "10.9.8.7", 40);
    });
    const EditorAnswer* answer = tool.WaitFor(id);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->kind, EditorAnswer::Other);
    ASSERT_TRUE(primary_.status->WaitFor([&] { return !primary_.status->Commands().empty(); }));
    EXPECT_EQ(primary_.status->Commands()[0].recipient, c_sysMgr);
    EXPECT_EQ(primary_.status->Commands()[0].option, 4);

    const btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey());
    uint32_t enabled = 0, primary = 1, timeout = 0;
    std::string partner;
    EXPECT_TRUE(shell.ReadDWORD(enabled, "FaultTolerant"));
    EXPECT_TRUE(shell.ReadDWORD(primary, "FaultTolerantPrimary"));
    EXPECT_TRUE(shell.ReadString(partner, "FaultTolerantPartner"));
    EXPECT_TRUE(shell.ReadDWORD(timeout, "FaultTolerantTimeoutSeconds"));
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(primary, 0u);
    EXPECT_EQ(partner, "10.9.8.7");
    EXPECT_EQ(timeout, 40u);
    // The running server keeps its role: the System Manager reads the settings.
    EXPECT_EQ(primary_.Log().find("Listening for Fault Tolerant Partner"), std::string::npos);
    Stop(primary_);
}

}  // namespace
