// Supervised child processes, through real children: how each way of ending is classified and
// restarted, the stop request as the child receives it, Terminate of a child that ignores the
// request, a program that cannot start, and a supervisor killed with SIGKILL.

#include <ServerFramework/ChildProcs.h>
#include <ServerFramework/ManagedProcess.h>

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLTick.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../tests/TestLoop.h"

namespace {

using frameworktest::RunUntil;

// Records the sink calls; answers restarts as told, while restarts remain.
struct RecordingSink : IManagedProcessSink {
    btl::BTLEventManager* GetEventManager() override { return &em; }
    void OnProcessStarted() override { calls.push_back("started"); }
    void OnProcessStartFailed(const char* text) override {
        calls.push_back("startFailed");
        failText = text;
    }
    void OnProcessAborted(uint32_t code) override {
        calls.push_back("aborted:" + std::to_string(code));
    }
    bool OnProcessFatalError(uint32_t code) override {
        calls.push_back("fatal:" + std::to_string(code));
        return Allow();
    }
    bool OnProcessUnexpectedStop(uint32_t code) override {
        calls.push_back("unexpected:" + std::to_string(code));
        return Allow();
    }
    void OnProcessStopped(uint32_t code) override {
        calls.push_back("stopped:" + std::to_string(code));
    }

    bool Allow() { return restartsAllowed-- > 0; }
    size_t Ended() const {
        size_t n = 0;
        for (const std::string& c : calls) n += c != "started";
        return n;
    }

