// Handler supervision with the real Kernel in a private installation: the test child program
// stands in for bin/NULLIHand (a small script records each start and picks the child's mode
// per handler), and a fake Configuration Server publishes the handlers.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <PlexaroTesting/TestDeadline.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "FakeConfigProvider.h"

namespace {

namespace fs = std::filesystem;
using kerneltest::FakeConfigProvider;
using kerneltest::HandlerEntry;
using plexaro::testing::ReadFile;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class HandlerSupervisionTest : public ::testing::Test {
protected:
    HandlerSupervisionTest() {
        nvlconst::DestroyInstance();
        log_ = nvlconst::GetFileLocationLogs() + "PlexaroKernel_Current.log";
        port_ = kerneltest::FreeTcpPort();
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString("tcp:localhost:" + std::to_string(port_),
                        nvlconst::GetConfigServerRegValueServerAddress());
        // The Kernel starts handler programs from its own folder.
        bin_ = install_.Path("bin");
        fs::create_directories(bin_);
        kernel_ = (bin_ / "PlexaroKernel").string();
        fs::copy_file(PLEXARO_KERNEL_PROGRAM, kernel_);
        std::ofstream script(bin_ / "NULLIHand");
        script << "#!/bin/sh\n"
               << "dir=\"" << install_.Root().string() << "\"\n"
               << "echo \"$$ $*\" >> \"$dir/starts.$2\"\n"
               << "mode=$(cat \"$dir/mode.$2\" 2>/dev/null || echo stop:0)\n"
               << "exec \"" << PLEXARO_TEST_CHILD << "\" \"$dir/report.$2\" \"$mode\"\n";
        script.close();
        fs::permissions(bin_ / "NULLIHand", fs::perms::owner_all);
    }
    ~HandlerSupervisionTest() override { nvlconst::DestroyInstance(); }

    void SetMode(const std::string& handler, const std::string& mode) {
        std::ofstream(install_.Path("mode." + handler)) << mode;
    }
    // Lines "<pid> <args>" of each start of `handler`.
    std::vector<std::string> Starts(const std::string& handler) {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(install_.Path("starts." + handler)));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    template <class Condition>
    bool WaitUntil(Condition condition) {
        for (int i = 0; i < 3000 * plexaro::testing::TestTimeScale(); ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool WaitForLog(const std::string& text, size_t times = 1) {
        return WaitUntil([&] { return Count(ReadFile(log_), text) >= times; });
    }
    void Quit(plexaro::testing::ChildProcess& kernel) {
        kernel.Signal(SIGTERM);
        EXPECT_EQ(kernel.Wait(plexaro::testing::Scaled(std::chrono::seconds(60))),
                  std::optional<int>(0));
    }

    plexaro::testing::TempInstallation install_;
    kerneltest::PrivateStatusAddresses statusAddresses_;
    fs::path bin_;
    std::string kernel_;
    std::string log_;
    uint16_t port_ = 0;
};

TEST_F(HandlerSupervisionTest, StartsEachHandlerAndAppliesTheExitRules) {
    SetMode("H1", "exit:173");
    SetMode("H2", "exit:237");
    FakeConfigProvider provider(port_);
    provider.SetImage({{"H0", 0, "NULLI"}, {"H1", 1, "NULLI"}, {"H2", 2, "NULLI"}});
    plexaro::testing::ChildProcess kernel(kernel_, {kernel_});

    ASSERT_TRUE(WaitUntil([&] { return !Starts("H0").empty(); }));
    const std::string first = Starts("H0")[0];
    EXPECT_EQ(first.substr(first.find(' ') + 1), "0 H0");

    // A fatal exit is restarted 25 times a day; the 26th stays down.
    ASSERT_TRUE(
        WaitForLog("Handler H1 experienced a fatal error. Please see log file for "
                   "details. The handler has exceeded the maximum number of daily "
                   "restarts (25). Please manually restart from the Status Tool."));
    EXPECT_EQ(Starts("H1").size(), 26u);
    EXPECT_EQ(Starts("H1")[0].substr(Starts("H1")[0].find(' ') + 1), "1 H1");
    EXPECT_EQ(Count(ReadFile(log_),
                    "Handler H1 experienced a fatal error. Please see log file "
                    "for details. It will be restarted shortly."),
              25u);

    // An abort is not restarted.
    ASSERT_TRUE(
        WaitForLog("Handler H2 aborted. Please see log file for details. H2 will not be "
                   "restarted."));
    EXPECT_EQ(Starts("H2").size(), 1u);

    // A killed handler is restarted as a new process.
    ASSERT_TRUE(WaitForLog("Successfully started handler H0"));
    const pid_t pid = std::stoi(first);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(WaitForLog("Handler H0 unexpectedly stopped with exit code "));
    EXPECT_TRUE(WaitForLog("It will be restarted shortly."));
    ASSERT_TRUE(WaitUntil([&] { return Starts("H0").size() == 2; }));
    EXPECT_NE(std::stoi(Starts("H0")[1]), pid);
    EXPECT_EQ(Starts("H2").size(), 1u);
    Quit(kernel);
}

TEST_F(HandlerSupervisionTest, AManuallyStoppedHandlerStaysStopped) {
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("H1"), true,
                                true);
        key.WriteBool(1, "ManualStop");
        // The notice is written at message level.
        btl::BTLRegistryKey kernelKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey(),
                                      true, true);
        kernelKey.WriteDWORD(1, "LogDebug");
    }
    FakeConfigProvider provider(port_);
    provider.SetImage({{"H0", 0, "NULLI"}, {"H1", 1, "NULLI"}});
    plexaro::testing::ChildProcess kernel(kernel_, {kernel_});
    ASSERT_TRUE(
        WaitForLog("Handler has H1 not been started as it was previously manually "
                   "stopped by administrator using the Status Tool."));
    ASSERT_TRUE(WaitForLog("Successfully started handler H0"));
    EXPECT_TRUE(Starts("H1").empty());
    Quit(kernel);
}

TEST_F(HandlerSupervisionTest, AGapInHandlerIdsIsRefusedUntilAGoodConfiguration) {
    FakeConfigProvider provider(port_);
    provider.SetImage({{"H0", 0, "NULLI"}, {"H1", 1, "NULLI"}, {"H3", 3, "NULLI"}});
    plexaro::testing::ChildProcess kernel(kernel_, {kernel_});
    ASSERT_TRUE(WaitForLog("LOGIC ERROR : Non sequential handler IDs detected [null id = 2]."));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Starts("H0").empty());
    EXPECT_FALSE(kernel.Wait(std::chrono::milliseconds(0)).has_value());

    // The corrected configuration is taken.
    provider.PublishUpdate([](nvlcfg::CConfigXact& x) {
        x.BeginEdit(nvlcfg::Handler, "H3");
        x.EditProperty(5u, 2);
        x.EndEdit(nvlcfg::Handler);
    });
    ASSERT_TRUE(WaitUntil([&] { return !Starts("H3").empty(); }));
    EXPECT_EQ(Starts("H3")[0].substr(Starts("H3")[0].find(' ') + 1), "2 H3");
    EXPECT_EQ(Starts("H0").size(), 1u);
    Quit(kernel);
}

}  // namespace
