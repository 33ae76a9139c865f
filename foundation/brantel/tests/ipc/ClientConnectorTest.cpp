// The client connector in one process: when attempts are due (retry period, tick wrap), what
// happens without a connector for the protocol, the connected link with its endpoint and ticks,
// the lost link, and forced reconnection in each state.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Brantel/BTLLogging.h"
#include "ConnectorTestSupport.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"

using namespace connectortest;
using namespace std::chrono_literals;
using btl::BTLIpcAddress;
using transporttest::RunUntil;

namespace {

class ClientConnectorTest : public ::testing::Test {
protected:
    ClientConnectorTest() {
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        TestClock().SetTick(1000000);
    }

    eventlooptest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    btl::BTLEventManager em_;
    LinkRecord client_;
    LinkRecord server_;
    StatusSink<Connector> sink_;
};

TEST_F(ClientConnectorTest, AttemptsOnlyOnceTheRetryPeriodHasPassedAlsoAcrossTheTickWrap) {
    const BTLIpcAddress nobody("lx:localhost:nobody");
    for (const uint32_t start : {500000u, 0xFFFFFFFFu - 4000u}) {
        SCOPED_TRACE(start);
        StatusSink<Connector> sink;
        TestClock().SetTick(start);
        Connector connector("Probe", &em_, nobody, &client_, &sink, 10000, TestClock());
        // Nobody listens on a local channel: the attempt fails at once.
        EXPECT_EQ(sink.failures, 1);
        EXPECT_EQ(connector.GetState(), Connector::eIdle);

        TestClock().Advance_ms(10000);
        connector.Connect(false);
        EXPECT_EQ(sink.failures, 1) << "not yet due at exactly the retry period";
        TestClock().Advance_ms(1);
        connector.Connect(false);
        EXPECT_EQ(sink.failures, 2);
        connector.Connect(true);
        EXPECT_EQ(sink.failures, 3) << "a forced step attempts at once";
    }
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_WARN,
                         "Connection [Probe] unable to connect to "
                         "[Lx-localhost:nobody] - will retry shortly"));
}

TEST_F(ClientConnectorTest, TheFirstAttemptWaitsWhileTheTickIsNoGreaterThanTheRetryPeriod) {
    TestClock().SetTick(10000);
    Connector connector("Early", &em_, BTLIpcAddress("lx:localhost:nobody"), &client_, &sink_,
                        10000, TestClock());
    EXPECT_EQ(sink_.failures, 0);
    TestClock().SetTick(10001);
    connector.Connect(false);
    EXPECT_EQ(sink_.failures, 1);
}

TEST_F(ClientConnectorTest, WithoutConnectorForTheProtocolItFailsUntilForced) {
    struct Case {
        const char* address;
        bool withEventManager;
        bool withSink;
    };
    const Case cases[] = {
        {"", true, true},                        // an invalid address
        {"lx:localhost:kdep5", false, true},     // a local channel needs an event manager
        {"shmem:localhost:kdep5", false, true},  // so does shared memory
        {"lx:localhost:kdep6", false, false},    // no sink: nothing to tell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        StatusSink<Connector> sink;
        const BTLIpcAddress address(c.address);
        Connector connector("Feed", c.withEventManager ? &em_ : nullptr, address, &client_,
                            c.withSink ? &sink : nullptr, 10000, TestClock());
        EXPECT_EQ(connector.GetState(), Connector::eFailed);
        EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_ERROR,
                             "Connection [Feed] unable to create connector "
                             "for address [" +
                                 address.ToString() + "]"));
        TestClock().Advance_ms(60000);
        connector.Connect(false);
        EXPECT_EQ(connector.GetState(), Connector::eFailed);
        // Leaving eFailed takes ForceReconnect: a new attempt, without the forcing line.
        connector.ForceReconnect();
        EXPECT_EQ(connector.GetState(), Connector::eFailed);
        EXPECT_EQ(sink.ups + sink.downs + sink.failures, 0);
        EXPECT_THROW(connector.Endpoint(), CClientConnectorDisconnectedException);
    }
    EXPECT_FALSE(log_.Mentions("Forcing reconnection"));
}

TEST_F(ClientConnectorTest, WithoutEventManagerATcpLinkRunsOnWindowMessages) {
    // Neither side registers anything: their sockets post notices to this thread's queue,
    // which the event loop below only pumps.
    const BTLIpcAddress address = StableAddress("tcp", "");
    server_.echo = true;
    {
        TSingleClientAcceptor<QuoteEndpoint> server("ConfigServer", nullptr, address, &server_);
        ASSERT_EQ(server.GetState(), TSingleClientAcceptor<QuoteEndpoint>::eListening);
        Connector connector("ConfigServer", nullptr, address, &client_, &sink_, 10000,
                            TestClock());
        ASSERT_EQ(connector.GetState(), Connector::eConnecting);
        ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 1 && server_.inits == 1; }));
        connector.Endpoint()->Send(9, "window");
        ASSERT_TRUE(RunUntil(em_, [&] { return client_.QuoteCount() == 1; }));
        EXPECT_EQ(client_.Quote(0).second.symbol, "window/echo");

        // A forced reconnection drops the link at once (no deferred deletion without a loop); its
        // attempt finds nobody listening, since the server serves one client at a time.
        connector.ForceReconnect();
        EXPECT_EQ(client_.destroyed, 1);
        ASSERT_TRUE(RunUntil(em_, [&] { return server_.closes == 1 && sink_.failures == 1; }));
        server.Listen();
        TestClock().Advance_ms(10001);
        connector.Connect(false);
        ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 2 && server_.inits == 2; }));
    }
    transporttest::DispatchQueuedMessages(em_);
}

