#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLChildProcess.h"
#include "Brantel/BTLException.h"
#include "PlexaroTesting/TempInstallation.h"

using btl::BTLChildProcess;
using btl::BTLChildProcessOptions;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

namespace {

constexpr const char* kShell = "/bin/sh";

std::vector<std::string> Script(const std::string& text) {
    return {"-c", text};
}

TEST(BTLChildProcess, ExitCodesAndDeathBySignal) {
    struct Case {
        const char* script;
        uint32_t code;
        int signal;
    };
    const Case cases[] = {{"exit 0", 0, 0}, {"exit 3", 3, 0}, {"kill -TERM $$", 128 + 15, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        BTLChildProcess child;
        child.Start(kShell, Script(c.script), {});
        EXPECT_TRUE(child.IsStarted());
        EXPECT_GT(child.GetProcessId(), 0u);
        EXPECT_TRUE(child.WaitForEnd(btl::kInfinite));
        ASSERT_TRUE(child.Reap(true));
        EXPECT_EQ(child.GetExitCode(), c.code);
        EXPECT_EQ(child.GetExitSignal(), c.signal);
    }
}

TEST(BTLChildProcess, AProgramThatCannotRunThrowsAndLeavesNoChild) {
    BTLChildProcess child;
    try {
        child.Start("/nonexistent/program", {}, {});
        FAIL() << "no exception";
    } catch (const btl::BTLProcessCreateException& e) {
        EXPECT_NE(std::string(e.what()).find("Failed to create process"), std::string::npos);
    }
    EXPECT_FALSE(child.IsStarted());
    EXPECT_EQ(child.GetProcessId(), 0u);
}

TEST(BTLChildProcess, EnvironmentFolderAndProcessGroupFromTheOptions) {
    TempInstallation inst;
    const char* env[] = {"PLEXARO_CHILD_TEST=seen", nullptr};
    BTLChildProcessOptions options;
    options.env = env;
    options.dir = inst.Root().c_str();
    options.ownProcessGroup = true;
    BTLChildProcess child;
    child.Start(kShell,
                Script("echo \"$PLEXARO_CHILD_TEST $(pwd -P) $(cut -d' ' -f5 /proc/$$/stat)\" "
                       "> out.txt"),
                options);
    ASSERT_TRUE(child.Reap(true));
    ASSERT_EQ(child.GetExitCode(), 0u);
    const std::string expected = "seen " + std::filesystem::canonical(inst.Root()).string() + " " +
                                 std::to_string(child.GetProcessId()) + "\n";
    EXPECT_EQ(ReadFile(inst.Path("out.txt")), expected);
}

TEST(BTLChildProcess, SignalsStartUnblockedAndAtTheirDefault) {
    // The parent blocks and ignores what the child must not inherit.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t previous;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &before), 0);

    BTLChildProcess child;
    child.Start(kShell, Script("kill -USR1 $$; kill -USR2 $$; exit 0"), {});
    ASSERT_TRUE(child.Reap(true));
    EXPECT_EQ(child.GetExitSignal(), SIGUSR1);

    sigaction(SIGUSR2, &before, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TEST(BTLChildProcess, KillWaitAndCloseEndARunningChild) {
    BTLChildProcess child;
    child.Start(kShell, Script("exec sleep 30"), {});
    EXPECT_FALSE(child.WaitForEnd(50));
    EXPECT_FALSE(child.Reap(false));
    ASSERT_TRUE(child.Kill());
    EXPECT_TRUE(child.WaitForEnd(btl::kInfinite));
    ASSERT_TRUE(child.Reap(true));
    EXPECT_EQ(child.GetExitSignal(), SIGKILL);
    EXPECT_FALSE(child.Kill());  // reaped: its ID may belong to another process by now

    // Close kills and collects a child that still runs.
    child.Start(kShell, Script("exec sleep 30"), {});
    const pid_t pid = static_cast<pid_t>(child.GetProcessId());
    child.Close();
    EXPECT_FALSE(child.IsStarted());
    EXPECT_NE(::kill(pid, 0), 0);  // gone and reaped, not a zombie
}

TEST(BTLChildProcess, DiesWithTheThreadThatCreatedIt) {
    BTLChildProcess child;
    std::thread creator([&child] {
        BTLChildProcessOptions options;
        options.killWhenCreatorEnds = true;
        child.Start(kShell, Script("exec sleep 30"), options);
    });
    creator.join();
    ASSERT_TRUE(child.IsStarted());
    EXPECT_TRUE(child.WaitForEnd(10'000));
    ASSERT_TRUE(child.Reap(true));
    EXPECT_EQ(child.GetExitSignal(), SIGKILL);
}

}  // namespace
