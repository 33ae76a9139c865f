// The Kernel's link to the Configuration Server, with the real Kernel and a fake provider on a
// port of its own: retries while nobody listens, the initial image, a lost link and a new
// image, and the abort on a protocol version mismatch.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "FakeConfigProvider.h"

namespace {

using kerneltest::FakeConfigProvider;
using plexaro::testing::ReadFile;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ConfigLinkProcessTest : public ::testing::Test {
protected:
    ConfigLinkProcessTest() {
        nvlconst::DestroyInstance();
        log_ = nvlconst::GetFileLocationLogs() + "PlexaroKernel_Current.log";
        port_ = kerneltest::FreeTcpPort();
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString("tcp:localhost:" + std::to_string(port_),
                        nvlconst::GetConfigServerRegValueServerAddress());
    }
    ~ConfigLinkProcessTest() override { nvlconst::DestroyInstance(); }

    // Waits (bounded) until the log holds `text` at least `times` times.
    bool WaitForLog(const std::string& text, size_t times = 1) {
        for (int i = 0; i < 3000; ++i) {
            if (Count(ReadFile(log_), text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    plexaro::testing::TempInstallation install_;
    kerneltest::PrivateStatusAddresses statusAddresses_;
    std::string log_;
    uint16_t port_ = 0;
};

TEST_F(ConfigLinkProcessTest, RetriesUntilTheServerListensAndTakesEachNewImage) {
    plexaro::testing::ChildProcess kernel(PLEXARO_KERNEL_PROGRAM, {PLEXARO_KERNEL_PROGRAM});
    const std::string failure =
        "Failed to connect to Configuration server (addr=Sockets-localhost:" +
        std::to_string(port_) + ")";
    ASSERT_TRUE(WaitForLog(failure, 2));
    {
        FakeConfigProvider provider(port_);
        provider.SetImage({{"H0", 0, "NULLI"}, {"H1", 1, "NULLI"}, {"H2", 2, "NULLI"}});
        ASSERT_TRUE(WaitForLog("Received initial configuration from Configuration Server"));
        EXPECT_TRUE(WaitForLog(
            "Successfully connected to Configuration Server. Requesting configuration ..."));
        provider.PublishUpdate([](nvlcfg::CConfigXact& x) {
            x.BeginEdit(nvlcfg::Handler, "H1");
            x.EditProperty(nvlcfg::CHandler::Comment, "changed");
            x.EndEdit(nvlcfg::Handler);
        });
        ASSERT_TRUE(WaitForLog("Received updated configuration from Configuration Server"));
    }
    ASSERT_TRUE(WaitForLog("Lost connection to Configuration server."));
    FakeConfigProvider again(port_);
    again.SetImage({{"H0", 0, "NULLI"}});
    ASSERT_TRUE(WaitForLog("Received initial configuration from Configuration Server", 2));
    // A second image adds handlers already present without a replay error.
    EXPECT_EQ(Count(ReadFile(log_), "Exception thrown in CConfigXact::Apply()"), 0u);

    kernel.Signal(SIGTERM);
    EXPECT_EQ(kernel.Wait(std::chrono::seconds(60)), std::optional<int>(0));
}

TEST_F(ConfigLinkProcessTest, AbortsOnAProtocolVersionMismatch) {
    FakeConfigProvider provider(port_);
    provider.AnswerWithIncorrectVersion();
    plexaro::testing::ChildProcess kernel(PLEXARO_KERNEL_PROGRAM, {PLEXARO_KERNEL_PROGRAM});
    EXPECT_EQ(kernel.Wait(std::chrono::seconds(60)), std::optional<int>(237));
    EXPECT_NE(ReadFile(log_).find("The Configuration Server reported that the Kernel is using an "
                                  "incorrect protocol version."),
              std::string::npos);
}

}  // namespace
