// The real PlexaroConfigServer audits the features its configuration uses once the Kernel has
// taken its first image: the active configuration's own audit client sends the record to the
// server's audit server, which writes it to "Audit.txt".

#include <Brantel/BTLRegistryKey.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ConsumerPeer.h"
#include "TestConfig.h"

namespace {

namespace fs = std::filesystem;
using plexaro::testing::ReadFile;

class FeatureAuditProcessTest : public ::testing::Test {
protected:
    FeatureAuditProcessTest() {
        nvlconst::DestroyInstance();
        folder_ = install_.Path("config").string() + "/";
        fs::create_directories(folder_);
        address_ = "tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort());
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString(folder_, "Folder");
        key.WriteString(address_, "ServerListenOn");
        key.WriteString("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort()),
                        "GuiListenOn");
    }
    ~FeatureAuditProcessTest() override {
        CHcdManager::DestroyInstance();
        nvlconst::DestroyInstance();
    }

    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    plexaro::testing::TempInstallation install_;
    std::string folder_;
    std::string address_;
};

TEST_F(FeatureAuditProcessTest, TheKernelsFirstImageIsFollowedByTheFeatureSummary) {
    ASSERT_TRUE(cfgsrvtest::WriteActiveFile(folder_ + "active.xml"));
    const std::string log = nvlconst::GetFileLocationLogs() + "PlexaroConfigServer_Current.log";
    const std::string audit = nvlconst::GetFileLocationAudits() + "Audit.txt";
    plexaro::testing::ChildProcess server(
        PLEXARO_CONFIGSERVER_PROGRAM,
        std::vector<std::string>{PLEXARO_CONFIGSERVER_PROGRAM, "cmd"});
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(log).find("Listening for Kernel/Handler connections") != std::string::npos;
    })) << ReadFile(log);

    {
        cfgsrvtest::ConsumerPeer kernel(address_);
        kernel.Subscribe(nvlcfg::SubscrKernel, "Kernel");
        ASSERT_TRUE(kernel.WaitForPublishes(1));
        ASSERT_TRUE(WaitFor([&] {
            return ReadFile(audit).find("End of Audit Event") != std::string::npos;
        })) << ReadFile(log);
    }
    const std::string text = ReadFile(audit);
    EXPECT_NE(text.find("Audit Event : ( User :  , Action: Audit Handlers and Kernel features )"),
              std::string::npos)
        << text;
    for (const char* line :
         {"\t\tKernel features:\n", "\t\tHandlers:\n", "\t\tInB ( TESTI ) is running\n",
          "\t\tOutA ( TESTO ) is running\n", "\t\tOutC ( TESTO ) is running\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    EXPECT_EQ(fs::file_size(nvlconst::GetFileLocationAudits() + "Audit.aff") > 44, true);

    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), std::optional<int>(0)) << ReadFile(log);
}

}  // namespace