class ClientConnectorLinkTest : public ClientConnectorTest,
                                public ::testing::WithParamInterface<std::string> {
protected:
    ClientConnectorLinkTest() {
        address_ = StableAddress(GetParam(), "link");
        server_.echo = true;
        server_acceptor_ = std::make_unique<TSingleClientAcceptorDR<QuoteEndpoint>>(
            "Server", &em_, address_, &server_);
    }

    std::unique_ptr<Connector> MakeConnector(const char* name) {
        return std::make_unique<Connector>(name, &em_, address_, &client_, &sink_, 10000,
                                           TestClock());
    }

    BTLIpcAddress address_;
    std::unique_ptr<TSingleClientAcceptorDR<QuoteEndpoint>> server_acceptor_;
};

TEST_P(ClientConnectorLinkTest, ServesTheLinkThroughOneEndpointAndReportsItsLoss) {
    bool endpointReadyWhenTold = false;
    sink_.onStatus = [&](Connector& c, bool up) {
        if (up) endpointReadyWhenTold = c.IsConnected() && client_.inits == 1;
    };
    auto connector = MakeConnector("Link");
    const std::string target = address_.ToString();
    EXPECT_EQ(connector->GetState(), Connector::eConnecting);
    EXPECT_TRUE(
        log_.Has(btl::LOG_LEVEL_MESG, "Connection [Link] connecting to [" + target + "]..."));
    connector->Connect(false);
    EXPECT_EQ(client_.ticks, 0) << "no tick while connecting";

    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 1; }));
    EXPECT_TRUE(endpointReadyWhenTold);
    EXPECT_TRUE(
        log_.Has(btl::LOG_LEVEL_INFO, "Opened connection [Link] to [" + target + "] successfully"));
    connector->Endpoint()->Send(7, "EURUSD");
    ASSERT_TRUE(RunUntil(em_, [&] { return client_.QuoteCount() == 1; }));
    EXPECT_EQ(client_.Quote(0).second.seq, 1007);
    EXPECT_EQ(client_.Quote(0).second.symbol, "EURUSD/echo");
    connector->Connect(false);
    connector->Connect(false);
    EXPECT_EQ(client_.ticks, 2);

    // The server goes: the endpoint reports the close, and is kept until the next attempt.
    server_acceptor_.reset();
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.downs == 1; }));
    EXPECT_EQ(connector->GetState(), Connector::eIdle);
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_WARN,
                         "Connection [Link] has been closed.  Reconnection "
                         "attempts will be made regularly."));
    try {
        connector->Endpoint();
        ADD_FAILURE() << "Endpoint() while down";
    } catch (const CClientConnectorDisconnectedException& e) {
        EXPECT_STREQ(e.what(), "Client Connector Disconnected: Endpoint [Link] not available");
    }
    connector->Connect(false);
    Settle(em_, 50ms);
    EXPECT_EQ(client_.destroyed, 0) << "no attempt before the retry period has passed";
    EXPECT_EQ(client_.ticks, 2);

    TestClock().Advance_ms(10001);
    connector->Connect(false);
    // The old endpoint goes at the end of the loop turn of the attempt.
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.failures == 1 && client_.destroyed == 1; }));
    EXPECT_EQ(sink_.downs, 1) << "a failed attempt while down is no status change";
}

TEST_P(ClientConnectorLinkTest, ForceReconnectDropsTheLinkAndConnectsAgain) {
    auto connector = MakeConnector("Link");
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 1; }));
    connector->ForceReconnect();
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_INFO, "Forcing reconnection of [Link]."));
    EXPECT_EQ(sink_.downs, 1);
    EXPECT_EQ(connector->GetState(), Connector::eConnecting);
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 2 && server_.inits == 2; }));
    EXPECT_EQ(client_.created, 2);
    EXPECT_EQ(client_.destroyed, 1);
    connector->Endpoint()->Send(1, "second");
    ASSERT_TRUE(RunUntil(em_, [&] { return client_.QuoteCount() == 1; }));
    EXPECT_EQ(client_.Quote(0).first, 2);
}

TEST_P(ClientConnectorLinkTest, ForceReconnectAbandonsAnAttemptUnderWay) {
    // A multi-client server, so that the abandoned attempt cannot displace the new one.
    server_acceptor_.reset();
    LinkRecord served;
    TMultiClientAcceptor<QuoteServerEndpoint> server("Server", &em_, address_, &served);
    auto connector = MakeConnector("Link");
    ASSERT_EQ(connector->GetState(), Connector::eConnecting);
    connector->ForceReconnect();
    EXPECT_EQ(connector->GetState(), Connector::eConnecting);
    EXPECT_FALSE(log_.Mentions("Forcing reconnection"));
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.ups == 1; }));
    Settle(em_);
    EXPECT_EQ(sink_.ups, 1);
    EXPECT_EQ(sink_.downs + sink_.failures, 0);
    EXPECT_EQ(connector->GetState(), Connector::eConnected);
}

TEST_P(ClientConnectorLinkTest, ForceReconnectWhileIdleDoesNothing) {
    server_acceptor_.reset();
    auto connector = MakeConnector("Link");
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.failures == 1; }));
    connector->ForceReconnect();
    Settle(em_, 50ms);
    EXPECT_EQ(sink_.failures, 1);
    EXPECT_EQ(connector->GetState(), Connector::eIdle);
    EXPECT_FALSE(log_.Mentions("Forcing reconnection"));
}

INSTANTIATE_TEST_SUITE_P(Transports, ClientConnectorLinkTest,
                         ::testing::Values("lx", "shmem", "tcp"));

}  // namespace