    btl::BTLEventManager em;
    std::vector<std::string> calls;
    std::string failText;
    int restartsAllowed = 0;
};

class ManagedProcessTest : public ::testing::Test {
protected:
    std::string Report() const { return install_.Path("report").string(); }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    plexaro::testing::TempInstallation install_;
    RecordingSink sink_;
    CManagedProcess process_;
};

TEST_F(ManagedProcessTest, ExitStatusesDecideTheSinkCallAndRestart) {
    struct Case {
        std::string mode;
        int restartsAllowed;
        std::vector<std::string> calls;  // after "started"
        int32_t restartCount;
    };
    const std::string failed = "startFailed";
    const Case cases[] = {
        {"exit:0", 0, {"unexpected:0"}, 1},
        {"exit:0", 1, {"unexpected:0", "started", "unexpected:0"}, 2},
        {"exit:1", 0, {"unexpected:1"}, 1},
        {"exit:127", 1, {failed}, 0},
        {"exit:128", 1, {failed}, 0},
        {"exit:173", 0, {"fatal:173"}, 1},
        {"exit:173", 1, {"fatal:173", "started", "fatal:173"}, 2},
        {"exit:237", 1, {"aborted:237"}, 0},
        {"signal:9", 0, {"unexpected:137"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " allowed " + std::to_string(c.restartsAllowed));
        RecordingSink sink;
        sink.restartsAllowed = c.restartsAllowed;
        CManagedProcess process;
        process.SetCommand(PLEXARO_TEST_CHILD, {Report(), c.mode}, &sink);
        process.Start();
        const size_t ends = static_cast<size_t>(c.restartsAllowed) + 1;
        const size_t expectedEnds =
            c.calls.size() - std::count(c.calls.begin(), c.calls.end(), std::string("started"));
        ASSERT_TRUE(
            RunUntil(sink.em, [&] { return sink.Ended() >= std::min(ends, expectedEnds); }));
        ASSERT_TRUE(RunUntil(sink.em, [&] { return !process.IsRunning(); }));
        std::vector<std::string> expected = {"started"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(sink.calls, expected);
        EXPECT_EQ(process.GetRestartCount(), c.restartCount);
        EXPECT_EQ(process.GetRestartMode(), 0u);
        if (c.mode == "signal:9") {
            EXPECT_EQ(process.GetLastExitSignal(), SIGKILL);
        }
        if (sink.calls.back() == failed) {
            EXPECT_EQ(sink.failText, "Process failed to initialize correctly. Exit Code = [0x" +
                                         std::string(c.mode == "exit:127" ? "7f" : "80") + "]");
        }
    }
}

TEST_F(ManagedProcessTest, RestartMeIsRelaunchedWithoutCounting) {
    // A child that asks to be started again, then (second run) one that exits 0 unasked.
    sink_.restartsAllowed = 0;
    process_.SetCommand(PLEXARO_TEST_CHILD, {Report(), "exit:176"}, &sink_);
    process_.Start();
    ASSERT_TRUE(RunUntil(sink_.em, [&] { return sink_.Ended() >= 3; }));
    process_.Terminate(1000);
    EXPECT_EQ(sink_.calls[0], "started");
    EXPECT_EQ(sink_.calls[1], "stopped:176");
    EXPECT_EQ(sink_.calls[2], "started");
    EXPECT_EQ(process_.GetRestartCount(), 0);
}

TEST_F(ManagedProcessTest, StopRequestArrivesWithTickAndMilliseconds) {
    struct Case {
        const char* mode;
        bool restart;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"stop:0", false, {"started", "stopped:0"}},
        {"stop:0", true, {"started", "stopped:0", "started"}},
        {"stop:173", false, {"started", "fatal:173"}},  // fatal after a stop: the owner decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.restart ? " restart" : " stop"));
        std::filesystem::remove(Report());
        std::filesystem::remove(Report() + ".ready");
        RecordingSink sink;
        CManagedProcess process;
        process.SetCommand(PLEXARO_TEST_CHILD, {Report(), c.mode}, &sink);
        process.Start();
        ASSERT_TRUE(RunUntil(sink.em, [&] { return Exists(Report() + ".ready"); }));
        std::filesystem::remove(Report() + ".ready");
        const uint32_t tick = btl::GetTickCount();
        if (c.restart) {
            process.Restart(0xC000, tick, 30000);
        } else {
            process.Stop(0xC000, tick, 6000);
        }
        EXPECT_TRUE(process.IsStopping());
        ASSERT_TRUE(RunUntil(sink.em, [&] { return sink.calls.size() >= c.calls.size(); }));
        EXPECT_EQ(sink.calls, c.calls);
        EXPECT_EQ(plexaro::testing::ReadFile(Report()),
                  std::to_string(tick) + " " + (c.restart ? "30000" : "6000"));
        EXPECT_FALSE(process.IsStopping());
        if (c.restart) {
            EXPECT_TRUE(process.IsRunning());
            ASSERT_TRUE(RunUntil(sink.em, [&] { return Exists(Report() + ".ready"); }));
        }
        process.Terminate(1000);
        EXPECT_FALSE(process.IsRunning());
    }
}

TEST_F(ManagedProcessTest, TerminateEndsAChildThatIgnoresTheStopRequest) {
    process_.SetCommand(PLEXARO_TEST_CHILD, {Report(), "ignore"}, &sink_);
    process_.Start();
    ASSERT_TRUE(RunUntil(sink_.em, [&] { return Exists(Report() + ".ready"); }));
    const pid_t pid = static_cast<pid_t>(process_.GetProcessId());
    process_.Stop(0xC000, 1, 100);
    EXPECT_TRUE(process_.IsRunning());
    EXPECT_EQ(CChildProcs::Instance()->GetCount(), 1u);
    process_.Terminate(5000);
    EXPECT_FALSE(process_.IsRunning());
    EXPECT_FALSE(process_.IsStopping());
    EXPECT_EQ(kill(pid, 0), -1);  // gone and reaped
    EXPECT_EQ(CChildProcs::Instance()->GetCount(), 0u);
    // No sink call follows the terminate.
    RunUntil(
        sink_.em, [] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(sink_.calls, std::vector<std::string>{"started"});
}

TEST_F(ManagedProcessTest, MissingProgramFailsToStartAndRestartLaunchesAtOnce) {
    process_.SetCommand(install_.Path("bin/no-such-program").string(), {}, &sink_);
    process_.Start();
    ASSERT_EQ(sink_.calls, std::vector<std::string>{"startFailed"});
    EXPECT_EQ(sink_.failText.rfind("Failed to create process", 0), 0u) << sink_.failText;
    EXPECT_FALSE(process_.IsRunning());

    // Without a child Restart launches at once and sends nothing.
    RecordingSink sink;
    CManagedProcess process;
    process.SetCommand(PLEXARO_TEST_CHILD, {Report(), "ignore"}, &sink);
    process.Restart(0xC000, 0, 0);
    EXPECT_TRUE(process.IsRunning());
    EXPECT_FALSE(process.IsStopping());
    process.Kill();
    EXPECT_FALSE(process.IsRunning());
}

TEST_F(ManagedProcessTest, KilledSupervisorLeavesNoChildBehind) {
    plexaro::testing::ChildProcess supervisor(PLEXARO_TEST_CHILD,
                                              {PLEXARO_TEST_CHILD, Report(), "supervise"});
    btl::BTLEventManager em;
    ASSERT_TRUE(
        RunUntil(em, [&] { return Exists(Report()) && Exists(Report() + ".child.ready"); }));
    const pid_t child = std::stoi(plexaro::testing::ReadFile(Report()));
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(pidfd, 0);
    supervisor.Signal(SIGKILL);
    pollfd entry{pidfd, POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, 30000), 1);  // the child has ended
    close(pidfd);
}

}  // namespace
