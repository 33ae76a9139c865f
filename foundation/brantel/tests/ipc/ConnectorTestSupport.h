#pragma once

// Shared pieces of the connector and acceptor tests: a clock the test drives by hand, a
// periodic tick on an event loop, endpoints that carry quotes over the framed driver (and
// record what happens to them), and a connector sink that records its calls.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "Brantel/BTLClientConnector.h"
#include "Brantel/BTLClientConnectorThread.h"
#include "Brantel/BTLEndpointAcceptors.h"
#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLMessageQueue.h"
#include "Brantel/BTLWaitableTimer.h"
#include "PlexaroTesting/ManualClock.h"
#include "TransportTestSupport.h"

namespace connectortest {

using transporttest::QuoteMsg;

// The clock that the connectors under test read; it moves only when the test moves it.
inline plexaro::testing::ManualClock& TestClock() {
    static plexaro::testing::ManualClock clock;
    return clock;
}

// Runs `em` for `time`, for checks that nothing (more) happens meanwhile.
inline void Settle(btl::BTLEventManager& em,
                   std::chrono::milliseconds time = std::chrono::milliseconds(200)) {
    transporttest::RunUntil(
        em, [] { return false; }, time);
}

// Calls `tick` every `period_ms` while the event manager runs (the owner's periodic timer).
class Ticker : public btl::IBTLEventManagerSink {
public:
    Ticker(btl::BTLEventManager& em, uint32_t period_ms, std::function<void()> tick)
        : em_(em), tick_(std::move(tick)) {
        timer_.Set(-static_cast<int64_t>(period_ms) * 10000, static_cast<int32_t>(period_ms),
                   false);
        em_.RegisterObject(&timer_, this);
    }
    ~Ticker() { em_.UnregisterObject(&timer_); }
    bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
        tick_();
        return true;
    }

private:
    btl::BTLEventManager& em_;
    std::function<void()> tick_;
    btl::BTLWaitableTimer timer_;
};

// What happened to the endpoints made from one InitParams. Counters are atomic because the
// connector thread's endpoints run on a thread of their own.
struct LinkRecord {
    bool echo = false;
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> inits{0};
    std::atomic<int> ticks{0};
    std::atomic<int> closes{0};
    std::atomic<int> pingReplies{0};
    std::atomic<uint32_t> lastPing{0};
    std::atomic<int64_t> partnerQueueSize{-1};
    std::atomic<int> requests{0};
    std::atomic<int> delayed{0};
    std::atomic<uint32_t> initThread{0};
    std::mutex lock;
    std::vector<std::pair<int, QuoteMsg>> quotes;  // (endpoint id, quote)

    size_t QuoteCount() {
        std::lock_guard<std::mutex> guard(lock);
        return quotes.size();
    }
    std::pair<int, QuoteMsg> Quote(size_t i) {
        std::lock_guard<std::mutex> guard(lock);
        return quotes.at(i);
    }
};

// An endpoint with a framed driver on its channel: receives quotes (echoing them when the
// record says so), answers pings through the driver, and tells its owner once when the link
// closes.
class QuoteEndpointBase : public btl::IBTLIpcMsgDriverExSink {
public:
    explicit QuoteEndpointBase(LinkRecord* record) : record_(record), id_(++record->created) {}
    ~QuoteEndpointBase() override { ++record_->destroyed; }

    int Id() const { return id_; }
    btl::BTLIpcMsgDriverEx& Driver() { return *driver_; }
    void Send(int seq, const std::string& symbol) {
        QuoteMsg q;
        q.seq = seq;
        q.price = 1.5 * seq;
        q.stamp = 0xABCDEF0012345678ull + static_cast<uint64_t>(seq);
        q.symbol = symbol;
        driver_->WriteMsg(q);
    }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        if (msgId != QuoteMsg::kId) return;
        QuoteMsg q;
        driver->ReadMsg(&q);
        {
            std::lock_guard<std::mutex> guard(record_->lock);
            record_->quotes.emplace_back(id_, q);
        }
        if (record_->echo) driver->WriteMsg(transporttest::EchoOf(q));
    }
    void OnIpcDriverPingReply(btl::BTLIpcMsgDriverEx*, uint32_t value) override {
        record_->lastPing = value;
        ++record_->pingReplies;
    }
    void OnIpcDriverPartnerQueueSize(btl::BTLIpcMsgDriverEx*, uint32_t bytes) override {
        record_->partnerQueueSize = bytes;
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {
        if (closed_) return;
        closed_ = true;
        ++record_->closes;
        OnClosed();
    }

protected:
    void Attach(btl::IBTLIpcIO* io) {
        driver_ = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
        record_->initThread = btl::GetCurrentThreadId();
        ++record_->inits;
    }
    virtual void OnClosed() = 0;

    LinkRecord* record_;

private:
    int id_;
    bool closed_ = false;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> driver_;
};

