// The window-message sockets over real loopback connections, driven by a real event loop.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "PlexaroSockets/GCBufStreamSocket.h"
#include "PlexaroSockets/GCSocket.h"
#include "SocketTestSupport.h"

using sockettest::BoundPort;
using sockettest::LogCapture;
using sockettest::RawPeer;
using sockettest::RunUntil;

namespace {

// Records its callbacks in order: s connect socket, c connect, w send-ready, x close.
class Stream : public GCBufStreamSocket {
public:
    std::string received;
    std::string events;
    int closes = 0;

protected:
    void OnData(const unsigned char* data, uint32_t length) override {
        received.append(reinterpret_cast<const char*>(data), length);
    }
    void OnConnectSocket(SOCKET) override { events += 's'; }
    void OnConnect() override { events += 'c'; }
    void OnSend() override {
        events += 'w';
        GCBufStreamSocket::OnSend();
    }
    void OnClose() override {
        events += 'x';
        ++closes;
    }
};

// Adopts every accepted connection into a Stream.
class Listener : public GCSocket {
public:
    std::vector<std::unique_ptr<Stream>> accepted;
    std::string events;

protected:
    void OnAcceptSocket(SOCKET) override { events += 'a'; }
    void OnAccept(SOCKET socket) override {
        events += 'A';
        auto stream = std::make_unique<Stream>();
        stream->Attach(socket);
        accepted.push_back(std::move(stream));
    }
};

// Leaves read notices unanswered while holding, as a connection does to push its peer back.
class HoldingStream : public GCBufStreamSocket {
public:
    bool holding = true;
    int notices = 0;
    std::string received;

