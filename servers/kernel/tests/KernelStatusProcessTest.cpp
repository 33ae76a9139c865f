// The Kernel's status and control through real processes: the Kernel with three stand-in
// handlers, the real Status Server, and a fake Configuration Server behind it that subscribes
// to the Kernel's status and sends handler commands, as the Status Tool's commands travel.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <ProcStatusKit/InfraStatusDataEP.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeConfigProvider.h"
#include "FakeServerPeer.h"
#include "TestHandlerScript.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kerneltest::FakeConfigProvider;
using kerneltest::HandlerStarts;
using plexaro::testing::ReadFile;

constexpr std::int32_t c_kernel = nvlprocstatuskit::CInfraStatusDataEP::c_sourceKernel;

class KernelStatusProcessTest : public ::testing::Test {
protected:
    KernelStatusProcessTest() {
        nvlconst::DestroyInstance();
        log_ = nvlconst::GetFileLocationLogs() + "PlexaroKernel_Current.log";
        port_ = kerneltest::FreeTcpPort();
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString("tcp:localhost:" + std::to_string(port_),
                        nvlconst::GetConfigServerRegValueServerAddress());
        const fs::path bin = install_.Path("bin");
        kerneltest::WriteHandlerScript(install_.Root(), bin);
        kernel_ = (bin / "PlexaroKernel").string();
        fs::copy_file(PLEXARO_KERNEL_PROGRAM, kernel_);
    }
    ~KernelStatusProcessTest() override { nvlconst::DestroyInstance(); }

    size_t Logged(const std::string& text) const {
        const std::string log = ReadFile(log_);
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    size_t Starts(const std::string& handler) const {
        return HandlerStarts(install_.Root(), handler).size();
    }

    plexaro::testing::TempInstallation install_;
    kerneltest::PrivateStatusAddresses statusAddresses_;
    std::string log_;
    std::string kernel_;
    uint16_t port_ = 0;
};

TEST_F(KernelStatusProcessTest, HandlerGroupsAndCommandsTravelThroughTheStatusServer) {
    FakeConfigProvider provider(port_);
    provider.SetImage({{"H0", 0, "NULLI", 10}, {"H1", 1, "NULLI", 11}, {"H2", 2, "NULLI", 12}});
    kittest::FakeServerPeer configServer(nvlconst::GetStatusServerConfigStsConnection());
    plexaro::testing::ChildProcess statusServer(PLEXARO_STATUSSERVER_PROGRAM,
                                                {PLEXARO_STATUSSERVER_PROGRAM});
    plexaro::testing::ChildProcess kernel(kernel_, {kernel_});
    ASSERT_TRUE(configServer.Accept());
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.HasProviderReady(c_kernel); }));

    // Each handler's group, with its name, type and running flag.
    configServer.Codec().OpenStatusDataSubscription(c_kernel, HierarchyItemID{1, 2}, false);
    ASSERT_TRUE(configServer.PumpUntil([&] {
        return configServer.Value("1.2.0.61") == "true" &&
               configServer.Value("1.2.1.61") == "true" && configServer.Value("1.2.2.61") == "true";
    })) << ReadFile(log_);
    for (int id = 0; id < 3; ++id) {
        const std::string group = "1.2." + std::to_string(id);
        EXPECT_EQ(configServer.Value(group + ".133"), "'H" + std::to_string(id) + "'");
        EXPECT_EQ(configServer.Value(group + ".127"), std::to_string(10 + id));
        EXPECT_EQ(configServer.Value(group + ".60"), "0");
    }

    // Stop, start and restart commands reach the supervision and are carried out.
    const auto command = [&](std::uint16_t operation, std::uint64_t handler) {
        configServer.Codec().SendCommand(
            c_kernel, 1, operation, {},
            nvlstatus::CCommandTarget(std::vector<std::uint64_t>{1, 2, handler}));
    };
    command(1, 1);
    ASSERT_TRUE(configServer.PumpUntil(
        [&] { return Logged("Received request to stop handler H1.") == 1; }));
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.Value("1.2.1.61") == "false"; }));
    EXPECT_EQ(Logged("Stopping handler, handler ID [1]"), 1u);

    command(0, 1);
    ASSERT_TRUE(configServer.PumpUntil([&] { return Starts("H1") == 2; }));
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.Value("1.2.1.61") == "true"; }));
    EXPECT_EQ(Logged("Received request to start handler H1."), 1u);

    command(2, 0);
    ASSERT_TRUE(configServer.PumpUntil([&] { return Starts("H0") == 2; }));
    EXPECT_EQ(Logged("Received request to restart handler H0."), 1u);
    EXPECT_EQ(Starts("H2"), 1u);

    kernel.Signal(SIGTERM);
    EXPECT_EQ(kernel.Wait(60s), std::optional<int>(0));
    statusServer.Signal(SIGTERM);
    EXPECT_EQ(statusServer.Wait(20s), std::optional<int>(0));
}

}  // namespace
