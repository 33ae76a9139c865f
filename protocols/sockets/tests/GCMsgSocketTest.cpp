// The length-prefixed message socket over real loopback connections and a real event loop.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlexaroSockets/GCMsgSocket.h"
#include "SocketTestSupport.h"

using sockettest::BoundPort;
using sockettest::RawPeer;
using sockettest::RunUntil;

namespace {

// A body with its four-byte big-endian length.
std::string Frame(const std::string& body) {
    const uint32_t network = htonl(static_cast<uint32_t>(body.size()));
    return std::string(reinterpret_cast<const char*>(&network), 4) + body;
}

// Splits the complete frames at the front of `stream` off into bodies.
std::vector<std::string> TakeFrames(std::string& stream) {
    std::vector<std::string> bodies;
    while (stream.size() >= 4) {
        uint32_t network;
        std::memcpy(&network, stream.data(), 4);
        const uint32_t length = ntohl(network);
        if (stream.size() < 4 + static_cast<size_t>(length)) break;
        bodies.push_back(stream.substr(4, length));
        stream.erase(0, 4 + static_cast<size_t>(length));
    }
    return bodies;
}

// Records messages and checks; refuses lengths above `maxLength` and bodies starting with 'X'.
class Recorder : public GCMsgSocket {
public:
    std::vector<std::string> messages;
    int signatureChecks = 0;
    uint32_t maxLength = 1000;
    // Messages delivered while the read event that completed them was still running.
    bool deliveredInsideRead = false;
    bool hold = false;  // leave delivery to the test: OnMessage records only

protected:
    void OnReceive() override {
        m_inRead = true;
        GCMsgSocket::OnReceive();
        m_inRead = false;
    }
    void OnMessage(const char* body, uint32_t length) override {
        if (m_inRead) deliveredInsideRead = true;
        messages.emplace_back(body, length);
    }
    bool CheckLength(uint32_t length) override { return length <= maxLength; }
    bool CheckSignature(const char* body) override {
        ++signatureChecks;
        return body[0] != 'X';
    }

private:
    bool m_inRead = false;
};

class Listener : public GCSocket {
public:
    std::vector<std::unique_ptr<Recorder>> accepted;

protected:
    void OnAccept(SOCKET socket) override {
        accepted.push_back(std::make_unique<Recorder>());
        accepted.back()->Attach(socket);
    }
};

class GCMsgSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listener_->Listen("0"));
        port_ = BoundPort(listener_->GetSocket());
    }
    void TearDown() override {
        listener_.reset();
        EXPECT_TRUE(sockettest::Drain(em_));
    }
    Recorder& AcceptOne() {
        EXPECT_TRUE(RunUntil(em_, [&] { return listener_->accepted.size() == 1; }));
        return *listener_->accepted.at(0);
    }
    // Gives the loop a few turns so that bytes written so far arrive in reads of their own.
    void Turn() {
        RunUntil(
            em_, [] { return false; }, std::chrono::milliseconds(5));
    }

    sockettest::LogCapture log_;
    btl::BTLEventManager em_;
    std::unique_ptr<Listener> listener_ = std::make_unique<Listener>();
    int port_ = 0;
};

TEST_F(GCMsgSocketTest, MessagesSplitByteByByteOrPackedInOneReadArriveWholeAndInOrder) {
    RawPeer peer(port_);
    Recorder& socket = AcceptOne();
    const std::string split = Frame("split body");
    for (char c : split) {
        ASSERT_TRUE(peer.Write(std::string(1, c)));
        Turn();
    }
    ASSERT_TRUE(peer.Write(Frame("one") + Frame("Y") + Frame("three!") + Frame("")));
    ASSERT_TRUE(RunUntil(em_, [&] { return socket.messages.size() == 5; }));
    EXPECT_EQ(socket.messages, (std::vector<std::string>{"split body", "one", "Y", "three!", ""}));
    EXPECT_FALSE(socket.deliveredInsideRead);
    // Bodies of two bytes or more pass the signature check once; one-byte and empty ones never.
    EXPECT_EQ(socket.signatureChecks, 3);
}