    void Resume() {
        holding = false;
        ResumeReadNotices();
    }

protected:
    void OnReceive() override {
        ++notices;
        if (!holding) GCBufStreamSocket::OnReceive();
    }
    void OnData(const unsigned char* data, uint32_t length) override {
        received.append(reinterpret_cast<const char*>(data), length);
    }
};

class HoldingListener : public GCSocket {
public:
    std::unique_ptr<HoldingStream> accepted;

protected:
    void OnAccept(SOCKET socket) override {
        accepted = std::make_unique<HoldingStream>();
        accepted->Attach(socket);
    }
};

std::string HostName() {
    char name[201] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// Records the posted messages it receives, and whether one arrived inside another callback.
class Poster : public GCSocket {
public:
    std::vector<intptr_t> values;
    bool inCallback = false;
    bool nested = false;

    void PostFromCallback() {
        inCallback = true;
        PostMessage(0, 99);
        inCallback = false;
    }

protected:
    intptr_t OnPostedMessage(uintptr_t, intptr_t lParam) override {
        if (inCallback) nested = true;
        values.push_back(lParam);
        return 0;
    }
};

class GCSocketTest : public ::testing::Test {
protected:
    void StartListener() {
        ASSERT_TRUE(listener_->Listen("0"));
        port_ = BoundPort(listener_->GetSocket());
        ASSERT_NE(port_, 0);
    }

    void TearDown() override {
        listener_.reset();
        EXPECT_TRUE(sockettest::Drain(em_));
    }

    LogCapture log_;
    btl::BTLEventManager em_;
    std::unique_ptr<Listener> listener_ = std::make_unique<Listener>();
    int port_ = 0;
};

TEST_F(GCSocketTest, ConnectionCarriesBytesBothWaysAndReportsThePeersClose) {
    StartListener();
    EXPECT_TRUE(listener_->IsConnected());
    EXPECT_EQ(listener_->GetDescription(), "L:" + HostName() + ",0 R:n/a");

    Stream client;
    ASSERT_TRUE(client.Connect("127.0.0.1", std::to_string(port_).c_str()));
    EXPECT_TRUE(client.IsOpen());
    // Handed over before the connection is made: it waits and leaves once connected.
    ASSERT_TRUE(client.Send("hello ", 6));
    ASSERT_TRUE(client.Send("world", 5));
    ASSERT_TRUE(RunUntil(em_, [&] {
        return listener_->accepted.size() == 1 && listener_->accepted[0]->received == "hello world";
    }));
    EXPECT_EQ(listener_->events, "aA");
    EXPECT_EQ(client.events.substr(0, 3), "scw");
    EXPECT_TRUE(client.IsConnected());

    Stream& server = *listener_->accepted[0];
    const int clientPort = BoundPort(client.GetSocket());
    EXPECT_EQ(client.GetDescription(), "L:" + HostName() + "," + std::to_string(clientPort) +
                                           " R:127.0.0.1," + std::to_string(port_));
    EXPECT_EQ(server.GetDescription(), "L:" + HostName() + "," + std::to_string(port_) +
                                           " R:127.0.0.1," + std::to_string(clientPort));

    ASSERT_TRUE(server.Send("reply", 5));
    ASSERT_TRUE(RunUntil(em_, [&] { return client.received == "reply"; }));

    // Closing makes no callback on this side; the peer is told once.
    client.Close();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.Send("x", 1));
    ASSERT_TRUE(RunUntil(em_, [&] { return server.closes == 1; }));
    EXPECT_FALSE(server.IsConnected());
    EXPECT_FALSE(server.Send("late", 4));
    EXPECT_EQ(client.closes, 0);
}

TEST_F(GCSocketTest, DataArrivingWithTheCloseIsReadFirst) {
    StartListener();
    {
        RawPeer peer(port_);
        ASSERT_TRUE(peer.IsConnected());
        ASSERT_TRUE(peer.Write("last words"));
    }
    ASSERT_TRUE(RunUntil(em_, [&] {
        return listener_->accepted.size() == 1 && listener_->accepted[0]->closes == 1;
    }));
    EXPECT_EQ(listener_->accepted[0]->received, "last words");
    EXPECT_EQ(listener_->accepted[0]->events.back(), 'x');
}

TEST_F(GCSocketTest, SendQueueHoldsWhatThePeerDoesNotReadAndDrainsInOrder) {
    StartListener();
    RawPeer peer(port_);
    ASSERT_TRUE(RunUntil(em_, [&] { return listener_->accepted.size() == 1; }));
    Stream& server = *listener_->accepted[0];

    // Far more than the socket buffers take while the peer reads nothing.
    std::string expected;
    for (int block = 0; block < 512; ++block) {
        std::string chunk(64 * 1024, static_cast<char>('a' + block % 26));
        chunk[0] = static_cast<char>(block & 0xFF);
        ASSERT_TRUE(server.Send(chunk.data(), static_cast<uint32_t>(chunk.size())));
        expected += chunk;
    }
    EXPECT_GT(server.GetQueuedBytes(), 0u);

    std::string got;
    ASSERT_TRUE(RunUntil(em_, [&] {
        got += peer.ReadAvailable();
        return got.size() >= expected.size();
    }));
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(server.GetQueuedBytes(), 0u);
}

TEST_F(GCSocketTest, SendOnAClosedSocketFailsEvenWithDataStillQueued) {
    StartListener();
    RawPeer peer(port_);
    ASSERT_TRUE(RunUntil(em_, [&] { return listener_->accepted.size() == 1; }));
    Stream& server = *listener_->accepted[0];
    const std::string chunk(1024 * 1024, 'q');
    while (server.GetQueuedBytes() == 0) {
        ASSERT_TRUE(server.Send(chunk.data(), static_cast<uint32_t>(chunk.size())));
    }
    // The peer goes without reading: the server learns of it and keeps what was queued.
    peer.Close();
    ASSERT_TRUE(RunUntil(em_, [&] { return server.closes == 1; }));
    const uint64_t queued = server.GetQueuedBytes();
    EXPECT_GT(queued, 0u);
    EXPECT_FALSE(server.Send("more", 4));
    EXPECT_EQ(server.GetQueuedBytes(), queued);
    server.Close();
    EXPECT_EQ(server.GetQueuedBytes(), 0u);
}

TEST_F(GCSocketTest, UnansweredReadNoticeHoldsReadingUntilResumed) {
    HoldingListener listener;
    ASSERT_TRUE(listener.Listen("0"));
    RawPeer peer(BoundPort(listener.GetSocket()));
    ASSERT_TRUE(peer.Write("held"));
    ASSERT_TRUE(
        RunUntil(em_, [&] { return listener.accepted && listener.accepted->notices == 1; }));
    HoldingStream& s = *listener.accepted;
    // More data brings no further notice while the first is unanswered.
    ASSERT_TRUE(peer.Write(" back"));
    Poster marker;
    for (int turn = 0; turn < 20; ++turn) {
        marker.PostMessage(0, turn);
        ASSERT_TRUE(RunUntil(em_, [&] { return marker.values.size() == size_t(turn + 1); }));
    }
    EXPECT_EQ(s.notices, 1);
    s.Resume();
    ASSERT_TRUE(RunUntil(em_, [&] { return s.received == "held back"; }));
}

TEST_F(GCSocketTest, FailuresToListenOrConnectAreLoggedAndReturnFalse) {
    StartListener();
    const std::string busy = std::to_string(port_);

    GCSocket a;
    EXPECT_FALSE(a.Listen("no-such-service"));
    EXPECT_TRUE(log_.Has(
        "Failed to create listening socket on port no-such-service, bad port name/number."));
    EXPECT_FALSE(a.Listen(busy.c_str()));
    EXPECT_TRUE(log_.Has("Failed to bind listening socket, WSA Error : 98."));
    EXPECT_FALSE(a.Connect("127.0.0.1", "no-such-service"));
    EXPECT_TRUE(
        log_.Has("Failed to open socket, cannot resolve address 127.0.0.1:no-such-service"));
    EXPECT_FALSE(a.IsOpen());
}

TEST_F(GCSocketTest, RefusedConnectionIsReportedAsClose) {
    // A port that was free a moment ago and has nobody listening.
    int freePort = 0;
    {
        GCSocket probe;
        ASSERT_TRUE(probe.Listen("0"));
        freePort = BoundPort(probe.GetSocket());
    }
    Stream client;
    ASSERT_TRUE(client.Connect("127.0.0.1", std::to_string(freePort).c_str()));
    ASSERT_TRUE(RunUntil(em_, [&] { return client.closes == 1; }));
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.events, "x");
}

