// Contributor connections: the length and first-byte checks, the maintenance pass with its
// inactivity check, and the bound on unread replies, over real loopback connections.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SocketTestSupport.h"
#include "TCPServer.h"
#include "TcpInTestSupport.h"

using sockettest::BoundPort;
using sockettest::RawPeer;
using sockettest::RunUntil;
using tcpintest::Body;
using tcpintest::Frame;
using tcpintest::TakeFrames;

namespace {

// Records each message and, unless told otherwise, answers it with "ACK.+".
class Sink : public ITcpInMessageSink {
public:
    std::vector<std::string> messages;
    std::vector<std::string> peers;
    bool reply = true;

    void OnContributorMessage(const char* body, uint32_t length, CTCPClient& client) override {
        messages.emplace_back(body, length);
        peers.push_back(client.GetPeerAddress());
        if (reply) client.SendReply("ACK.+", 5);
    }
};

class TCPServerTest : public ::testing::Test {
protected:
    void Start(bool inactivity = false, int32_t interval = 60) {
        server_ = std::make_unique<CTCPServer>(sink_, inactivity, interval);
        ASSERT_TRUE(server_->Start("0"));
        port_ = BoundPort(server_->GetSocket());
    }
    void TearDown() override {
        server_.reset();
        EXPECT_TRUE(sockettest::Drain(em_));
    }
    bool WaitClosed(RawPeer& peer) {
        bool closed = false;
        return RunUntil(em_, [&] {
            peer.ReadAvailable(&closed);
            return closed;
        });
    }

