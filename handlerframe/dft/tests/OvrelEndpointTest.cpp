// The Ovrel feedback endpoint against a peer codec over a channel that splits frames: the
// connect handshake, feedback passed from the peer only, throttled error lines for other
// sources, and sends that need a peer.

#include <HandlerFrame/OvrelEndpoint.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroTesting/FakeIpcChannel.h>
#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nvlhand::impl::COvrelEndpoint;
using plexaro::testing::FakeChannelOptions;
using plexaro::testing::FakeIpcChannel;
using plexaro::testing::LogCapture;

struct RecordingHost : nvlhand::impl::IOvrelFeedbackHost {
    void OnAsyncFeedbackConnect(std::int32_t source) override {
        events.push_back("connect " + std::to_string(source));
    }
    void OnOvrelPeerDisconnect(std::int32_t peer) override {
        events.push_back("gone " + std::to_string(peer));
    }
    void OnOvrelContributionState(std::int32_t source, ovrel::EOutputHandlerState state) override {
        events.push_back("state " + std::to_string(source) + " " + std::to_string(state));
    }
    void OnOvrelACKMessage(std::int32_t source, const std::string& record, std::int32_t sequence,
                           int value, bool flag) override {
        events.push_back("ack " + std::to_string(source) + " " + record + " " +
                         std::to_string(sequence) + " " + std::to_string(value) +
                         (flag ? " t" : " f"));
    }
    void OnOvrelThrottleMessage(std::int32_t source, const std::string& record,
                                std::int32_t sequence, int v1, int, int, int, int v5) override {
        events.push_back("throttle " + std::to_string(source) + " " + record + " " +
                         std::to_string(sequence) + " " + std::to_string(v1) + " " +
                         std::to_string(v5));
    }
    void OnOvrelNAKMessage(std::int32_t source, const std::string& record, std::int32_t sequence,
                           int code) override {
        events.push_back("nak " + std::to_string(source) + " " + record + " " +
                         std::to_string(sequence) + " " + std::to_string(code));
    }
    void OnOvrelInputStatusMessage(std::int32_t, const ovrel::COvrelStatusData&, bool) override {
        events.push_back("input status");
    }
    void OnOvrelOutputStatusPage(std::int32_t, const ovrel::COvrelStatusPage&) override {
        events.push_back("output status");
    }
    std::vector<std::string> events;
};

// What the peer handlers receive (all share one sink): the sender and the message.
struct PeerSink : ovrel::IOvrelResponseSink {
    void OnReadyToWrite() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override {}
    void OnOvrelConnect(std::int32_t to, bool reply) override {
        events.push_back("connect " + std::to_string(to) + (reply ? " reply" : ""));
    }
    void OnOvrelContributionState(std::int32_t, ovrel::EOutputHandlerState) override {}
    void OnOvrelACK(std::int32_t to, const std::string& record, std::int32_t sequence, int,
                    bool) override {
        events.push_back("ack " + std::to_string(to) + " " + record + " " +
                         std::to_string(sequence));
    }
    void OnOvrelThrottle(std::int32_t, const std::string&, std::int32_t, int, int, int, int,
                         int) override {}
    void OnOvrelNAK(std::int32_t to, const std::string& record, std::int32_t sequence,
                    int code) override {
        events.push_back("nak " + std::to_string(to) + " " + record + " " +
                         std::to_string(sequence) + " " + std::to_string(code));
    }
    void OnOvrelInputStatus(std::int32_t, const ovrel::COvrelStatusData&, bool) override {}
    void OnOvrelOutputStatus(std::int32_t, const ovrel::COvrelStatusPage&) override {}
    std::vector<std::string> events;
};

// The endpoint as handler 10 and peer handlers 5, 6, 7 and 9, each on its own link to a
// stand-in Kernel that routes by handler ID.
struct Link {
    static constexpr std::int32_t c_self = 10;
    static constexpr std::int32_t c_peerIds[4] = {5, 6, 7, 9};

