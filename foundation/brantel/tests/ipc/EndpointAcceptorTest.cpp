// The endpoint acceptors with client connectors as their clients, over local channels and TCP:
// one client at a time, a replacing client, many clients; ping and partner queue-size requests
// through a connected pair; listeners that cannot be made or are refused; the connector-or-
// acceptor holder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Brantel/BTLClientConnectorOrAcceptor.h"
#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLLogging.h"
#include "ConnectorTestSupport.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"

using namespace connectortest;
using namespace std::chrono_literals;
using btl::BTLIpcAddress;
using transporttest::RunUntil;

namespace {

class EndpointAcceptorTest : public ::testing::TestWithParam<std::string> {
protected:
    EndpointAcceptorTest() {
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        TestClock().SetTick(1000000);
        server_.echo = true;
    }

    // One client: its connector, what its endpoints saw and what it was told.
    struct Client {
        LinkRecord record;
        StatusSink<Connector> sink;
        std::unique_ptr<Connector> connector;
    };
    std::unique_ptr<Client> MakeClient(const BTLIpcAddress& address, const char* name) {
        auto client = std::make_unique<Client>();
        client->connector =
            std::make_unique<Connector>(name, &em_, address, &client->record, &client->sink, 10000,
                                        TestClock());
        return client;
    }

    eventlooptest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    btl::BTLEventManager em_;
    LinkRecord server_;
};

TEST_P(EndpointAcceptorTest, SingleClientAcceptorServesOneClientAtATime) {
    const BTLIpcAddress address = StableAddress(GetParam(), "single");
    using Acceptor = TSingleClientAcceptor<QuoteEndpoint>;
    Acceptor server("Partner", &em_, address, &server_);
    ASSERT_EQ(server.GetState(), Acceptor::eListening);
    EXPECT_TRUE(log_.Has(
        btl::LOG_LEVEL_MESG,
        "Connection [Partner] listening for connections on [" + address.ToString() + "]..."));
    EXPECT_THROW(server.Endpoint(), CClientConnectorDisconnectedException);

    auto first = MakeClient(address, "First");
    ASSERT_TRUE(RunUntil(em_, [&] { return first->sink.ups == 1 && server_.inits == 1; }));
    EXPECT_EQ(server.GetState(), Acceptor::eConnected);
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_INFO, "Accepted connection [Partner] on [" +
                                                  address.ToString() + "] successfully"));
    server.Listen();
    EXPECT_EQ(server_.ticks, 1) << "Listen ticks the connected client's endpoint";

    // Nobody listens while the first client is connected.
    auto second = MakeClient(address, "Second");
    ASSERT_TRUE(RunUntil(em_, [&] { return second->sink.failures == 1; }));
    EXPECT_EQ(second->sink.ups, 0);

    first.reset();
    ASSERT_TRUE(RunUntil(em_, [&] { return server_.closes == 1; }));
    EXPECT_EQ(server.GetState(), Acceptor::eIdle);
    EXPECT_THROW(server.Endpoint(), CClientConnectorDisconnectedException);
    EXPECT_EQ(server_.destroyed, 0) << "the endpoint stays until the next client";
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_WARN,
                         "Connection [Partner] has been closed.  Waiting for reconnection."));

    server.Listen();
    EXPECT_EQ(server.GetState(), Acceptor::eListening);
    TestClock().Advance_ms(10001);
    second->connector->Connect(false);
    ASSERT_TRUE(RunUntil(em_, [&] { return second->sink.ups == 1 && server_.inits == 2; }));
    EXPECT_EQ(server_.destroyed, 1);
    EXPECT_EQ(server.Endpoint()->Id(), 2);
    second->connector->Endpoint()->Send(3, "second");
    ASSERT_TRUE(RunUntil(em_, [&] { return second->record.QuoteCount() == 1; }));
    EXPECT_EQ(server_.Quote(0).first, 2);
}

