// The secondary's partner link in this process, with a stand-in partner on a real loopback
// socket: the accepted link becomes the partner codec, the active server answers requests for
// its configuration, announces its scheduled configuration, refuses configurations sent to it,
// and the codec goes when the link closes.

#include <Brantel/BTLLogging.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>
#include <UserAdmin/Permissions.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "ActiveConfiguration.h"
#include "ConfigService.h"
#include "ConsumerPeer.h"
#include "FtolConnections.h"
#include "FtolPeer.h"
#include "TestConfig.h"
#include "WorkItems.h"

namespace {

namespace fs = std::filesystem;
using cfgsrvtest::FtolPeer;
using cfgsrvtest::FtolReceived;
using plexaro::testing::ReadFile;

class PartnerLinkTest : public ::testing::Test {
protected:
    PartnerLinkTest() {
        nvlconst::DestroyInstance();
        logs_ = nvlconst::GetFileLocationLogs();
        btl::InitializeLoggingDir("CfgSrvPartner", false, logs_.c_str(), true, false);
        btl::SetLoggingLevel(6);
        folder_ = install_.Path("config").string() + "/";
        fs::create_directories(folder_ + "archive");
        EXPECT_TRUE(cfgsrvtest::WriteActiveFile(folder_ + "active.xml"));
        CServerState::Instance().SetActive(true);
        active_ = CActiveConfiguration::Create(folder_, folder_ + "active.xml", false);
        CServerState::Instance().SetActiveConfiguration(active_.get());
        address_ = "tcp:127.0.0.1:" + std::to_string(cfgsrvtest::FreeTcpPort());
        connections_ = std::make_unique<CConfigFtolConnections>("127.0.0.1");
        connections_->StartListening(address_, 0);
    }
    void TearDown() override {
        if (HasFailure()) std::cout << Log();
    }
    ~PartnerLinkTest() override {
        connections_.reset();
        CServerState::Instance().SetActiveConfiguration(nullptr);
        active_.reset();
        CServerState::Instance().SetActive(true);
        nvl::permissions::DestroyUserConfig();
        btl::ShutdownLogging();
        CHcdManager::DestroyInstance();
        nvlconst::DestroyInstance();
    }

    std::string Log() const { return ReadFile(logs_ + "CfgSrvPartner_Current.log"); }
    bool WaitForLog(const std::string& text) {
        for (int i = 0; i < 2000; ++i) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static bool WaitForCodec(bool present) {
        for (int i = 0; i < 2000; ++i) {
            if ((CServerState::Instance().GetPartnerCodec() != nullptr) == present) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    plexaro::testing::TempInstallation install_;
    std::string logs_;
    std::string folder_;
    std::string address_;
    std::unique_ptr<CActiveConfiguration> active_;
    std::unique_ptr<CConfigFtolConnections> connections_;
};

TEST_F(PartnerLinkTest, TheActiveServerFeedsItsPartnerAndRefusesItsConfigurations) {
    auto partner = std::make_unique<FtolPeer>(address_);
    ASSERT_TRUE(WaitForCodec(true));
    EXPECT_TRUE(WaitForLog("Connected to fault tolerant partner."));

    // The partner asks for the configuration: the whole of it, with the user file's slot.
    partner->RequestActiveConfig();
    ASSERT_TRUE(partner->WaitFor([](const FtolReceived& r) { return r.active.size() == 1; }));
    const FtolReceived::Active sent = partner->Received().active[0];
    EXPECT_EQ(sent.comment, "Replacement from active server.");
    EXPECT_NE(sent.xactText.find("OutA"), std::string::npos);
    EXPECT_NE(sent.xactText.find("InB"), std::string::npos);
    EXPECT_EQ(partner->Received().requestActiveConfig, 0);

    // The scheduled configuration, and later that there is none.
    auto scheduled = std::make_unique<CWorkItemScheduledConfig>();
    scheduled->xact = std::make_unique<nvlcfg::CConfigXact>();
    scheduled->xact->BeginEdit(nvlcfg::Handler, "OutA");
    scheduled->xact->EndEdit(nvlcfg::Handler);
    scheduled->applyTime = 1900000000;
    scheduled->user = "editor";
    active_->PostWorkItem(std::move(scheduled));
    active_->PostWorkItem(std::make_unique<CWorkItemScheduledConfig>());
    ASSERT_TRUE(partner->WaitFor([](const FtolReceived& r) { return r.scheduled.size() == 2; }));
    const auto received = partner->Received().scheduled;
    EXPECT_EQ(received[0].applyTime, 1900000000);
    EXPECT_EQ(received[0].user, "editor");
    EXPECT_FALSE(received[0].noScheduled);
    EXPECT_EQ(received[0].operations, 2u);
    EXPECT_TRUE(received[1].noScheduled);
    EXPECT_EQ(received[1].operations, 0u);

    // An active server takes no configuration from its partner.
    nvlcfg::CConfigXact other;
    other.BeginAdd(nvlcfg::Handler, "Intruder");
    other.EndEdit(nvlcfg::Handler);
    const int32_t id = partner->SendActiveConfiguration(other, "from partner");
    EXPECT_TRUE(
        WaitForLog("Received an active configuration from FTOL partner server while this "
                   "is the active partner. Message id[" +
                   std::to_string(static_cast<uint32_t>(id)) + "]."));
    EXPECT_EQ(ReadFile(folder_ + "active.xml").find("Intruder"), std::string::npos);
    EXPECT_TRUE(partner->Received().acks.empty());
    EXPECT_TRUE(partner->Received().naks.empty());

    // The link's end takes the codec with it.
    partner.reset();
    ASSERT_TRUE(WaitForCodec(false));
    active_->PostWorkItem(std::make_unique<CWorkItemScheduledConfig>());
    EXPECT_TRUE(
        WaitForLog("No connection to partner, unable to send scheduled configuration details."));
}

TEST_F(PartnerLinkTest, ABackupAsksANewPartnerForItsConfigurationAtOnce) {
    CServerState::Instance().SetActive(false);
    FtolPeer partner(address_);
    ASSERT_TRUE(partner.WaitFor([](const FtolReceived& r) { return r.requestActiveConfig == 1; }));
    // A backup sends nothing of its own when asked.
    partner.RequestActiveConfig();
    active_->PostWorkItem(std::make_unique<CWorkItemFtolStateChangeFromShell>());
    EXPECT_TRUE(WaitForLog("Requested active configuration from FTOL partner."));
    ASSERT_TRUE(partner.WaitFor([](const FtolReceived& r) { return r.requestActiveConfig == 2; }));
    EXPECT_TRUE(partner.Received().active.empty());
}

}  // namespace