    sockettest::LogCapture log_;
    btl::BTLEventManager em_;
    Sink sink_;
    std::unique_ptr<CTCPServer> server_;
    int port_ = 0;
};

const char* const kLengthWarning =
    "A client attempted to send a message whose length [%d] would have exceeded the maximum "
    "message length [1048576]. The client will be disconnected. This warning may also be issued "
    "if an alien client attempts to communicate with the TCP Input handler.";

std::string LengthWarning(uint32_t length) {
    std::string text = kLengthWarning;
    text.replace(text.find("%d"), 2, std::to_string(static_cast<int32_t>(length)));
    return text;
}

TEST_F(TCPServerTest, AcceptedMessagesReachTheSinkAndAreAnsweredOnTheirConnection) {
    Start();
    RawPeer a(port_);
    RawPeer b(port_);
    ASSERT_TRUE(RunUntil(em_, [&] { return server_->GetClientCount() == 2; }));
    EXPECT_TRUE(log_.Mentions("Client L:"));
    ASSERT_TRUE(a.Write(Frame(Body("FS 11 RS GS R1 RS BID US 1.5 FS"))));
    ASSERT_TRUE(b.Write(Frame(Body("GS R2 FS"))));
    std::string fromA, fromB;
    ASSERT_TRUE(RunUntil(em_, [&] {
        fromA += a.ReadAvailable();
        fromB += b.ReadAvailable();
        return fromA.size() == 9 && fromB.size() == 9;
    }));
    EXPECT_EQ(TakeFrames(fromA), (std::vector<std::string>{"ACK.+"}));
    EXPECT_EQ(sink_.peers, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
}

TEST_F(TCPServerTest, LengthsOutsideTwoToOneMebibyteAndForeignFirstBytesCloseTheConnection) {
    Start();
    const struct {
        std::string bytes;
        std::string warning;
    } refused[] = {
        {Frame("", 0), LengthWarning(0)},
        {Frame("\x1C", 1), LengthWarning(1)},
        {Frame("", 0x100000), LengthWarning(0x100000)},
        {Frame("", 0xFFFFFFFF), LengthWarning(0xFFFFFFFF)},
        {Frame("\x1E"
               "R1\x1C"),
         "A client attempted to send a message whose signature was invalid or an alien client "
         "attempted to communicate with the TCP Input handler. The client will be disconnected."},
        {Frame("GET / HTTP/1.0"), ""},
    };
    for (const auto& c : refused) {
        log_.Clear();
        RawPeer peer(port_);
        ASSERT_TRUE(peer.Write(c.bytes));
        ASSERT_TRUE(WaitClosed(peer));
        if (!c.warning.empty()) {
            EXPECT_TRUE(log_.Has(c.warning)) << c.warning;
        }
    }
    EXPECT_TRUE(sink_.messages.empty());
    // The closed ones stay counted until the maintenance pass.
    EXPECT_EQ(server_->GetClientCount(), std::size(refused));
    server_->CheckClients();
    EXPECT_EQ(server_->GetClientCount(), 0u);

    // The largest length accepted, and the smallest.
    RawPeer peer(port_);
    std::string big = "\x1D" + std::string(0xFFFFE, 'x');
    ASSERT_TRUE(peer.Write(Frame(big) + Frame("\x1D\x1C")));
    ASSERT_TRUE(RunUntil(em_, [&] { return sink_.messages.size() == 2; }));
    EXPECT_EQ(sink_.messages[0].size(), 0xFFFFFu);
    EXPECT_EQ(sink_.messages[1], "\x1D\x1C");
}

TEST_F(TCPServerTest, SilentConnectionsAreClosedOnEveryFifthTickOnceOlderThanTheInterval) {
    Start(true, 60);
    RawPeer quiet(port_);
    ASSERT_TRUE(RunUntil(em_, [&] { return server_->GetClientCount() == 1; }));
    const int64_t accepted = server_->GetClients()[0]->GetLastActivity();
    // Exactly the interval old: kept.
    for (int tick = 0; tick < 5; ++tick) server_->CheckClients(accepted + 60);
    EXPECT_EQ(server_->GetClientCount(), 1u);
    // Older, but only on the fifth tick.
    for (int tick = 0; tick < 4; ++tick) server_->CheckClients(accepted + 61);
    EXPECT_EQ(server_->GetClientCount(), 1u);
    server_->CheckClients(accepted + 61);
    EXPECT_EQ(server_->GetClientCount(), 0u);
    EXPECT_TRUE(log_.Has(
        "Closing inactive client connection [127.0.0.1].  (Handler is configured to require "
        "messages or pings to be sent every 60 seconds.)"));
    EXPECT_TRUE(WaitClosed(quiet));
}

TEST_F(TCPServerTest, WithoutTheInactivityCheckSilentConnectionsStay) {
    Start(false);
    RawPeer quiet(port_);
    ASSERT_TRUE(RunUntil(em_, [&] { return server_->GetClientCount() == 1; }));
    for (int tick = 0; tick < 20; ++tick) server_->CheckClients(INT64_MAX / 2);
    EXPECT_EQ(server_->GetClientCount(), 1u);
}

TEST_F(TCPServerTest, AContributorThatNeverReadsItsRepliesIsDisconnected) {
    Start();
    RawPeer greedy(port_);
    const int small = 4096;
    setsockopt(greedy.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(RunUntil(em_, [&] { return server_->GetClientCount() == 1; }));
    // Small socket buffers on both sides, so that the replies queue up in the handler soon.
    const int fd = server_->GetClients()[0]->GetSocket();
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string ping = Frame(Body("FS 01 RS GS FS"));
    std::string burst;
    for (int i = 0; i < 2000; ++i) burst += ping;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop && greedy.Write(burst)) {
        }
    });
    const bool disconnected = RunUntil(
        em_, [&] { return !server_->GetClients()[0]->IsOpen(); }, std::chrono::seconds(60));
    stop = true;
    shutdown(greedy.Fd(), SHUT_RDWR);
    writer.join();
    EXPECT_TRUE(disconnected);
    EXPECT_TRUE(log_.Mentions("Client [127.0.0.1] does not read its replies"));
}

}  // namespace
