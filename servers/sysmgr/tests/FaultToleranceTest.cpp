// Two System Managers on one host, each in its own installation root with stand-in servers,
// paired over loopback: the first to time out becomes active and the other stays standby; when
// the active one stops, the other takes over after the ping time-out; the listening secondary
// refuses a peer that is not its partner.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TestDeadline.h>

#include <PlexaroSystemManager/LocalControl.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "SysMgrHarness.h"

namespace {

using namespace sysmgrtest;
using namespace std::chrono_literals;

constexpr const char* c_timedOut =
    "CRITICAL : Timed out waiting for a ping message from fault tolerant partner. Activating "
    "this server to take over contribution.";

// How long a request waits for the System Manager's answer, in seconds.
int AnswerWait_s() {
    return static_cast<int>(plexaro::testing::Scaled(std::chrono::seconds(10)).count());
}

void WriteFtolSettings(bool primary, const std::string& partner, const std::string& network,
                       const std::string& port, uint32_t timeout_s) {
    btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true, true);
    key.WriteDWORD(1, "FaultTolerant");
    key.WriteDWORD(primary ? 1 : 0, "FaultTolerantPrimary");
    key.WriteString(partner, "FaultTolerantPartner");
    key.WriteString(network, "FaultTolerantNetwork");
    key.WriteString(port, "FaultTolerantPort");
    key.WriteDWORD(timeout_s, "FaultTolerantTimeoutSeconds");
}

// Connects from `source` to `address`:`port`; true when the peer then closes the connection.
bool ConnectionClosedByPeer(const char* source, const char* address, const std::string& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        close(fd);
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    inet_pton(AF_INET, address, &to.sin_addr);
    bool closed = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        timeval limit{static_cast<time_t>(plexaro::testing::Scaled(30s).count()), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char byte;
        closed = recv(fd, &byte, 1, 0) <= 0 && errno != EAGAIN;
    }
    close(fd);
    return closed;
}

TEST(SysMgrFaultTolerance, OneIsActiveAndThePartnerTakesOverWhenItStops) {
    const std::string port = std::to_string(plexaro::testing::FreeTcpPort("127.0.0.2"));

    // The primary connects from 127.0.0.1 to the secondary listening on 127.0.0.2.
    SysMgrInstallation primary;
    WriteFtolSettings(true, "127.0.0.2", "", port, 2);
    auto primaryRun = primary.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] { return primary.CountInLog(c_timedOut) == 1; })) << primary.Log();

    SysMgrInstallation secondary;
    WriteFtolSettings(false, "127.0.0.1", "127.0.0.2", port, 4);
    auto secondaryRun = secondary.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] {
        return secondary.CountInLog("Successfully connected to primary Plexaro server") == 1 &&
               primary.CountInLog("Successfully connected to secondary Plexaro server") == 1;
    })) << secondary.Log();

    // A stranger is turned away; the partner link stays.
    EXPECT_TRUE(ConnectionClosedByPeer("127.0.0.5", "127.0.0.2", port));
    EXPECT_TRUE(WaitFor([&] {
        return secondary.CountInLog("Refused fault tolerance connection from [127.0.0.5]") == 1;
    })) << secondary.Log();

    EXPECT_EQ(secondary.CountInLog(c_timedOut), 0u) << secondary.Log();
    primaryRun->Signal(SIGINT);
    EXPECT_EQ(primaryRun->Wait(), 0);
    ASSERT_TRUE(WaitFor([&] { return secondary.CountInLog(c_timedOut) == 1; })) << secondary.Log();

    secondaryRun->Signal(SIGINT);
    EXPECT_EQ(secondaryRun->Wait(), 0);
}

