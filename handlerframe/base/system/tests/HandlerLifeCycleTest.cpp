// A handler program's life as a real process: the Configuration Server link, the initial image
// and later changes, and the stop request with its time allowance and exit codes.

#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

// The retry period of the handler's links is 10 s, checked on a 1 s tick.
constexpr auto kReconnect = 40s;
constexpr auto kSoon = 20s;

FakeHandler Out1(std::int32_t id) {
    return FakeHandler{"Out1", id, 2, {{"Prices", {"BID", "ASK"}, {"EUR=", "GBP="}}}};
}

class HandlerLifeCycle : public ::testing::Test {
protected:
    void SetUp() override {
        plexaro::testing::SetHandlerLogLevel("Out1", 5);
        plexaro::testing::SetConfigServerAddress(server.Address());
        server.SetHandlers({Out1(7)});
    }

    TempInstallation installation;
    FakeConfigServer server;
};

TEST_F(HandlerLifeCycle, WaitsForTheConfigServerThenConfirmsItsId) {
    server.StopListening();
    HandlerProcess handler("PrintOutHand", 7, "Out1");
    const std::string target = "[Sockets-127.0.0.1:" + std::to_string(server.Port()) + "]";
    ASSERT_TRUE(
        handler.WaitForLog("Connection [ConfigServer] connecting to " + target + "...", kSoon));
    ASSERT_TRUE(handler.WaitForLog("Failed to open connection [ConfigServer] to " + target, kSoon));
    EXPECT_EQ(0u, handler.CountInLog("Opening kernel connections"));

    server.StartListening();
    ASSERT_TRUE(handler.WaitForLog("Handler ID [7] confirmed.", kReconnect)) << handler.Log();
    EXPECT_EQ(1u, handler.CountInLog("Processed initial configuration image from Config Server."));
    EXPECT_GE(handler.CountInLog("Failed to open connection [ConfigServer]"), 1u);
    EXPECT_EQ(std::vector<std::string>{"Out1"}, server.Subscriptions());

    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(kSoon));
}

TEST_F(HandlerLifeCycle, SwitchesToTheConfiguredId) {
    server.SetHandlers({Out1(8)});
    HandlerProcess handler("PrintOutHand", 7, "Out1");
    ASSERT_TRUE(handler.WaitForLog(
        "Handler ID in retrieved configuration (8) does not match startup handler ID (7). "
        "Switching to handler ID in configuration.",
        kSoon))
        << handler.Log();
    EXPECT_EQ(0u, handler.CountInLog("confirmed."));
    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(kSoon));
}

TEST_F(HandlerLifeCycle, AppliesChangesRefusesALaterImageAndSurvivesBadTransactions) {
    HandlerProcess handler("PrintOutHand", 7, "Out1");
    ASSERT_TRUE(handler.WaitForLog("Handler ID [7] confirmed.", kSoon)) << handler.Log();

    server.Publish([](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Out1");
        xact.BeginEdit(nvlcfg::RecordSet, "Prices");
        xact.BeginAdd(nvlcfg::Record, "JPY=");
        xact.EndEdit(nvlcfg::Record);
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    ASSERT_TRUE(handler.WaitForLog("Processed dynamic configuration from Config Server.", kSoon));

    // A transaction naming a record set that does not exist is logged; the handler runs on.
    server.Publish([](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Out1");
        xact.BeginEdit(nvlcfg::RecordSet, "NoSuchSet");
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    ASSERT_TRUE(handler.WaitForLog("Exception thrown in CConfigXact::Apply()", kSoon));
    ASSERT_TRUE(
        handler.WaitForLog("Processed dynamic configuration from Config Server.", kSoon, 2));

    // A publish that does not decode (its operation count runs past the body) drops the link,
    // never the handler.
    server.SendMalformed(65637,
                         std::string("\x01\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\x0f", 12));
    ASSERT_TRUE(handler.WaitForLog("Failed to decode message 65637", kSoon)) << handler.Log();
    ASSERT_TRUE(handler.WaitForLog("Connection [ConfigServer] has been closed.", kSoon))
        << handler.Log();

    // The server answers the new subscription with an initial image, which a running handler
    // refuses.
    ASSERT_TRUE(
        handler.WaitForLog("Handler received unexpected 'initial' configuration from "
                           "Config Server.  This configuration cannot be applied safely "
                           "dynamically, and so is being ignored.",
                           kReconnect))
        << handler.Log();
    EXPECT_EQ(1u, handler.CountInLog("Applying initial configuration..."));
    EXPECT_EQ(1u, handler.CountInLog("Handler ID [7] confirmed."));

    ASSERT_TRUE(handler.SendStop(5000));
    EXPECT_EQ(0, handler.Wait(kSoon));
}

// The stop request: the time the handler is given, acknowledged or not, and SIGTERM.
TEST_F(HandlerLifeCycle, StopRequests) {
    struct Case {
        const char* what;
        bool acknowledge;
        std::uint32_t allowedMs;
        std::uint32_t sentAgoMs;
        int signal;  // 0: the Kernel's request
        const char* expected;
    };
    const Case cases[] = {
        {"acknowledged", true, 5000, 0, 0, "Received STOP request from Kernel (sent "},
        {"never acknowledged", false, 1500, 0, 0, "ms: stopping now anyway."},
        {"no time left", true, 900, 400, 0, "OnStopRequested(0)"},
        {"termination signal", true, 0, 0, SIGTERM, "OnStopRequested(30000)"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // One handler name per case, so that each reads its own log.
        const std::string name = "Stop" + std::to_string(index++);
        FakeHandler configured = Out1(7);
        configured.name = name;
        server.SetHandlers({configured});
        plexaro::testing::SetHandlerLogLevel(name, 5);
        if (c.acknowledge) {
            unsetenv("PLEXARO_TEST_STOP_ACK");
        } else {
            setenv("PLEXARO_TEST_STOP_ACK", "never", 1);
        }
        HandlerProcess handler("PrintOutHand", 7, name);
        unsetenv("PLEXARO_TEST_STOP_ACK");
        ASSERT_TRUE(handler.WaitForLog("Handler [" + name + "] starting up...", kSoon)) << c.what;
        if (c.signal != 0) {
            handler.Signal(c.signal);
        } else {
            ASSERT_TRUE(handler.SendStop(c.allowedMs, c.sentAgoMs)) << c.what;
        }
        EXPECT_EQ(0, handler.Wait(kSoon)) << c.what;
        EXPECT_EQ(1u, handler.CountInLog(c.expected)) << c.what << "\n" << handler.Log();
        EXPECT_EQ(1u, handler.CountInLog("Handler stopped (return code 0)")) << c.what;
    }
}

TEST_F(HandlerLifeCycle, AnInvalidServerAddressIsFatalWithItsLowByte) {
    plexaro::testing::SetConfigServerAddress("bogus");
    HandlerProcess handler("PrintOutHand", 7, "Out1");
    EXPECT_EQ(173, handler.Wait(kSoon));  // 57005
    EXPECT_EQ(1u, handler.CountInLog("ConfigServer address [bogus] is invalid"));
}

}  // namespace