TEST_P(EndpointAcceptorTest, ReplacingAcceptorHandsTheLinkToEachNewClient) {
    const BTLIpcAddress address = StableAddress(GetParam(), "replacing");
    TSingleClientAcceptorDR<QuoteEndpoint> server("Status", &em_, address, &server_);
    EXPECT_THROW(server.Endpoint(), CClientConnectorDisconnectedException);

    auto first = MakeClient(address, "First");
    ASSERT_TRUE(RunUntil(em_, [&] { return first->sink.ups == 1 && server_.inits == 1; }));
    first->connector->Endpoint()->Send(1, "first");
    ASSERT_TRUE(RunUntil(em_, [&] { return first->record.QuoteCount() == 1; }));

    auto second = MakeClient(address, "Second");
    ASSERT_TRUE(RunUntil(em_, [&] {
        return second->sink.ups == 1 && server_.inits == 2 && first->sink.downs == 1;
    }));
    EXPECT_EQ(server_.destroyed, 1) << "the first client's endpoint was destroyed";
    EXPECT_EQ(server.Endpoint()->Id(), 2);
    second->connector->Endpoint()->Send(2, "second");
    ASSERT_TRUE(RunUntil(em_, [&] { return second->record.QuoteCount() == 1; }));
    EXPECT_EQ(server_.Quote(1).first, 2);

    // After the link closes, the old endpoint is still served out.
    second.reset();
    ASSERT_TRUE(RunUntil(em_, [&] { return server_.closes == 1; }));
    EXPECT_EQ(server.Endpoint()->Id(), 2);
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_WARN,
                         "Connection [Status] has been closed.  Waiting for reconnection."));
}

TEST_P(EndpointAcceptorTest, MultiClientAcceptorServesManyAndReleasesClosedOnTheTimer) {
    const BTLIpcAddress address = StableAddress(GetParam(), "audit");
    TMultiClientAcceptor<QuoteServerEndpoint> server("AuditServer", &em_, address, &server_);
    constexpr int kClients = 6;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(MakeClient(address, "Audit"));
    {
        // The clients' owners retry as they would; shared-memory connections made from one
        // thread within one millisecond may collide on their names and need a second attempt.
        Ticker owners(em_, 5, [&] {
            TestClock().Advance_ms(10001);
            for (auto& c : clients) c->connector->Connect(false);
        });
        ASSERT_TRUE(RunUntil(em_, [&] {
            for (auto& c : clients) {
                if (c->sink.ups != 1) return false;
            }
            return server.GetLiveCount() == kClients;
        }));
    }
    for (int i = 0; i < kClients; ++i) clients[i]->connector->Endpoint()->Send(i, "audit");
    ASSERT_TRUE(RunUntil(em_, [&] {
        for (auto& c : clients) {
            if (c->record.QuoteCount() != 1) return false;
        }
        return true;
    }));
    for (int i = 0; i < kClients; ++i) EXPECT_EQ(clients[i]->record.Quote(0).second.seq, 1000 + i);
    server.OnTimer();
    EXPECT_EQ(server_.ticks, kClients);

    clients[2].reset();
    ASSERT_TRUE(RunUntil(em_, [&] { return server_.closes == 1; }));
    EXPECT_EQ(server.GetLiveCount(), kClients - 1u);
    EXPECT_EQ(server.GetPendingCount(), 1u);
    EXPECT_EQ(server_.destroyed, 0) << "released on the next timer only";
    QuoteServerEndpoint stranger(&server_);
    server.OnEndpointClosed(&stranger);  // not in the map: ignored
    EXPECT_EQ(server.GetLiveCount(), kClients - 1u);
    EXPECT_EQ(server.GetPendingCount(), 1u);

    server.OnTimer();
    EXPECT_EQ(server_.destroyed, 1);
    EXPECT_EQ(server.GetPendingCount(), 0u);
    EXPECT_EQ(server_.ticks, 2 * kClients - 1);
}

TEST_P(EndpointAcceptorTest, MultiClientAcceptorReleasesEveryClientWhenDestroyed) {
    const BTLIpcAddress address = StableAddress(GetParam(), "audit2");
    auto server = std::make_unique<TMultiClientAcceptor<QuoteServerEndpoint>>("AuditServer", &em_,
                                                                              address, &server_);
    // One client at a time: two shared-memory connects from one thread within the same
    // millisecond would share a connection name.
    auto a = MakeClient(address, "A");
    ASSERT_TRUE(RunUntil(em_, [&] { return a->sink.ups == 1; }));
    auto b = MakeClient(address, "B");
    ASSERT_TRUE(RunUntil(em_, [&] { return b->sink.ups == 1; }));
    ASSERT_TRUE(RunUntil(em_, [&] { return server->GetLiveCount() == 2; }));
    server.reset();
    EXPECT_EQ(server_.destroyed, 2);
    ASSERT_TRUE(RunUntil(em_, [&] { return a->sink.downs == 1 && b->sink.downs == 1; }));
}