// The endpoint of a client connector or a single-client acceptor.
class QuoteEndpoint : public QuoteEndpointBase {
public:
    using InitParams = LinkRecord*;
    explicit QuoteEndpoint(InitParams record) : QuoteEndpointBase(record) {}

    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* io) {
        owner_ = owner;
        Attach(io);
    }
    void TimerTick_() { ++record_->ticks; }

protected:
    void OnClosed() override { owner_->OnEndpointClosed(); }

private:
    IEndpointOwner* owner_ = nullptr;
};

// The endpoint of a multi-client acceptor.
class QuoteServerEndpoint : public QuoteEndpointBase, public IServerEndpoint {
public:
    using InitParams = LinkRecord*;
    explicit QuoteServerEndpoint(InitParams record) : QuoteEndpointBase(record) {}

    void Init_(IServerEndpointOwner* owner, btl::IBTLIpcIO* io) {
        owner_ = owner;
        Attach(io);
    }
    void OnTimer() { ++record_->ticks; }

protected:
    void OnClosed() override { owner_->OnEndpointClosed(this); }

private:
    IServerEndpointOwner* owner_ = nullptr;
};

// The endpoint of a connector thread: also serves requests queued from other threads.
class RequestEndpoint : public QuoteEndpoint, public IRequestProcessor {
public:
    explicit RequestEndpoint(InitParams record) : QuoteEndpoint(record) {}
    void ProcessRequests() override { ++record_->requests; }
    void ProcessDelayed() override { ++record_->delayed; }
};

using Connector = TClientConnector<QuoteEndpoint>;

// A TCP port on the loopback interface that nobody listened on a moment ago, for a listener
// that must come back on the same port.
inline uint16_t FreeTcpPort() {
    btl::BTLIpcSocketAcceptor probe;
    transporttest::RecordingAcceptorSink sink;
    if (!probe.Listen(btl::BTLIpcAddress("tcp:127.0.0.1:0"), &sink)) return 0;
    return probe.GetBoundPort();
}

// The address of a protocol ("lx", "shmem" or "tcp") for a listener that may stop and come
// back: a local channel named `name` (in the test's own run folder), a shared-memory name made
// unique by the process ID (shared-memory names are machine-wide), or a fixed TCP port on the
// loopback interface.
inline btl::BTLIpcAddress StableAddress(const std::string& protocol, const std::string& name) {
    if (protocol == "lx") return btl::BTLIpcAddress("lx:localhost:" + name);
    if (protocol == "shmem") {
        return btl::BTLIpcAddress("shmem:localhost:" + name + "-" + std::to_string(getpid()));
    }
    return btl::BTLIpcAddress("tcp:127.0.0.1:" + std::to_string(FreeTcpPort()));
}

// A raw-byte listener: records what each accepted channel receives and can write to the last.
class RawServer {
public:
    explicit RawServer(btl::BTLEventManager& em) : em_(em) {}
    ~RawServer() { Stop(); }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    bool Listen(const btl::BTLIpcAddress& address) {
        acceptor_.reset(btl::BTLIpcFactory::CreateAcceptor(address, false));
        accepted_.onAccept = [this](btl::IBTLIpcIO* io) {
            auto sink = std::make_unique<transporttest::RecordingIOSink>();
            sink->io = io;
            io->SetSink(sink.get());
            em_.RegisterObject(io, io);
            sinks_.push_back(std::move(sink));
        };
        if (!acceptor_->Listen(address, &accepted_)) return false;
        em_.RegisterObject(acceptor_.get(), acceptor_.get());
        return true;
    }
    // Closes every channel and stops listening.
    void Stop() {
        for (auto& io : accepted_.ios) em_.UnregisterObject(io.get());
        accepted_.ios.clear();
        sinks_.clear();
        if (acceptor_) {
            em_.UnregisterObject(acceptor_.get());
            acceptor_.reset();
        }
    }
    size_t Accepted() const { return sinks_.size(); }
    transporttest::RecordingIOSink& Last() { return *sinks_.back(); }
    bool WriteLast(const std::string& text) {
        uint64_t count = 0;
        return Last().io->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                count) == btl::IBTLIpcIO::eIpcIOSuccess &&
               count == text.size();
    }

private:
    btl::BTLEventManager& em_;
    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor_;
    transporttest::RecordingAcceptorSink accepted_;
    std::vector<std::unique_ptr<transporttest::RecordingIOSink>> sinks_;
};

// Records a connector's calls to its owner (from any thread).
template <class C>
struct StatusSink : C::Sink {
    std::atomic<int> ups{0};
    std::atomic<int> downs{0};
    std::atomic<int> failures{0};
    std::atomic<uint32_t> thread{0};
    std::function<void(C&, bool)> onStatus;
    void OnConnectionStatus(C& connector, bool connected) override {
        thread = btl::GetCurrentThreadId();
        ++(connected ? ups : downs);
        if (onStatus) onStatus(connector, connected);
    }
    void OnConnectFailure(C&) override { ++failures; }
};

}  // namespace connectortest
