// The PlexaroKernel program in a private installation: start-up lines and the registry
// snapshot, the quit request by SIGTERM and by Ctrl+C, and the metrics report on SIGUSR1 with
// the roll-over of a large current file.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include "FakeConfigProvider.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using plexaro::testing::ReadFile;

class KernelProcessTest : public ::testing::Test {
protected:
    KernelProcessTest() {
        nvlconst::DestroyInstance();
        logs_ = nvlconst::GetFileLocationLogs();
    }
    ~KernelProcessTest() override { nvlconst::DestroyInstance(); }

    std::string Log() const { return ReadFile(logs_ + "PlexaroKernel_Current.log"); }
    // Waits (bounded) until the file holds `text`.
    bool WaitFor(const std::string& path, const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (ReadFile(path).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool WaitForLog(const std::string& text) {
        return WaitFor(logs_ + "PlexaroKernel_Current.log", text);
    }

    plexaro::testing::TempInstallation install_;
    std::string logs_;
};

TEST_F(KernelProcessTest, StartsAndQuitsOnRequest) {
    // Private status ports: the defaults (9403, 9404) belong to the machine, not to a test.
    // That an empty registry resolves to them is checked in-process (KernelSettingsTest).
    kerneltest::PrivateStatusAddresses statusAddresses;
    struct Case {
        const char* how;
        int signal;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"Ctrl+C", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::filesystem::remove(logs_ + "PlexaroKernel_Current.log");
        plexaro::testing::ChildProcess kernel(PLEXARO_KERNEL_PROGRAM,
                                              {PLEXARO_KERNEL_PROGRAM, "-standalone"});
        ASSERT_TRUE(WaitForLog("PlexaroKernel Starting Up..."));
        kernel.Signal(c.signal);
        EXPECT_EQ(kernel.Wait(std::chrono::seconds(60)), std::optional<int>(0));
        const std::string log = Log();
        EXPECT_EQ(log.find("No configuration found"), std::string::npos);
        EXPECT_NE(log.find("System Registry:"), std::string::npos);
        EXPECT_NE(log.find("Shutdown initiated."), std::string::npos);
        EXPECT_NE(log.find("Shutdown completed. Exit Code = 0"), std::string::npos);
    }
}

TEST_F(KernelProcessTest, WritesAMetricsReportOnSigusr1AndRollsOverALargeFile) {
    kerneltest::PrivateStatusAddresses statusAddresses;
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey(), true,
                                true);
        key.WriteDWORD(1, "MetricsEnabled");
        key.WriteString("100% lite", "Strategy");
    }
    const std::string current = logs_ + "PlexaroKernel_Metrics_Current.txt";
    const std::string archive = logs_ + "PlexaroKernel_Metrics_Archive.txt";
    std::filesystem::create_directories(logs_);
    { std::ofstream big(current); }
    std::filesystem::resize_file(current, 10485761);

    plexaro::testing::ChildProcess kernel(PLEXARO_KERNEL_PROGRAM, {PLEXARO_KERNEL_PROGRAM});
    ASSERT_TRUE(WaitForLog("PlexaroKernel Starting Up..."));
    kernel.Signal(SIGUSR1);
    ASSERT_TRUE(WaitFor(current, "Category: MsgRouter"));
    EXPECT_EQ(std::filesystem::file_size(archive), 10485761u);
    const std::string report = ReadFile(current);
    EXPECT_EQ(report.rfind("\r\n" + std::string(50, '_') + "\r\n\r\nReported Generated: ", 0), 0u);
    EXPECT_NE(report.find("\r\n\r\nCategory: MsgDriver\r\nCategory: TaskThread\r\n"),
              std::string::npos);

    // A second request appends a second report to the same file.
    kernel.Signal(SIGUSR1);
    for (int i = 0; i < 3000; ++i) {
        const std::string text = ReadFile(current);
        if (text.find("Category: MsgRouter", text.find("Category: MsgRouter") + 1) !=
            std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string twice = ReadFile(current);
    EXPECT_NE(twice.find("Category: MsgRouter", twice.find("Category: MsgRouter") + 1),
              std::string::npos);

    kernel.Signal(SIGTERM);
    EXPECT_EQ(kernel.Wait(std::chrono::seconds(60)), std::optional<int>(0));
    const std::string log = Log();
    // The registry value with a percent sign is logged as it stands.
    EXPECT_NE(log.find("Strategy = \"100% lite\""), std::string::npos);
    EXPECT_EQ(log.find("No configuration found"), std::string::npos);
}

}  // namespace