TEST_P(EndpointAcceptorTest, PingAndPartnerQueueSizeTravelThroughAConnectedPair) {
    const BTLIpcAddress address = StableAddress(GetParam(), "ping");
    TSingleClientAcceptor<QuoteEndpoint> server("Pair", &em_, address, &server_);
    auto client = MakeClient(address, "Pair");
    ASSERT_TRUE(RunUntil(em_, [&] { return client->sink.ups == 1 && server_.inits == 1; }));

    QuoteEndpoint* near = client->connector->Endpoint();
    near->Driver().Ping(0xC0FFEE);
    near->Driver().GetPartnerQueueSize();
    ASSERT_TRUE(RunUntil(em_, [&] {
        return client->record.pingReplies == 1 && client->record.partnerQueueSize >= 0;
    }));
    EXPECT_EQ(client->record.lastPing, 0xC0FFEEu);
    EXPECT_EQ(client->record.partnerQueueSize, 0) << "nothing waits unread at the server";

    // And the other way, from the server's endpoint.
    server.Endpoint()->Driver().Ping(42);
    server.Endpoint()->Driver().GetPartnerQueueSize();
    ASSERT_TRUE(
        RunUntil(em_, [&] { return server_.pingReplies == 1 && server_.partnerQueueSize >= 0; }));
    EXPECT_EQ(server_.lastPing, 42u);
}

TEST_P(EndpointAcceptorTest, ConnectorOrAcceptorPairConnectsTheTwoSides) {
    const BTLIpcAddress address = StableAddress(GetParam(), "ftol");
    using Link = TClientConnectorOrAcceptor<QuoteEndpoint>;
    LinkRecord connectingSide;
    // The listening side first: the connecting side's first attempt is made at construction.
    Link listening(Link::eAcceptor, "InterHandlerFTOL", &em_, address, &server_);
    Link connecting(Link::eConnector, "InterHandlerFTOL", &em_, address, &connectingSide);
    Ticker ticker(em_, 10, [&] {
        listening.OnTimer();
        connecting.OnTimer();
    });
    ASSERT_TRUE(RunUntil(em_, [&] {
        return connecting.GetConnector()->IsConnected() &&
               listening.GetAcceptor()->GetState() ==
                   TSingleClientAcceptor<QuoteEndpoint>::eConnected;
    }));
    connecting.Endpoint()->Send(5, "partner");
    ASSERT_TRUE(RunUntil(em_, [&] { return connectingSide.QuoteCount() == 1; }));
    EXPECT_EQ(listening.Endpoint()->Id(), 1);
    // The owner's timer ticks both endpoints through OnTimer.
    EXPECT_TRUE(RunUntil(em_, [&] { return server_.ticks > 0 && connectingSide.ticks > 0; }));
}

INSTANTIATE_TEST_SUITE_P(Transports, EndpointAcceptorTest, ::testing::Values("lx", "shmem", "tcp"));

class EndpointAcceptorFailureTest : public EndpointAcceptorTest {};

TEST_F(EndpointAcceptorFailureTest, WithoutAcceptorForTheProtocolNothingListens) {
    struct Case {
        const char* address;
        bool withEventManager;
    };
    for (const Case& c :
         {Case{"", true}, Case{"lx:localhost:kdep1", false}, Case{"shmem:localhost:bus", false}}) {
        SCOPED_TRACE(c.address);
        const BTLIpcAddress address(c.address);
        btl::BTLEventManager* em = c.withEventManager ? &em_ : nullptr;
        const std::string line =
            "Connection [Bad] unable to create acceptor on address [" + address.ToString() + "]";
        TSingleClientAcceptor<QuoteEndpoint> single("Bad", em, address, &server_);
        EXPECT_EQ(single.GetState(), TSingleClientAcceptor<QuoteEndpoint>::eFailed);
        single.Listen();
        EXPECT_EQ(single.GetState(), TSingleClientAcceptor<QuoteEndpoint>::eFailed);
        EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_ERROR, line));
        TSingleClientAcceptorDR<QuoteEndpoint> replacing("Bad", em, address, &server_);
        EXPECT_EQ(replacing.GetIpcAcceptor(), nullptr);
        TMultiClientAcceptor<QuoteServerEndpoint> multi("Bad", em, address, &server_);
        EXPECT_EQ(multi.GetIpcAcceptor(), nullptr);
        multi.OnTimer();
        EXPECT_EQ(multi.GetIpcAcceptor(), nullptr);
    }
}

