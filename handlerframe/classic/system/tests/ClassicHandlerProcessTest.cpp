// A classic handler program as a real process against the fake Configuration Server: its
// callbacks come in life-cycle order, its writes succeed or report their failure, and it stops
// with the framework's exit code.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

TEST(ClassicHandlerProcess, RunsTheLifeCycleAndReportsItsWrites) {
    TempInstallation installation;
    FakeConfigServer server;
    plexaro::testing::SetHandlerLogLevel("Classic1", 5);
    plexaro::testing::SetConfigServerAddress(server.Address());
    server.SetHandlers(
        {FakeHandler{"Classic1", 9, 1, {{"PRICES", {"BID", "ASK"}, {"EUR=", "GBP="}}}}});

    HandlerProcess handler("ClassicTestHand", 9, "Classic1");
    ASSERT_TRUE(handler.WaitForLog("Classic DropRecord GBP= result 1", 30s)) << handler.Log();
    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(20s));

    const std::string log = handler.Log();
    const std::vector<std::string> order = {
        "Classic OnTemplateAdd PRICES",
        "Classic OnStartup config=[] definitions=2",
        "Classic OnStaticRecordAdd PRICES/EUR=",
        "Classic OnStaticRecordAdd PRICES/GBP=",
        "Activating handler...",
        "Classic OnTimer first",
        "Classic VSUpstream EUR= result 1",
        "VSUpstream failed - CNotFoundException: NOSUCH",
        "Classic VSUpstream NOSUCH result 0",
        "Classic GetVSFieldValue EUR= DYN_REC_NAME [EUR=]",
        "Classic OnStaticRecordDrop PRICES/GBP=",
        "Classic DropRecord GBP= result 1",
        "Classic OnShutdown",
    };
    std::size_t at = 0;
    for (const std::string& line : order) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
    EXPECT_EQ(1u, handler.CountInLog("Classic OnStartup"));
}

}  // namespace
