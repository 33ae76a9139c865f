// The bounded stop of the worker threads: threads that obey their stop request end with their
// own exit code; a thread that ignores it is terminated with 3358 once its grace time and a
// second more have passed, all threads being timed from the same start.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ThreadShutdown.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t c_obeyedExitCode = 7;

class WorkerThread : public btl::BTLThread {
public:
    WorkerThread(std::string name, bool obeys) : name_(std::move(name)), obeys_(obeys) {}
    ~WorkerThread() override {
        try {
            if (GetHandle() >= 0) Stop(10000);
        } catch (...) {
        }
    }

    uint32_t ThreadMain(void*) override {
        if (obeys_) {
            btl::BTLEventManager loop;
            loop.Run();  // until the stop request
            return c_obeyedExitCode;
        }
        // Hung: never looks at its queue.
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string& GetThreadName(std::string& name) override {
        name = name_;
        return name;
    }

    uint32_t ExitCode() const {
        uint32_t code = 0;
        EXPECT_TRUE(GetExitCode(code));
        return code;
    }

private:
    std::string name_;
    bool obeys_;
};

class ThreadShutdownTest : public ::testing::Test {
protected:
    ThreadShutdownTest() {
        nvlconst::DestroyInstance();
        logs_ = nvlconst::GetFileLocationLogs();
        btl::InitializeLoggingDir("ThreadShutdown", false, logs_.c_str(), true, false);
    }
    ~ThreadShutdownTest() override {
        btl::ShutdownLogging();
        nvlconst::DestroyInstance();
    }
    std::string Log() const {
        return plexaro::testing::ReadFile(logs_ + "ThreadShutdown_Current.log");
    }

    plexaro::testing::TempInstallation install_;
    std::string logs_;
};

TEST_F(ThreadShutdownTest, HungThreadsAreTerminatedAfterTheirGraceTimeAllTimedFromOneStart) {
    WorkerThread first("HungFirst", false);
    WorkerThread obedient("Obedient", true);
    WorkerThread second("HungSecond", false);
    WorkerThread idle("NeverStarted", true);
    first.Start();
    obedient.Start();
    second.Start();

    const auto start = Clock::now();
    StopThreadsWithinGrace({{&first, 1000}, {&obedient, 1000}, {&second, 1000}, {&idle, 1000}});
    const auto elapsed = Clock::now() - start;

    // Not before the grace time and the extra second; and the second hung thread's time ran
    // alongside the first's instead of after it.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3800));
    EXPECT_EQ(first.ExitCode(), btl::kThreadExitTerminated);
    EXPECT_EQ(second.ExitCode(), btl::kThreadExitTerminated);
    EXPECT_EQ(obedient.ExitCode(), c_obeyedExitCode);
    EXPECT_LT(first.GetHandle(), 0);
    EXPECT_LT(obedient.GetHandle(), 0);
    EXPECT_LT(second.GetHandle(), 0);

    const std::string log = Log();
    EXPECT_NE(log.find("Thread HungFirst did not stop gracefully, terminating."),
              std::string::npos);
    EXPECT_NE(log.find("Thread HungSecond did not stop gracefully, terminating."),
              std::string::npos);
    EXPECT_EQ(log.find("Thread Obedient did not stop"), std::string::npos);
    EXPECT_EQ(log.find("NeverStarted"), std::string::npos);
}

TEST_F(ThreadShutdownTest, ThreadsThatObeyEndWithoutWaitingForTheirGraceTime) {
    WorkerThread one("One", true);
    WorkerThread two("Two", true);
    one.Start();
    two.Start();
    const auto start = Clock::now();
    StopThreadsWithinGrace({{&one, 50000}, {&two, 30000}});
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(one.ExitCode(), c_obeyedExitCode);
    EXPECT_EQ(two.ExitCode(), c_obeyedExitCode);
    EXPECT_EQ(Log().find("did not stop gracefully"), std::string::npos);
}

}  // namespace