    Link() : endpoint(&host) {
        endpoint.Init_(nullptr, &self.A());
        router.AddLink(&self.B(), c_self);
        for (int i = 0; i < 4; ++i) {
            peers[i] = std::make_unique<ovrel::COvrelResponderCodec>(&others[i].A(), &peerSink);
            router.AddLink(&others[i].B(), c_peerIds[i]);
        }
    }
    ovrel::COvrelResponderCodec& Peer(std::int32_t id) {
        for (int i = 0; i < 4; ++i)
            if (c_peerIds[i] == id) return *peers[i];
        throw std::out_of_range("peer");
    }
    void Pump() {
        for (bool any = true; any;) {
            any = self.PumpOnce();
            for (auto& channel : others) any = channel.PumpOnce() || any;
        }
    }
    static FakeChannelOptions Options() {
        FakeChannelOptions options;
        options.maxReadPiece = 5;
        options.randomPieces = true;
        return options;
    }
    FakeIpcChannel self{Options()};
    FakeIpcChannel others[4];
    nvldata::testing::CTestKernelRouter router;
    RecordingHost host;
    COvrelEndpoint endpoint;
    PeerSink peerSink;
    std::unique_ptr<ovrel::COvrelResponderCodec> peers[4];
};

TEST(OvrelEndpoint, TheFirstConnectSetsThePeerAndOnlyItsFeedbackPasses) {
    LogCapture log;
    Link link;
    // Nothing goes out before a peer is known.
    link.endpoint.SendACK("R", 1, 0, false);
    link.endpoint.SendNAK("R", 1, 400);
    EXPECT_TRUE(link.self.A().Sent().empty());

    link.Peer(5).SendConnect(10, false);
    link.Pump();
    link.Peer(6).SendConnect(10, false);
    link.Peer(7).SendACK(10, "R", 3, 1, true);
    link.Peer(5).SendACK(10, "R", 4, 2, false);
    link.Peer(5).SendNAK(10, "R", 5, 420);
    link.Peer(5).SendThrottle(10, "R", 6, 1, 2, 3, 4, 5);
    link.Peer(5).SendContributionState(10, ovrel::EOutputHandlerState(1));
    link.Pump();
    EXPECT_EQ((std::vector<std::string>{"connect 5", "ack 5 R 4 2 f", "nak 5 R 5 420",
                                        "throttle 5 R 6 1 5", "state 5 1"}),
              link.host.events);
    EXPECT_EQ(5, link.endpoint.GetPeer());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "Received ACK message for record [R] from invalid source [7]"));

    link.endpoint.SendNAK("R1", 9, 3);
    link.endpoint.SendConnect(5, true);
    link.Pump();
    EXPECT_EQ((std::vector<std::string>{"nak 10 R1 9 3", "connect 10 reply"}),
              link.peerSink.events);

    // Another handler's disconnect changes nothing; the peer's clears it for the next connect.
    link.endpoint.OnPeerDisconnected(6);
    EXPECT_EQ(5, link.endpoint.GetPeer());
    link.endpoint.OnPeerDisconnected(5);
    EXPECT_EQ(COvrelEndpoint::c_nNoPeer, link.endpoint.GetPeer());
    link.Peer(6).SendConnect(10, true);
    link.Pump();
    EXPECT_EQ(6, link.endpoint.GetPeer());
    EXPECT_EQ("gone 5", link.host.events.back());
}

TEST(OvrelEndpoint, RejectionsOfOneKindAreThrottled) {
    LogCapture log;
    Link link;
    link.Peer(5).SendConnect(10, false);
    link.Pump();
    for (int i = 0; i < 52; ++i)
        link.Peer(9).SendContributionState(10, ovrel::EOutputHandlerState(1));
    link.Pump();
    EXPECT_EQ(50, log.Count(btl::LOG_LEVEL_ERROR,
                            "Received contribution state message from invalid source [9]"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_WARN,
                           "Suppressing logging of invalid contribution state sources for 20 "
                           "minutes"));
    EXPECT_EQ(std::vector<std::string>{"connect 5"}, link.host.events);
}

TEST(OvrelEndpoint, SendingBeforeTheLinkIsUpThrows) {
    RecordingHost host;
    COvrelEndpoint endpoint(&host);
    EXPECT_THROW(endpoint.SendConnect(5, false), CClientConnectorDisconnectedException);
}

}  // namespace
