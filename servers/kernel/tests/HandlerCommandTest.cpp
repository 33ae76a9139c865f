// The supervision task of one handler in this process, on a pool of its own, with the stand-in
// handler program and a clock the test sets: the stop, start and restart commands, the time
// limit of a stop, and the daily restart limit across a day change.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <XmlConfigStore/ScheduledrestartProps.h>
#include <PlexaroTesting/ManualClock.h>
#include <PlexaroTesting/TempInstallation.h>
#include <PlexaroTesting/TestDeadline.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "../src/Application.h"
#include "../src/HandlerProc.h"
#include "FakeConfigProvider.h"
#include "TestHandlerScript.h"

namespace {

using kerneltest::HandlerStarts;
using kerneltest::SetHandlerMode;

std::mutex g_logMutex;
std::vector<std::string> g_log;
void Capture(int, int64_t, const char* text) {
    std::lock_guard<std::mutex> hold(g_logMutex);
    g_log.emplace_back(text);
}
size_t Logged(const std::string& text) {
    std::lock_guard<std::mutex> hold(g_logMutex);
    size_t n = 0;
    for (const auto& line : g_log) n += line.find(text) != std::string::npos;
    return n;
}

// Seconds since 1970 of 12:00 local time on `day` December 2026.
int64_t LocalNoon(int day) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

class HandlerCommandTest : public ::testing::Test {
protected:
    HandlerCommandTest() {
        nvlconst::DestroyInstance();
        btl::InitializeLoggingDir("HandlerCommandTest", false, install_.Path("logs").c_str(), true,
                                  false);
        btl::SetLoggingLevelStr("Debug");
        btl::SetLoggingProc(&Capture, slot_);
        {
            std::lock_guard<std::mutex> hold(g_logMutex);
            g_log.clear();
        }
        kerneltest::WriteHandlerScript(install_.Root(), install_.Path("bin"));
        // The supervision task reports its stop on its next one-second tick: a grace time below
        // that would make the pool give up on the thread, which would then run on into the next
        // test with this test's task deleted.
        const thrdpool::ThreadRow threads[] = {
            {0, "Handler Process", thrdpool::c_threadPerTask, 3000}};
        const thrdpool::TaskRow tasks[] = {
            {0, "unused", 0}, {1, "unused", 0}, {2, "unused", 0}, {3, "Handler Process", 0}};
        poolConfig_.Load(threads, 1, tasks, 4);
        nvlcfg::CConfigXact image;
        kerneltest::BuildImage({{"H0", 0, "NULLI"}}, image);
        configManager_.ApplyXact(image);
    }
    ~HandlerCommandTest() override {
        if (pool_) {
            pool_->Shutdown();
            EXPECT_FALSE(pool_->HasAbandonedThreads());
        }
        pool_.reset();
        proc_.reset();
        CApplication::DestroyInstance();
        btl::SetLoggingProc(nullptr, slot_);
        btl::ShutdownLogging();
        nvlconst::DestroyInstance();
    }

