// The active configuration with its provider server, in this process, serving the real
// PlexaroKernel and test handler consumers over real sockets: the images, an applied change
// (persisted, archived with its comment, sent to the handlers output first and to the Kernel),
// and a change based on an old version left alone.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigXact.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/ScheduledrestartProps.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ActiveConfiguration.h"
#include "ConsumerPeer.h"
#include "ProviderConnections.h"
#include "TestConfig.h"
#include "WorkItems.h"

namespace {

namespace fs = std::filesystem;
using cfgsrvtest::ConsumerPeer;
using plexaro::testing::ReadFile;

std::string ScheduledRestartText() {
    CScheduledrestartProps bag;
    CScheduledrestartProps::Config config;
    config.enabled = true;
    config.start.days = {1};
    config.start.hour = 3;
    config.stop.days = {1};
    config.stop.hour = 4;
    bag.SetConfig(config);
    return bag.toXML();
}

class ActiveConfigurationTest : public ::testing::Test {
protected:
    ActiveConfigurationTest() {
        nvlconst::DestroyInstance();
        logs_ = nvlconst::GetFileLocationLogs();
        btl::InitializeLoggingDir("CfgSrvTest", false, logs_.c_str(), true, false);
        btl::SetLoggingLevel(5);
        folder_ = install_.Path("config").string() + "/";
        fs::create_directories(folder_ + "archive");
        address_ = "tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort());
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString(address_, "ServerListenOn");
    }
    ~ActiveConfigurationTest() override {
        providers_.reset();
        active_.reset();
        btl::ShutdownLogging();
        CHcdManager::DestroyInstance();
        nvlconst::DestroyInstance();
    }

    void Start() {
        ASSERT_TRUE(cfgsrvtest::WriteActiveFile(folder_ + "active.xml"));
        active_ = CActiveConfiguration::Create(folder_, folder_ + "active.xml", false);
        providers_ = std::make_unique<CConfigProviderConnections>(*active_);
        providers_->StartListening(address_, 0);
    }

    std::string Log() const { return ReadFile(logs_ + "CfgSrvTest_Current.log"); }
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Item 18 with a change transaction built by `build`, based on `version`.
    void PostChange(const std::string& version, const std::string& comment,
                    const std::function<void(nvlcfg::CConfigXact&)>& build) {
        auto item = std::make_unique<CWorkItemApplyConfig>();
        item->first = std::make_unique<nvlcfg::CConfigXact>();
        build(*item->first);
        item->text = version;
        item->user = "alice";
        item->comment = comment;
        active_->PostWorkItem(std::move(item));
    }

    std::vector<std::string> ArchiveCopies() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_ + "archive"))
            if (entry.path().extension() == ".xml") names.push_back(entry.path().stem().string());
        return names;
    }

    plexaro::testing::TempInstallation install_;
    std::string logs_;
    std::string folder_;
    std::string address_;
    std::unique_ptr<CActiveConfiguration> active_;
    std::unique_ptr<CConfigProviderConnections> providers_;
};

