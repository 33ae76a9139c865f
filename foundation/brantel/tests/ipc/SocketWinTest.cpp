// The window-message TCP transport: a thread without an event manager connects, sends,
// receives and learns of the close through the messages in its queue.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcSocketWin.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"
#include "EventLoopTestSupport.h"
#include "TransportTestSupport.h"

using namespace std::chrono_literals;
using btl::BTLIpcAddress;
using btl::IBTLIpcIO;

namespace {

// The message loop of a user-interface thread: dispatches what is queued until `done()` holds
// or `timeout` has passed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        btl::MSG message;
        bool any = false;
        while (btl::PeekMessage(&message, true)) {
            btl::DispatchMessage(&message);
            any = true;
        }
        if (!any) std::this_thread::sleep_for(1ms);
    }
    return true;
}

BTLIpcAddress Loopback(uint16_t port) {
    return BTLIpcAddress(BTLIpcAddress::eProtocolTcp, "127.0.0.1", std::to_string(port));
}

// Records a channel's callbacks in order; reads everything that arrives.
struct OrderedSink : btl::IBTLIpcIOSink {
    IBTLIpcIO* io = nullptr;
    std::string received;
    std::string events;  // "r" per read callback with data, "c" per close
    int writes = 0;
    std::function<void()> onWrite;
    void OnIpcIORead() override {
        unsigned char buffer[65536];
        uint64_t count = 0;
        bool any = false;
        while (io->Read(buffer, sizeof buffer, count) == IBTLIpcIO::eIpcIOSuccess) {
            received.append(reinterpret_cast<const char*>(buffer), count);
            any = true;
        }
        if (any) events += 'r';
    }
    void OnIpcIOWrite() override {
        ++writes;
        if (onWrite) onWrite();
    }
    void OnIpcIOClose() override { events += 'c'; }
};

class SocketWinTest : public ::testing::Test {
protected:
    // The objects go first; their windows go once the thread has dispatched what was queued
    // for them.
    ~SocketWinTest() override {
        connected_.ios.clear();
        accepted_.ios.clear();
        connector_.reset();
        acceptor_.reset();
        PumpUntil([] { return !btl::HasQueuedMessages(); }, 5s);
    }

    // Listens on a loopback port through the factory's window-message acceptor and connects
    // to it with its connector; returns when both sides hold their channel.
    void ConnectPair() {
        acceptor_.reset(btl::BTLIpcFactory::CreateAcceptor(BTLIpcAddress::eProtocolTcp, true));
        ASSERT_NE(acceptor_, nullptr);
        ASSERT_TRUE(acceptor_->Listen(Loopback(0), &accepted_));
        const uint16_t port =
            static_cast<btl::BTLIpcSocketWinAcceptor*>(acceptor_.get())->GetBoundPort();
        connector_.reset(btl::BTLIpcFactory::CreateConnector(Loopback(port), true));
        ASSERT_NE(connector_, nullptr);
        EXPECT_EQ(connector_->GetHandle(), btl::kInvalidHandle);
        ASSERT_TRUE(connector_->Connect(Loopback(port), &connected_));
        ASSERT_TRUE(
            PumpUntil([&] { return connected_.successes == 1 && accepted_.ios.size() == 1; }));
        EXPECT_EQ(connected_.address, Loopback(port).ToString());
        client_ = connected_.Last();
        server_ = accepted_.Last();
        clientSink_.io = client_;
        serverSink_.io = server_;
        client_->SetSink(&clientSink_);
        server_->SetSink(&serverSink_);
    }

    static void WriteAll(IBTLIpcIO* io, const std::string& text) {
        uint64_t count = 0;
        ASSERT_EQ(
            io->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size(), count),
            IBTLIpcIO::eIpcIOSuccess);
        ASSERT_EQ(count, text.size());
    }

    eventlooptest::LogCapture logs_;
    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor_;
    std::unique_ptr<btl::IBTLIpcConnector> connector_;
    transporttest::RecordingAcceptorSink accepted_;
    transporttest::RecordingConnectorSink connected_;
    IBTLIpcIO* client_ = nullptr;
    IBTLIpcIO* server_ = nullptr;
    OrderedSink clientSink_;
    OrderedSink serverSink_;
};

TEST_F(SocketWinTest, ConnectSendReceiveAndCloseThroughTheMessageQueue) {
    ConnectPair();
    std::string peer;
    ASSERT_TRUE(server_->ReadRemoteName(peer));
    EXPECT_EQ(peer, "127.0.0.1");

    WriteAll(client_, "hello");
    ASSERT_TRUE(PumpUntil([&] { return serverSink_.received == "hello"; }));
    WriteAll(server_, "world");
    ASSERT_TRUE(PumpUntil([&] { return clientSink_.received == "world"; }));

    // Data sent right before the close is read before the close is reported, once.
    WriteAll(client_, "bye");
    client_->Close();
    EXPECT_FALSE(client_->IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return serverSink_.events.find('c') != std::string::npos; }));
    EXPECT_EQ(serverSink_.received, "hellobye");
    EXPECT_EQ(serverSink_.events.back(), 'c');
    EXPECT_EQ(serverSink_.events.find('c'), serverSink_.events.size() - 1);
    EXPECT_FALSE(server_->IsOpen());
    uint64_t count = 7;
    unsigned char byte;
    EXPECT_EQ(server_->Read(&byte, 1, count), IBTLIpcIO::eIpcIOClosed);
    EXPECT_EQ(count, 0u);
    // The closing side is not told of its own close.
    PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(clientSink_.events.find('c'), std::string::npos);
}