TEST(GCSocketStatic, ResolveAddress) {
    struct Case {
        const char* host;
        const char* port;
        bool ok;
        uint32_t address;  // host order
        uint16_t portNumber;
    } cases[] = {
        {nullptr, "0", true, INADDR_ANY, 0},
        {nullptr, "7777", true, INADDR_ANY, 7777},
        {"127.0.0.1", "7788", true, INADDR_LOOPBACK, 7788},
        {"10.1.2.3", "http", true, 0x0A010203, 80},
        {"localhost", "7789", true, INADDR_LOOPBACK, 7789},
        {nullptr, "no-such-service", false, 0, 0},
        {"1.2.3", "80", false, 0, 0},
        {nullptr, "70000", false, 0, 0},
    };
    for (const Case& c : cases) {
        sockaddr_in address{};
        address.sin_port = 1;
        EXPECT_EQ(GCSocket::ResolveAddress(c.host, c.port, address), c.ok) << c.port;
        if (!c.ok) continue;
        EXPECT_EQ(address.sin_family, AF_INET);
        EXPECT_EQ(ntohl(address.sin_addr.s_addr), c.address) << (c.host ? c.host : "(any)");
        EXPECT_EQ(ntohs(address.sin_port), c.portNumber) << c.port;
    }
}

TEST_F(GCSocketTest, FindFreePortSkipsTakenPorts) {
    StartListener();
    EXPECT_EQ(GCSocket::FindFreePort(port_, port_), 0);
    EXPECT_EQ(GCSocket::FindFreePort(port_ + 1, port_), 0);
    const int found = GCSocket::FindFreePort(port_, port_ + 50);
    EXPECT_GT(found, port_);
    EXPECT_LE(found, port_ + 50);
}

TEST_F(GCSocketTest, PostedMessagesArriveLaterInOrderAndAreDroppedOnceTheSocketIsGone) {
    Poster poster;
    ASSERT_TRUE(poster.PostMessage(0, 1));
    ASSERT_TRUE(poster.PostMessage(0, 2));
    poster.PostFromCallback();
    EXPECT_TRUE(poster.values.empty());
    ASSERT_TRUE(RunUntil(em_, [&] { return poster.values.size() == 3; }));
    EXPECT_EQ(poster.values, (std::vector<intptr_t>{1, 2, 99}));
    EXPECT_FALSE(poster.nested);

    // Messages still queued when their socket goes are dropped, not delivered to freed memory.
    auto gone = std::make_unique<Poster>();
    gone->PostMessage(0, 5);
    gone.reset();
    Poster after;
    after.PostMessage(0, 6);
    ASSERT_TRUE(RunUntil(em_, [&] { return after.values.size() == 1; }));
}

// The lowest descriptor number that is free now.
int LowestFreeDescriptor() {
    const int fd = dup(0);
    close(fd);
    return fd;
}

TEST_F(GCSocketTest, ListenerGoesOnAfterRunningOutOfDescriptors) {
    StartListener();
    RawPeer first(port_);
    ASSERT_TRUE(first.IsConnected());

    // The pending connection cannot be accepted while no descriptor is left.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(LowestFreeDescriptor());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const bool logged = RunUntil(em_, [&] {
        return log_.Has("Failed to accept new connection, closing socket. WSA Error : 24.");
    });
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(logged);
    EXPECT_TRUE(listener_->accepted.empty());
    EXPECT_TRUE(listener_->IsConnected());

    // Once descriptors are back, the waiting connection and later ones are accepted.
    RawPeer second(port_);
    ASSERT_TRUE(RunUntil(em_, [&] { return listener_->accepted.size() == 2; }));
    ASSERT_TRUE(first.Write("1"));
    ASSERT_TRUE(second.Write("2"));
    ASSERT_TRUE(RunUntil(em_, [&] {
        const std::string both =
            listener_->accepted[0]->received + listener_->accepted[1]->received;
        return both == "12" || both == "21";
    }));
}

}  // namespace