// Sends a local control request from a child process running as `uid`; its exit status is 0
// when the request was taken.
int RequestFromUser(uid_t uid, const std::string& runFolder) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setuid(uid) != 0) _exit(2);
        const bool taken =
            sysmgr::ActivateFtolPartner(runFolder, "OTHER", "other user", AnswerWait_s());
        _exit(taken ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SysMgrFaultTolerance, LocalRequestMakesTheStandbyLiveAndOnlyItsOwnUserMayAsk) {
    const std::string port = std::to_string(plexaro::testing::FreeTcpPort("127.0.0.3"));
    SysMgrInstallation primary;
    WriteFtolSettings(true, "127.0.0.3", "", port, 2);
    auto primaryRun = primary.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] { return primary.CountInLog(c_timedOut) == 1; })) << primary.Log();

    SysMgrInstallation secondary;
    WriteFtolSettings(false, "127.0.0.1", "127.0.0.3", port, 30);
    auto secondaryRun = secondary.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] {
        return secondary.CountInLog("Successfully connected to primary Plexaro server") == 1 &&
               LocalControlListening(secondary.Root().RunDir());
    })) << secondary.Log();
    struct stat info {};
    ASSERT_EQ(stat((secondary.Root().RunDir() / "NuvolarSysMgrLocalCtrlEp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    if (geteuid() == 0) {
        // Let another user reach the socket, so that the endpoint's own check is what refuses.
        chmod(secondary.Root().Root().c_str(), 0711);
        chmod(secondary.Root().RunDir().c_str(), 0711);
        chmod((secondary.Root().RunDir() / "NuvolarSysMgrLocalCtrlEp").c_str(), 0666);
        EXPECT_EQ(RequestFromUser(65534, secondary.Root().RunDir().string()), 1);
        EXPECT_TRUE(WaitFor([&] {
            return secondary.CountInLog("Refused a local control request from user 65534") == 1;
        })) << secondary.Log();
    }

    const std::string kernelsBefore = std::to_string(primary.Starts("PlexaroKernel").size());
    ASSERT_TRUE(sysmgr::ActivateFtolPartner(secondary.Root().RunDir().string(), "QVBO1",
                                            "Outside link lost; 100% of pages stale",
                                            AnswerWait_s()));
    EXPECT_TRUE(WaitFor([&] {
        return secondary.CountInLog(
                   "Deactivation of partner server complete, activating this server.") == 1;
    })) << secondary.Log()
        << primary.Log();
    EXPECT_EQ(secondary.CountInLog("Received request to activate this fault tolerant partner from "
                                   "handler QVBO1. (Reason: Outside link lost; 100% of pages "
                                   "stale)"),
              1u);
    EXPECT_EQ(primary.CountInLog("Deactivating this server at the request of partner server."), 1u);
    EXPECT_EQ(primary.CountInLog("Deactivation of this server is complete."), 1u);
    // The deactivated server's Kernel comes back, in standby.
    EXPECT_TRUE(WaitFor([&] { return primary.Starts("PlexaroKernel").size() == 2; }))
        << kernelsBefore << primary.Log();
    EXPECT_EQ(secondary.CountInLog(c_timedOut), 0u);
    // The partner's pings from before it took the completion notice leave this server standby.
    EXPECT_EQ(primary.CountInLog("Activating this primary server."), 0u) << primary.Log();

    secondaryRun->Signal(SIGINT);
    primaryRun->Signal(SIGINT);
    EXPECT_EQ(secondaryRun->Wait(), 0) << secondary.Log();
    EXPECT_EQ(primaryRun->Wait(), 0) << primary.Log();
}

// A Kernel that ignores its quit request while its server deactivates is terminated after the
// Kernel stop wait, and the deactivation completes.
TEST(SysMgrFaultTolerance, KernelThatWillNotStopIsTerminatedAfterItsStopWait) {
    const std::string port = std::to_string(plexaro::testing::FreeTcpPort("127.0.0.4"));
    SysMgrInstallation primary;
    primary.WriteStandIn("PlexaroKernel", true);
    WriteFtolSettings(true, "127.0.0.4", "", port, 2);
    auto primaryRun = primary.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] { return primary.CountInLog(c_timedOut) == 1; })) << primary.Log();

    SysMgrInstallation secondary;
    WriteFtolSettings(false, "127.0.0.1", "127.0.0.4", port, 120);
    auto secondaryRun = secondary.Start({"cmd"});
    ASSERT_TRUE(WaitFor([&] {
        return secondary.CountInLog("Successfully connected to primary Plexaro server") == 1 &&
               LocalControlListening(secondary.Root().RunDir());
    })) << secondary.Log();

    const pid_t stubborn = primary.Starts("PlexaroKernel").front();
    ASSERT_TRUE(sysmgr::ActivateFtolPartner(secondary.Root().RunDir().string(), "QVBO1", "test",
                                            AnswerWait_s()));
    ASSERT_TRUE(WaitFor(
        [&] {
            return primary.CountInLog("Plexaro Kernel did not stop gracefully, terminating.") == 1;
        },
        90s))
        << primary.Log();
    EXPECT_TRUE(WaitFor([&] { return !ProcessExists(stubborn); }, 10s));
    EXPECT_TRUE(WaitFor([&] {
        return primary.CountInLog("Deactivation of this server is complete.") == 1 &&
               primary.Starts("PlexaroKernel").size() == 2;
    })) << primary.Log();
    // Whichever comes first, the partner's completion or its own deactivation wait, the
    // secondary ends up active.
    EXPECT_TRUE(WaitFor([&] {
        return secondary.CountInLog("activating this server") +
                   secondary.CountInLog("Activating this server") >=
               1;
    })) << secondary.Log();

    secondaryRun->Signal(SIGINT);
    EXPECT_EQ(secondaryRun->Wait(), 0) << secondary.Log();
    // The restarted Kernel ignores its quit request too: the shutdown terminates it.
    primaryRun->Signal(SIGQUIT);
    EXPECT_EQ(primaryRun->Wait(), 0) << primary.Log();
    for (pid_t pid : primary.Starts("PlexaroKernel"))
        EXPECT_TRUE(WaitFor([&] { return !ProcessExists(pid); }, 10s));
}

}  // namespace