TEST_F(EndpointAcceptorFailureTest, RefusedListenIsTriedAgainOnTheNextTick) {
    const BTLIpcAddress address("lx:localhost:taken");
    auto holder = std::make_unique<btl::BTLIpcLxAcceptor>();
    transporttest::RecordingAcceptorSink held;
    ASSERT_TRUE(holder->Listen(address, &held));

    using Acceptor = TSingleClientAcceptor<QuoteEndpoint>;
    Acceptor single("Dup", &em_, address, &server_);
    EXPECT_EQ(single.GetState(), Acceptor::eIdle);
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_WARN,
                         "Connection [Dup] unable to listen for connections on "
                         "[Lx-localhost:taken] - will retry shortly"));
    single.Listen();
    EXPECT_EQ(single.GetState(), Acceptor::eIdle);

    holder.reset();
    single.Listen();
    EXPECT_EQ(single.GetState(), Acceptor::eListening);

    // The replacing acceptor has no owner's tick: it retries from a timer of its own.
    const BTLIpcAddress status("lx:localhost:taken3");
    holder = std::make_unique<btl::BTLIpcLxAcceptor>();
    ASSERT_TRUE(holder->Listen(status, &held));
    TSingleClientAcceptorDR<QuoteEndpoint> replacing("DupStatus", &em_, status, &server_);
    EXPECT_TRUE(log_.Has(btl::LOG_LEVEL_WARN,
                         "Connection [DupStatus] unable to listen for connections on "
                         "[Lx-localhost:taken3] - will retry shortly"));
    holder.reset();
    ASSERT_TRUE(RunUntil(em_, [&] {
        return log_.Has(btl::LOG_LEVEL_MESG,
                        "Connection [DupStatus] listening for connections on "
                        "[Lx-localhost:taken3]...");
    }));
    auto statusClient = MakeClient(status, "StatusClient");
    ASSERT_TRUE(RunUntil(em_, [&] { return statusClient->sink.ups == 1; }));
    EXPECT_EQ(replacing.Endpoint()->Id(), server_.inits);

    // The multi-client acceptor retries from its timer once the address is free again.
    const BTLIpcAddress other("lx:localhost:taken2");
    holder = std::make_unique<btl::BTLIpcLxAcceptor>();
    ASSERT_TRUE(holder->Listen(other, &held));
    TMultiClientAcceptor<QuoteServerEndpoint> retrying("DupAudit", &em_, other, &server_);
    holder.reset();
    retrying.OnTimer();
    auto client = MakeClient(other, "Late");
    ASSERT_TRUE(RunUntil(em_, [&] { return client->sink.ups == 1; }));
    EXPECT_EQ(retrying.GetLiveCount(), 1u);
}

TEST_F(EndpointAcceptorFailureTest, ConnectorOrAcceptorOfAnotherKindThrowsOnUse) {
    using Link = TClientConnectorOrAcceptor<QuoteEndpoint>;
    Link odd(static_cast<Link::EKind>(2), "Odd", &em_, BTLIpcAddress("lx:localhost:odd"), &server_);
    EXPECT_EQ(odd.GetConnector(), nullptr);
    EXPECT_EQ(odd.GetAcceptor(), nullptr);
    try {
        odd.OnTimer();
        ADD_FAILURE() << "OnTimer on a bad kind";
    } catch (const CClientConnectorOrAcceptorBadTypeException& e) {
        EXPECT_STREQ(e.what(),
                     "TClientConnectorOrAcceptor is neither connector nor acceptor: OnTimer");
    }
    try {
        odd.Endpoint();
        ADD_FAILURE() << "Endpoint on a bad kind";
    } catch (const CClientConnectorOrAcceptorBadTypeException& e) {
        EXPECT_STREQ(e.what(),
                     "TClientConnectorOrAcceptor is neither connector nor acceptor: Endpoint()");
    }
    EXPECT_STREQ(CClientConnectorOrAcceptorBadTypeException().what(),
                 "TClientConnectorOrAcceptor is neither connector nor acceptor");
    EXPECT_STREQ(CClientConnectorDisconnectedException().what(), "Client Connector Disconnected");
}

}  // namespace