    void Start() {
        // Made before the pool's threads use it, as the Kernel's start-up does.
        CApplication::Instance();
        proc_ = std::make_unique<CHandlerProc>(
            "H0", "NULLI", 0, configManager_, clock_, install_.Path("bin").string());
        pool_ = std::make_unique<thrdpool::CThreadPool>(poolConfig_);
        proc_->Submit(*pool_);
    }
    // A daily run schedule for H0: stopped at `stop`, started again at `resume` (hour, minute).
    void SetDailySchedule(std::pair<int, int> stop, std::pair<int, int> resume) {
        const std::vector<int32_t> everyDay{1, 2, 3, 4, 5, 6, 7};
        CScheduledrestartProps::Config config;
        config.enabled = true;
        config.start = {everyDay, resume.first, resume.second};
        config.stop = {everyDay, stop.first, stop.second};
        CScheduledrestartProps bag;
        bag.SetConfig(config);
        nvlcfg::CConfigXact edit;
        edit.BeginEdit(nvlcfg::Handler, "H0");
        edit.EditProperty(nvlcfg::CHandler::ScheduledRestart, bag.toXML());
        edit.EndEdit(nvlcfg::Handler);
        configManager_.ApplyXact(edit);
    }
    void Command(uint32_t command) {
        CApplication* app = CApplication::Instance();
        CKernelMsg* message = app->GetMsgPool().Get();
        message->SetUInt32(command);
        message->SetType(CKernelMsg::eHandlerCommand);
        message->SetId(0);
        app->GetInterTaskRouter().Post(1, 0, message);
    }
    bool ManualStop() {
        bool value = false;
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("H0"));
        key.ReadBool(value, "ManualStop");
        return value;
    }
    template <class Condition>
    bool WaitUntil(Condition condition, int seconds = 30) {
        for (int i = 0; i < seconds * 100 * plexaro::testing::TestTimeScale(); ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    size_t Starts() { return HandlerStarts(install_.Root(), "H0").size(); }

    plexaro::testing::TempInstallation install_;
    uint64_t slot_ = btl::kNewLoggingSlot;
    thrdpool::CThreadPoolConfig poolConfig_;
    CConfigManager configManager_;
    // Thursday 17 December 2026, 12:00 local time, until a test moves it.
    plexaro::testing::ManualClock clock_{LocalNoon(17) * 1000};
    std::unique_ptr<CHandlerProc> proc_;
    std::unique_ptr<thrdpool::CThreadPool> pool_;
};

TEST_F(HandlerCommandTest, AStopIgnoredForThirtySecondsEndsTheHandlerWhichStaysStopped) {
    SetHandlerMode(install_.Root(), "H0", "ignore");
    Start();
    // The child takes the stop request once it says it is ready.
    ASSERT_TRUE(
        WaitUntil([&] { return std::filesystem::exists(install_.Path("report.H0.ready")); }));
    Command(0);
    ASSERT_TRUE(WaitUntil([&] { return Logged("Received request to stop handler H0.") == 1; }));
    // The operator's stop is stored just after the request is logged.
    EXPECT_TRUE(WaitUntil([&] { return ManualStop(); }));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Logged("Handler H0 did not stop gracefully within 30 seconds, terminating.") ==
                   1;
        },
        60));
    // Stays stopped: a few more ticks start nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Starts(), 1u);
    EXPECT_EQ(Logged("Starting handler H0..."), 0u);

    // A start command clears the operator's stop and starts it.
    Command(1);
    ASSERT_TRUE(WaitUntil([&] { return Starts() == 2; }));
    EXPECT_FALSE(ManualStop());
}

TEST_F(HandlerCommandTest, TheRunScheduleStopsAndResumesTheHandlerByTheClock) {
    SetDailySchedule({12, 30}, {13, 0});
    Start();  // 12:00, inside the run window
    ASSERT_TRUE(
        WaitUntil([&] { return std::filesystem::exists(install_.Path("report.H0.ready")); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Logged("according to scheduled stop time"), 0u);

    clock_.Advance_s(30 * 60);  // 12:30: the stop time
    ASSERT_TRUE(WaitUntil(
        [&] { return Logged("Stopping handler H0 according to scheduled stop time") == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Starts(), 1u);  // stays stopped while outside the window
    EXPECT_FALSE(ManualStop());

    clock_.Advance_s(30 * 60);  // 13:00: the resume time
    ASSERT_TRUE(WaitUntil([&] { return Starts() == 2; }));
    EXPECT_EQ(Logged("Starting handler H0 according to scheduled resume time"), 1u);
}

TEST_F(HandlerCommandTest, TheDailyRestartLimitStartsAgainOnANewDayOnlyByCommand) {
    SetHandlerMode(install_.Root(), "H0", "exit:173");
    Start();
    ASSERT_TRUE(WaitUntil(
        [&] { return Logged("exceeded the maximum number of daily restarts (25)") == 1; }));
    EXPECT_EQ(Starts(), 26u);
    // A new day resets the count but does not start the handler.
    clock_.SetUtc_s(LocalNoon(18));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Starts(), 26u);
    // A restart command starts it again with a fresh count: 26 more starts.
    Command(2);
    ASSERT_TRUE(WaitUntil(
        [&] { return Logged("exceeded the maximum number of daily restarts (25)") == 2; }));
    EXPECT_EQ(Starts(), 52u);
    EXPECT_EQ(Logged("Received request to restart handler H0."), 1u);
}

}  // namespace