TEST_F(GCMsgSocketTest, RefusedLengthOrSignatureClosesAndDropsWhatWasQueued) {
    {
        RawPeer peer(port_);
        Recorder& socket = AcceptOne();
        // Refused at the prefix: the body bytes behind it are never looked at.
        ASSERT_TRUE(peer.Write(Frame("good") + Frame(std::string(1001, 'a'))));
        ASSERT_TRUE(RunUntil(em_, [&] { return !socket.IsOpen(); }));
        Turn();
        EXPECT_TRUE(socket.messages.empty());  // the good one was queued, then discarded
        bool closed = false;
        ASSERT_TRUE(RunUntil(em_, [&] {
            peer.ReadAvailable(&closed);
            return closed;
        }));
    }
    listener_->accepted.clear();
    RawPeer peer(port_);
    Recorder& socket = AcceptOne();
    ASSERT_TRUE(peer.Write(Frame("Xy")));
    ASSERT_TRUE(RunUntil(em_, [&] { return !socket.IsOpen(); }));
    EXPECT_EQ(socket.signatureChecks, 1);
    EXPECT_FALSE(socket.Send("late", 4));
}

TEST_F(GCMsgSocketTest, RepliesAreFramedAndLeaveInOrderEvenWhenThePeerDoesNotRead) {
    RawPeer peer(port_);
    Recorder& socket = AcceptOne();
    ASSERT_TRUE(socket.Send("ACK.+", 5));
    ASSERT_TRUE(socket.SendWithTail("head", 4, "tail", 4));
    ASSERT_TRUE(socket.SendWithTail("solo", 4, "ignored", 0));
    // Far more than the socket buffers take while the peer does not read.
    const std::string big(60000, 'b');
    int sentBig = 0;
    while (socket.GetQueuedBytes() == 0 && sentBig < 1000) {
        ASSERT_TRUE(socket.Send(big.data(), static_cast<uint32_t>(big.size())));
        ++sentBig;
    }
    ASSERT_GT(socket.GetQueuedBytes(), 0u);
    // Once a frame waits, a small one goes behind it although the network might take it.
    ASSERT_TRUE(socket.Send("last", 4));

    std::string stream;
    std::vector<std::string> bodies;
    ASSERT_TRUE(RunUntil(em_, [&] {
        stream += peer.ReadAvailable();
        for (auto& body : TakeFrames(stream)) bodies.push_back(std::move(body));
        return !bodies.empty() && bodies.back() == "last";
    }));
    ASSERT_EQ(bodies.size(), static_cast<size_t>(3 + sentBig + 1));
    EXPECT_EQ(bodies[0], "ACK.+");
    EXPECT_EQ(bodies[1], "headtail");
    EXPECT_EQ(bodies[2], "solo");
    for (int i = 0; i < sentBig; ++i) EXPECT_EQ(bodies[3 + i], big);
    EXPECT_EQ(socket.GetQueuedBytes(), 0u);

    socket.Close();
    EXPECT_FALSE(socket.Send("x", 1));
}

// A peer that floods one connection while delivery lags: the socket stops reading at its bound
// (TCP holds the peer back) and takes everything, in order, once delivery catches up.
class SlowDelivery : public GCMsgSocket {
public:
    size_t maxWaiting = 0;
    std::vector<uint32_t> order;

protected:
    void OnMessage(const char* body, uint32_t length) override {
        maxWaiting = std::max(maxWaiting, GetWaitingMessages());
        uint32_t n = 0;
        std::memcpy(&n, body, 4);
        order.push_back(n);
    }
};

TEST_F(GCMsgSocketTest, AFloodStopsReadingAtTheBoundAndLosesNothing) {
    class FloodListener : public GCSocket {
    public:
        std::unique_ptr<SlowDelivery> accepted;

    protected:
        void OnAccept(SOCKET socket) override {
            accepted = std::make_unique<SlowDelivery>();
            accepted->Attach(socket);
        }
    } flood;
    ASSERT_TRUE(flood.Listen("0"));
    RawPeer peer(BoundPort(flood.GetSocket()));
    ASSERT_TRUE(RunUntil(em_, [&] { return flood.accepted != nullptr; }));
    constexpr uint32_t kCount = 20000;
    std::string all;
    for (uint32_t i = 0; i < kCount; ++i) all += Frame(std::string(reinterpret_cast<char*>(&i), 4));
    std::thread writer([&] { peer.Write(all); });
    const bool all_delivered = RunUntil(
        em_, [&] { return flood.accepted->order.size() == kCount; }, std::chrono::seconds(60));
    if (!all_delivered) shutdown(peer.Fd(), SHUT_RDWR);
    writer.join();
    ASSERT_TRUE(all_delivered);
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(flood.accepted->order[i], i);
    EXPECT_LE(flood.accepted->maxWaiting, GCMsgSocket::kMaxWaitingMessages + 2048 / 6);
}

}  // namespace
