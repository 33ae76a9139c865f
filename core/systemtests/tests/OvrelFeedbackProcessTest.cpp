// Two Ovrel handler processes exchange every feedback message through the test router over
// local channels: each message reaches the receiving sink with the sender's handler ID, the
// throttle values in the order they were given, an unknown ID is answered with the
// incorrect-version message, and the handler-gone notice reaches OnPeerDisconnected.

#include <PlexaroCoreTesting/TestKernelRouter.h>

#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

constexpr auto c_deadline = std::chrono::seconds(60);

TEST(OvrelFeedbackProcesses, EveryMessageReachesThePeer) {
    TempInstallation install;
    const std::string address = "lx:localhost:ovrelrouter";
    const std::string peer = PLEXARO_OVREL_PEER;
    auto path = [&](const std::string& name) { return install.Path(name).string(); };

    nvldata::testing::CRouterLoop loop;
    std::thread router([&] { loop.Run(address); });
    while (!loop.IsListening()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    ChildProcess receiver(peer, {peer, "receiver", address, "11", "10", path("received.txt")});
    ChildProcess sender(peer, {peer, "sender", address, "10", "11", path("logs")});
    EXPECT_EQ(receiver.Wait(c_deadline), 0);
    EXPECT_EQ(sender.Wait(c_deadline), 0);
    loop.Stop();
    router.join();

    const std::string received = ReadFile(path("received.txt"));
    // The connect may be repeated until the receiver has joined.
    const std::string tail = received.substr(received.rfind("connect 10 0\n") + 13);
    EXPECT_EQ(tail,
              "state 10 3\n"
              "ack 10 R 5 7 1\n"
              "throttle 10 R 5 1 2 3 4 5\n"
              "nak 10 S 6 9\n"
              "input 10 input 10 11 12 13 14 15 1\n"
              "output 10 3 [line one] [] [line three]\n"
              "output 10 0\n"
              "gone 10\n");
    const std::string log = ReadFile(path("logs/OvrelSender_Current.log"));
    EXPECT_NE(log.find("Received notification of incorrect ovrel message id/version from peer "
                       "[id: b], remote version [1], local version [1]"),
              std::string::npos);
}

}  // namespace
