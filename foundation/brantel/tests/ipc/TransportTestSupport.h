#pragma once

// Shared pieces of the transport tests: running an event loop until a condition holds, sinks
// that record what connectors, acceptors and channels report, a typed message, and a framed
// echo server that runs in a child process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcIO.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLPersist.h"
#include "Brantel/BTLWaitableTimer.h"
#include "EventLoopTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"
#include "PlexaroTesting/RunUntil.h"

namespace transporttest {

using ::RunUntil;

using namespace std::chrono_literals;

// A window-message socket's window goes once its thread has dispatched what was queued for it:
// a test whose sockets are gone dispatches the rest, so that no window outlives it.
inline void DispatchQueuedMessages(btl::BTLEventManager& em) {
    RunUntil(
        em, [] { return !btl::HasQueuedMessages(); }, std::chrono::seconds(5));
}

// Owns what it is handed: deletes the channels it holds when it goes away.
struct IOHolder {
    std::vector<std::unique_ptr<btl::IBTLIpcIO>> ios;
    btl::IBTLIpcIO* Last() const { return ios.empty() ? nullptr : ios.back().get(); }
};

struct RecordingConnectorSink : btl::IBTLIpcConnectorSink, IOHolder {
    int successes = 0;
    int failures = 0;
    std::string address;
    std::function<void(btl::IBTLIpcIO*)> onSuccess;
    void OnIpcConnectSuccess(const btl::BTLIpcAddress& a, btl::IBTLIpcIO* io) override {
        ++successes;
        address = a.ToString();
        ios.emplace_back(io);
        if (onSuccess) onSuccess(io);
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress& a) override {
        ++failures;
        address = a.ToString();
    }
};

struct RecordingAcceptorSink : btl::IBTLIpcAcceptorSink, IOHolder {
    std::function<void(btl::IBTLIpcIO*)> onAccept;
    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        ios.emplace_back(io);
        if (onAccept) onAccept(io);
    }
};

// Records a channel's callbacks; reads everything that arrives unless told not to.
struct RecordingIOSink : btl::IBTLIpcIOSink {
    btl::IBTLIpcIO* io = nullptr;
    std::string received;
    int reads = 0;
    int writes = 0;
    int closes = 0;
    bool readData = true;
    std::function<void()> onRead;
    void OnIpcIORead() override {
        ++reads;
        if (onRead) onRead();
        if (!readData) return;
        unsigned char buffer[65536];
        uint64_t count = 0;
        while (io->Read(buffer, sizeof buffer, count) == btl::IBTLIpcIO::eIpcIOSuccess) {
            received.append(reinterpret_cast<const char*>(buffer), count);
        }
    }
    void OnIpcIOWrite() override { ++writes; }
    void OnIpcIOClose() override { ++closes; }
};

// A message with typed fields, as the system's codecs stream them.
class QuoteMsg : public btl::IBTLIpcMsg {
public:
    static constexpr uint32_t kId = 4711;
    int32_t seq = 0;
    double price = 0;
    uint64_t stamp = 0;
    std::string symbol;

    uint32_t GetMsgId() const override { return kId; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteInt(seq);
        out.WriteDouble(price);
        out.WriteUInt64(stamp);
        out << symbol;
    }
    void Stream(btl::IBTLInStream& in) override {
        in.ReadInt(seq);
        in.ReadDouble(price);
        in.ReadUInt64(stamp);
        in >> symbol;
    }
};

// The reply the echo server makes of a quote.
inline QuoteMsg EchoOf(const QuoteMsg& q) {
    QuoteMsg r;
    r.seq = q.seq + 1000;
    r.price = q.price * 2;
    r.stamp = ~q.stamp;
    r.symbol = q.symbol + "/echo";
    return r;
}

// Reads quotes from a driver and, when it echoes, answers each one.
struct QuoteSink : btl::IBTLIpcMsgDriverExSink {
    bool echo = false;
    std::vector<QuoteMsg> quotes;
    int closes = 0;
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        if (msgId != QuoteMsg::kId) return;
        QuoteMsg q;
        driver->ReadMsg(&q);
        quotes.push_back(q);
        if (echo) driver->WriteMsg(EchoOf(q));
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { ++closes; }
};

// What every transport test holds: its log lines (every level), a private installation (and so
// run folder), an event manager, and sinks that record what acceptors and connectors hand over.
class TransportFixture {
protected:
    TransportFixture() { btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG); }

    // Registers `connector`, starts it on `address` and runs the loop until the outcome; true
    // when the connection was made.
    bool ConnectWith(btl::IBTLIpcConnector& connector, const btl::BTLIpcAddress& address) {
        em_.RegisterObject(&connector, &connector);
        if (!connector.Connect(address, &connected_)) return false;
        return RunUntil(em_, [&] { return connected_.successes + connected_.failures > 0; }) &&
               connected_.successes == 1;
    }

    eventlooptest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    btl::BTLEventManager em_;
    RecordingAcceptorSink accepted_;
    RecordingConnectorSink connected_;
};

// The body of a child process: listens on `addressText`, tells the parent on `readyFd` (the
// bound TCP port as two bytes, 0 for other protocols), echoes the quotes of one client and
// ends when that client goes. Exit code 0 when it served a client that sent `expected` quotes
// (any number when expected < 0).
int RunEchoServer(const std::string& addressText, int readyFd, int expected);

// The bound port of a TCP acceptor, or 0.
uint16_t BoundPort(btl::IBTLIpcAcceptor* acceptor);

// A non-blocking raw socket connected to the server at `address` (a local channel's socket
// file or 127.0.0.1:port for TCP); -1 on failure.
int RawConnect(const btl::BTLIpcAddress& address);

// Reads exactly `count` bytes from a raw socket, waiting up to `timeout`; short when it
// cannot.
std::string RawRead(int fd, size_t count, std::chrono::milliseconds timeout = 10s);
bool RawWrite(int fd, const std::string& bytes);

// The address of a protocol ("lx" or "tcp") with a name unique within the test.
btl::BTLIpcAddress MakeAddress(const std::string& protocol, const std::string& name,
                               uint16_t port = 0);

}  // namespace transporttest