TEST_F(ActiveConfigurationTest, AChangeReachesTheHandlersOutputFirstAndTheKernel) {
    Start();
    plexaro::testing::ChildProcess kernel(PLEXARO_KERNEL_PROGRAM, {PLEXARO_KERNEL_PROGRAM});
    const std::string kernelLog = logs_ + "PlexaroKernel_Current.log";
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(kernelLog).find(
                   "Received initial configuration from Configuration Server") != std::string::npos;
    }));

    ConsumerPeer in(address_), outA(address_), outC(address_);
    in.Subscribe(nvlcfg::SubscrHandler, "InB");
    outA.Subscribe(nvlcfg::SubscrHandler, "OutA");
    outC.Subscribe(nvlcfg::SubscrHandler, "OutC");
    ASSERT_TRUE(in.WaitForPublishes(1) && outA.WaitForPublishes(1) && outC.WaitForPublishes(1));

    const std::string before = active_->GetVersion();
    const std::string schedule = ScheduledRestartText();
    PostChange(before, "first line\nsecond line", [&](nvlcfg::CConfigXact& x) {
        for (const char* name : {"InB", "OutA", "OutC"}) {
            x.BeginEdit(nvlcfg::Handler, name);
            x.EditProperty(nvlcfg::CHandler::Comment, std::string("changed ") + name);
            if (std::string(name) == "InB")
                x.EditProperty(nvlcfg::CHandler::ScheduledRestart, schedule);
            x.EndEdit(nvlcfg::Handler);
        }
    });
    ASSERT_TRUE(in.WaitForPublishes(2) && outA.WaitForPublishes(2) && outC.WaitForPublishes(2))
        << Log();
    for (ConsumerPeer* peer : {&in, &outA, &outC})
        EXPECT_EQ(peer->At(1).type, nvlcfg::PublishUpdate);
    const std::string log = Log();
    const size_t a = log.find("Sending update to handler [OutA]");
    const size_t c = log.find("Sending update to handler [OutC]");
    const size_t b = log.find("Sending update to handler [InB]");
    ASSERT_NE(b, std::string::npos) << log;
    EXPECT_LT(a, b);
    EXPECT_LT(c, b);
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(kernelLog).find(
                   "Received updated configuration from Configuration Server") != std::string::npos;
    }));

    // Persisted, archived with its comment (line feeds stored as 0xAC), and a new version.
    EXPECT_TRUE(WaitFor([&] {
        return ReadFile(folder_ + "active.xml").find("changed OutA") != std::string::npos;
    }));
    ASSERT_TRUE(WaitFor([&] { return ArchiveCopies().size() == 1; }));
    const std::vector<std::string> copies = ArchiveCopies();
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(folder_ + "archive/comments.txt").empty(); }));
    EXPECT_EQ(ReadFile(folder_ + "archive/comments.txt"),
              copies[0] + "|first line\xACsecond line\r\n");
    EXPECT_NE(active_->GetVersion(), before);

    kernel.Signal(SIGTERM);
    EXPECT_EQ(kernel.Wait(std::chrono::seconds(60)), std::optional<int>(0));
}

TEST_F(ActiveConfigurationTest, AChangeOnAnOldVersionOrAnUnknownItemChangesNothing) {
    Start();
    ConsumerPeer out(address_);
    out.Subscribe(nvlcfg::SubscrHandler, "OutA");
    ASSERT_TRUE(out.WaitForPublishes(1));
    active_->PostWorkItem(std::make_unique<CWorkItemSendScheduledToActive>());
    PostChange("1234", "stale", [](nvlcfg::CConfigXact& x) {
        x.BeginEdit(nvlcfg::Handler, "OutA");
        x.EditProperty(nvlcfg::CHandler::Comment, "stale change");
        x.EndEdit(nvlcfg::Handler);
    });
    ASSERT_TRUE(WaitFor([&] {
        return Log().find("Editable config sent incorrect active config version id.") !=
               std::string::npos;
    }));
    EXPECT_NE(Log().find("Unexpected work item [34] in CActiveConfiguration::ProcessItem()."),
              std::string::npos);
    EXPECT_EQ(out.PublishCount(), 1u);
    EXPECT_TRUE(ArchiveCopies().empty());
    EXPECT_EQ(ReadFile(folder_ + "active.xml").find("stale change"), std::string::npos);
}

TEST_F(ActiveConfigurationTest, TwoActivationsInOneSecondKeepBothArchiveCopies) {
    Start();
    for (const char* comment : {"one", "two"}) {
        PostChange(active_->GetVersion(), comment, [&](nvlcfg::CConfigXact& x) {
            x.BeginEdit(nvlcfg::Handler, "OutC");
            x.EditProperty(nvlcfg::CHandler::Comment, comment);
            x.EndEdit(nvlcfg::Handler);
        });
        // The next change is based on the version this one made.
        ASSERT_TRUE(
            WaitFor([&] { return ArchiveCopies().size() == (comment[0] == 'o' ? 1u : 2u); }));
    }
    // The comment follows its copy.
    const std::string commentsFile = folder_ + "archive/comments.txt";
    ASSERT_TRUE(
        WaitFor([&] { return ReadFile(commentsFile).find("|two\r\n") != std::string::npos; }));
    EXPECT_NE(ReadFile(commentsFile).find("|one\r\n"), std::string::npos);
}

}  // namespace