TEST_F(SocketWinTest, FullBuffersPushBackAndTheWriteNoticeComesBack) {
    ConnectPair();
    // The client writes 8 MB, waiting for a write notice whenever the socket is full, while
    // the server reads.
    const std::string chunk(65536, 'x');
    const size_t total = 8u << 20;
    size_t sent = 0;
    int blocked = 0;
    auto pushMore = [&] {
        while (sent < total) {
            uint64_t count = 0;
            const size_t size = std::min(chunk.size(), total - sent);
            const auto result =
                client_->Write(reinterpret_cast<const unsigned char*>(chunk.data()), size, count);
            if (result == IBTLIpcIO::eIpcIOWouldBlock) {
                ++blocked;
                return;
            }
            ASSERT_EQ(result, IBTLIpcIO::eIpcIOSuccess);
            sent += count;
        }
    };
    clientSink_.onWrite = pushMore;
    pushMore();
    ASSERT_TRUE(PumpUntil([&] { return serverSink_.received.size() == total; }));
    EXPECT_GT(blocked, 0);
    EXPECT_EQ(serverSink_.received, std::string(total, 'x'));
}

TEST_F(SocketWinTest, WorksUnderAnEventManagerToo) {
    btl::BTLEventManager em;
    btl::BTLIpcSocketWinAcceptor acceptor;
    ASSERT_TRUE(acceptor.Listen(Loopback(0), &accepted_));
    btl::BTLIpcSocketWinConnector connector;
    ASSERT_TRUE(connector.Connect(Loopback(acceptor.GetBoundPort()), &connected_));
    ASSERT_TRUE(transporttest::RunUntil(
        em, [&] { return connected_.successes == 1 && accepted_.ios.size() == 1; }));
    serverSink_.io = accepted_.Last();
    serverSink_.io->SetSink(&serverSink_);
    WriteAll(connected_.Last(), "via the event loop");
    ASSERT_TRUE(
        transporttest::RunUntil(em, [&] { return serverSink_.received == "via the event loop"; }));
}

TEST_F(SocketWinTest, NobodyListening) {
    // A port that was just free: the attempt fails through the sink, not at once.
    btl::BTLIpcSocketWinAcceptor probe;
    ASSERT_TRUE(probe.Listen(Loopback(0), &accepted_));
    const BTLIpcAddress address = Loopback(probe.GetBoundPort());
    probe.Close();

    btl::BTLIpcSocketWinConnector connector;
    ASSERT_TRUE(connector.Connect(address, &connected_));
    ASSERT_TRUE(PumpUntil([&] { return connected_.failures == 1; }));
    EXPECT_EQ(connected_.successes, 0);
    EXPECT_EQ(connected_.address, address.ToString());

    const BTLIpcAddress unknown(BTLIpcAddress::eProtocolTcp, "127.0.0.1", "no-such-service");
    EXPECT_FALSE(connector.Connect(unknown, &connected_));
    EXPECT_TRUE(logs_.Has(btl::LOG_LEVEL_ERROR,
                          "Failed to open socket, cannot resolve address " + unknown.ToString()));
}

TEST_F(SocketWinTest, PortInUseFailsAtOnce) {
    btl::BTLIpcSocketWinAcceptor first;
    ASSERT_TRUE(first.Listen(Loopback(0), &accepted_));
    const BTLIpcAddress address = Loopback(first.GetBoundPort());
    btl::BTLIpcSocketWinAcceptor second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.Listen(address, &accepted_));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(logs_.Has(btl::LOG_LEVEL_ERROR, "Failed to bind TCP listening socket to " +
                                                    address.ToString() +
                                                    ". Error : 98 (Address already in use)"));
    EXPECT_EQ(second.GetBoundPort(), 0);
}

// A channel whose notice dispatcher a test can call directly.
class ProbeChannel : public btl::BTLIpcIOSocketWin {
public:
    using BTLIpcIOSocketWin::Attach;
    using BTLIpcIOSocketWin::OnSocketMessage;
};

TEST_F(SocketWinTest, NoticesForAnotherOrAClosedSocketAreIgnored) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    ProbeChannel channel;
    OrderedSink sink;
    sink.io = &channel;
    channel.SetSink(&sink);
    channel.Attach(pair[0]);
    ASSERT_EQ(write(pair[1], "x", 1), 1);

    channel.OnSocketMessage(static_cast<uintptr_t>(pair[0]) + 1000,
                            btl::MakeSocketEventWord(btl::FD_READ, 0));
    channel.OnSocketMessage(static_cast<uintptr_t>(pair[0]) + 1000,
                            btl::MakeSocketEventWord(btl::FD_CLOSE, 0));
    EXPECT_EQ(sink.events, "");
    channel.OnSocketMessage(static_cast<uintptr_t>(pair[0]),
                            btl::MakeSocketEventWord(btl::FD_READ, 0));
    EXPECT_EQ(sink.events, "r");
    // An error with any event closes the channel.
    channel.OnSocketMessage(static_cast<uintptr_t>(pair[0]),
                            btl::MakeSocketEventWord(btl::FD_WRITE, ECONNRESET));
    EXPECT_EQ(sink.events, "rc");
    EXPECT_FALSE(channel.IsOpen());
    channel.OnSocketMessage(static_cast<uintptr_t>(pair[0]),
                            btl::MakeSocketEventWord(btl::FD_CLOSE, 0));
    EXPECT_EQ(sink.events, "rc");
    close(pair[1]);
}

TEST_F(SocketWinTest, AChannelGoneWithNoticesQueuedIsSafe) {
    ConnectPair();
    // Notices for the server's channel are queued, then the channel goes before they are
    // dispatched; dispatching them afterwards touches nothing of it.
    WriteAll(client_, "late");
    client_->Close();
    std::this_thread::sleep_for(50ms);
    accepted_.ios.clear();
    server_ = nullptr;
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(serverSink_.events, "");
}

}  // namespace
