// A running handler's links to the servers it only writes to: its log lines reach the Status
// Server's logging link, and both that link and the audit link come back after the server
// behind them went away and returned.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeRecorder.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeRecorder;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kReconnect = 40s;
constexpr auto kSoon = 20s;

TEST(HandlerLinks, LogLinesReachTheRecorderAndBothLinksReconnect) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetConfigServerAddress(server.Address());
    plexaro::testing::SetHandlerLogLevel("Out1", 5);
    server.SetHandlers({FakeHandler{"Out1", 7, 2, {}}});
    FakeRecorder log("lx:localhost:stsvrlog", FakeRecorder::eLog);
    FakeRecorder audit("lx:localhost:auditsrv", FakeRecorder::eRaw);

    HandlerProcess handler("PrintOutHand", 7, "Out1");
    ASSERT_TRUE(log.WaitForText("Handler ID [7] confirmed.", kSoon)) << handler.Log();
    for (const auto& message : log.Messages()) EXPECT_EQ("Out1", message.source);
    ASSERT_TRUE(audit.WaitForConnections(1, kSoon)) << handler.Log();

    struct Case {
        const char* what;
        FakeRecorder& recorder;
        const char* closedLine;
        const char* openedLine;
    };
    const Case cases[] = {
        {"audit link", audit, "Connection [] has been closed.", "Opened connection [] to"},
        {"log link", log, "Connection [Out1] has been closed.", "Opened connection [Out1] to"},
    };
    for (const Case& c : cases) {
        c.recorder.StopListening();
        ASSERT_TRUE(handler.WaitForLog(c.closedLine, kSoon)) << c.what << "\n" << handler.Log();
        c.recorder.StartListening();
        EXPECT_TRUE(c.recorder.WaitForConnections(2, kReconnect)) << c.what << "\n"
                                                                  << handler.Log();
        // The handler takes the link as up once its loop has seen the connection complete.
        EXPECT_TRUE(handler.WaitForLog(c.openedLine, kSoon, 2)) << c.what;
    }
    // Lines logged after the log link came back reach the recorder again.
    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_TRUE(log.WaitForText("Shutdown initiated", kSoon));
    EXPECT_EQ(0, handler.Wait(kSoon));
}

}  // namespace
