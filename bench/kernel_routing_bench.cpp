// The Kernel's handler data routing: test handlers on local data links "lx:localhost:kdep<ID>"
// send 200-byte routed messages from handler 0 to 1, 3 or 10 recipients through the real
// message router, against a raw AF_UNIX relay process that forwards the same bytes.
//
// The routing side is the Kernel's own: a CMsgRouter of the peer kind and, for each handler,
// an endpoint that accepts its link, reads with the framed message driver (queue size 16, the
// Kernel's default), parses the routing frame and routes it, all on one event manager thread
// as the Kernel runs its data links. It runs in this process, so the allocation counter sees
// it. The test handlers are threads with real local links of their own.
//
// Figures: routed messages/s from one source link; hop latency p50/p99 at a fixed rate of
// kLatencyRate messages/s (send to receipt, across all recipients); allocations per message
// after warm-up (every thread of the process, handlers included: an upper bound for the
// router); and the live recipients' rate while one more recipient never reads its link.

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcAddress.h"
#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLPersist.h"
#include "PlexaroCore/KernelRoutingMsg.h"
#include "PlexaroCore/RoutingFrame.h"
#include "PlexaroCoreTesting/XactPipeline.h"
#include "PlexaroTesting/AllocationCounter.h"
#include "ServerFramework/MsgRouter.h"

namespace {

constexpr size_t kPayload = 200;
constexpr int kPerIteration = 1000;
constexpr int kWarmUp = 2000;
constexpr uint32_t kMsgId = 77;
constexpr uint32_t kQueueSize = 16;
constexpr int kLatencyRate = 10000;
constexpr int kLatencyMessages = 20000;

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A private run folder for the local channels.
struct RunFolder {
    RunFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plexaro-kbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        setenv("PLEXARO_RUN", (path / "run").c_str(), 1);
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// One handler's data link on the routing side, as the Kernel's data endpoint handles it.
class KernelEp : public btl::IBTLIpcAcceptorSink,
                 public btl::IBTLIpcMsgDriverExSink,
                 public IMsgRouterDest {
public:
    KernelEp(btl::BTLEventManager& events, CMsgRouter& router, int32_t id)
        : m_events(events), m_router(router), m_id(id) {
        btl::BTLIpcAddress address;
        const std::string text = "lx:localhost:kdep" + std::to_string(id);
        if (!btl::BTLIpcAddress::ParseProtocolAddress(text, address, false)) std::abort();
        m_acceptor.reset(btl::BTLIpcFactory::CreateAcceptor(address, false));
        if (!m_acceptor || !m_acceptor->Listen(address, this)) std::abort();
        m_events.RegisterObject(m_acceptor.get(), m_acceptor.get());
    }
    // Called on the event manager's thread, or after it has stopped.
    void Close() {
        m_router.RemoveDest(this);
        m_events.UnregisterObject(m_acceptor.get());
        m_acceptor->Close();
        if (m_io) {
            m_events.UnregisterObject(m_io.get());
            m_io->Close();
        }
        m_driver.reset();
        m_io.reset();
    }

    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        m_io.reset(io);
        m_driver =
            std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, kQueueSize);
        m_events.RegisterObject(io, io);
        m_router.AddDest(this);
    }
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t length) override {
        m_msg.PrepareRead(msgId, length);
        driver->ReadMsg(&m_msg);
        if (!m_msg.Parse()) std::abort();
        m_router.Route(this, m_msg);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}

    uint32_t GetEndpointId() const override { return static_cast<uint32_t>(m_id); }
    uint32_t GetSide() const override { return 0; }
    bool Send(const btl::IBTLIpcMsg& message, bool wait) override {
        btl::BTLIpcMsgDriverEx* driver = m_driver.get();
        if (driver == nullptr) return true;
        if (wait) {
            driver->WriteMsg(message);
            return true;
        }
        bool written = false;
        driver->WriteMsgNoLockWait(message, written);
        return written;
    }

private:
    btl::BTLEventManager& m_events;
    CMsgRouter& m_router;
    int32_t m_id;
    std::unique_ptr<btl::IBTLIpcAcceptor> m_acceptor;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    nvlipcrt::CKernelRoutingMsg m_msg;
};

// The routing side: endpoints 0..count-1 on one event manager thread.
class KernelRouting {
public:
    explicit KernelRouting(int count) : m_router(CMsgRouter::ePeer, "HandlerData") {
        for (int id = 0; id < count; ++id)
            m_eps.push_back(std::make_unique<KernelEp>(m_events, m_router, id));
        m_thread = std::thread([this] { m_events.Run(); });
    }
    ~KernelRouting() {
        m_events.Stop();
        m_thread.join();
        for (auto& ep : m_eps) ep->Close();
    }
    bool WaitConnected(size_t count) {
        for (int i = 0; i < 500 && m_router.GetDestCount(0) < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_router.GetDestCount(0) == count;
    }

private:
    CMsgRouter m_router;
    btl::BTLEventManager m_events;
    std::vector<std::unique_ptr<KernelEp>> m_eps;
    std::thread m_thread;
};

// The routed message a source handler writes: routing frame, then the payload, whose first
// eight bytes carry the send time.
class RoutedMsg : public btl::IBTLIpcMsg {
public:
    explicit RoutedMsg(std::vector<int32_t> recipients)
        : m_recipients(std::move(recipients)), m_payload(kPayload, 0x5A) {}
    uint32_t GetMsgId() const override { return kMsgId; }
    void Stream(btl::IBTLOutStream& out) const override {
        nvlipcrt::CRoutingFrame frame;
        frame.BeginFrame(m_recipients.data(), m_recipients.size(), out);
        out.WriteBytes(m_payload.data(), m_payload.size());
        frame.EndFrame(out);
    }
    void Stream(btl::IBTLInStream&) override {}
    void Stamp() {
        const int64_t now = NowNs();
        std::memcpy(m_payload.data(), &now, sizeof now);
    }

private:
    std::vector<int32_t> m_recipients;
    std::vector<unsigned char> m_payload;
};

// A received body: the sender's packed ID (one byte for small IDs), then the payload.
class ReceivedMsg : public btl::IBTLIpcMsg {
public:
    uint32_t GetMsgId() const override { return kMsgId; }
    void Stream(btl::IBTLOutStream&) const override {}
    void Stream(btl::IBTLInStream& in) override { in.ReadBytes(body, length); }
    unsigned char body[1024];
    uint32_t length = 0;
};

// Records the hop latency of each message whose body starts at `offset` with a send time.
struct LatencyLog {
    void Note(const unsigned char* stamp) {
        if (!recording.load(std::memory_order_relaxed) || samples.size() == samples.capacity())
            return;
        int64_t sent = 0;
        std::memcpy(&sent, stamp, sizeof sent);
        samples.push_back(NowNs() - sent);
    }
    std::atomic<bool> recording{false};
    std::vector<int64_t> samples;
};

// A test handler's data link; a recipient pumps it on a thread of its own.
class HandlerLink : public btl::IBTLIpcMsgDriverExSink {
public:
    explicit HandlerLink(int32_t id)
        : m_io(nvldata::testing::ConnectLx("lx:localhost:kdep" + std::to_string(id), 20000)) {
        if (!m_io) std::abort();
        m_driver =
            std::make_unique<btl::BTLIpcMsgDriverEx>(m_io.get(), btl::eWriteImmediate, this, 16);
        latency.samples.reserve(kLatencyMessages);
    }
    ~HandlerLink() { StopPumping(); }

    void Send(const btl::IBTLIpcMsg& message) { m_driver->WriteMsg(message); }
    void StartPumping() {
        m_thread = std::thread([this] {
            while (!m_stop.load(std::memory_order_relaxed))
                if (!nvldata::testing::PumpIo(*m_io, 20)) break;
        });
    }
    void StopPumping() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    void Close() {
        if (!m_driver) return;
        m_driver.reset();
        m_io->Close();
    }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t,
                            uint32_t length) override {
        m_msg.length = std::min<uint32_t>(length, sizeof m_msg.body);
        driver->ReadMsg(&m_msg);
        if (m_msg.length == kPayload + 1) latency.Note(m_msg.body + 1);
        received.fetch_add(1, std::memory_order_release);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}

    std::atomic<int64_t> received{0};
    LatencyLog latency;

private:
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    ReceivedMsg m_msg;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// Waits until every recipient holds `count` messages or `limit` passes.
template <typename Links>
bool WaitReceived(const Links& links, int64_t count, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (const auto& link : links) {
        while (link->received.load(std::memory_order_acquire) < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
    }
    return true;
}

void Percentiles(benchmark::State& state, std::vector<int64_t>& all) {
    if (all.empty()) return;
    std::sort(all.begin(), all.end());
    state.counters["p50_us"] = static_cast<double>(all[all.size() / 2]) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(all[all.size() * 99 / 100]) / 1000.0;
    state.counters["max_us"] = static_cast<double>(all.back()) / 1000.0;
}

// Handler 0 sends to handlers 1..fanout; `stalled` more recipients connect but never read.
struct RoutedSetup {
    RoutedSetup(int fanout, int stalled) : kernel(1 + fanout + stalled) {
        // The source's link is pumped too: its driver flushes what the socket could not take
        // at once when the link turns writable.
        source = std::make_unique<HandlerLink>(0);
        source->StartPumping();
        std::vector<int32_t> ids;
        for (int id = 1; id <= fanout + stalled; ++id) {
            auto link = std::make_unique<HandlerLink>(id);
            if (id <= fanout) {
                link->StartPumping();
                live.push_back(std::move(link));
            } else {
                idle.push_back(std::move(link));
            }
            ids.push_back(id);
        }
        msg = std::make_unique<RoutedMsg>(ids);
        ok = kernel.WaitConnected(static_cast<size_t>(1 + fanout + stalled));
    }
    ~RoutedSetup() {
        // The stalled links go first, so that a router blocked on them lets go.
        for (auto& link : idle) link->Close();
        for (auto& link : live) link->StopPumping();
    }
    RunFolder folder;
    KernelRouting kernel;
    std::unique_ptr<HandlerLink> source;
    std::vector<std::unique_ptr<HandlerLink>> live;
    std::vector<std::unique_ptr<HandlerLink>> idle;
    std::unique_ptr<RoutedMsg> msg;
    bool ok = false;
};

void BM_KernelRouteThroughput(benchmark::State& state) {
    RoutedSetup setup(static_cast<int>(state.range(0)), 0);
    if (!setup.ok) {
        state.SkipWithError("handlers did not connect");
        return;
    }
    int64_t sent = 0;
    for (int i = 0; i < kWarmUp; ++i, ++sent) setup.source->Send(*setup.msg);
    if (!WaitReceived(setup.live, sent, std::chrono::seconds(10))) {
        state.SkipWithError("warm-up lost messages");
        return;
    }
    plexaro::testing::AllocationCounter allocations;
    for (auto _ : state) {
        for (int i = 0; i < kPerIteration; ++i, ++sent) setup.source->Send(*setup.msg);
        if (!WaitReceived(setup.live, sent, std::chrono::seconds(10))) {
            state.SkipWithError("messages lost");
            return;
        }
    }
    const auto messages = static_cast<double>(state.iterations() * kPerIteration);
    state.counters["allocs_per_msg"] = static_cast<double>(allocations.Count()) / messages;
    state.counters["deliveries_per_s"] = benchmark::Counter(
        messages * static_cast<double>(state.range(0)), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kPerIteration);
}
BENCHMARK(BM_KernelRouteThroughput)->Arg(1)->Arg(3)->Arg(10)->UseRealTime();

// Sends at kLatencyRate messages/s on an absolute schedule and reports send-to-receipt times.
template <typename Send>
void PacedSend(Send send) {
    const int64_t interval = 1000000000 / kLatencyRate;
    const int64_t start = NowNs();
    for (int i = 0; i < kLatencyMessages; ++i) {
        const int64_t due = start + interval * i;
        while (NowNs() < due) {
        }
        send();
    }
}

void BM_KernelRouteLatency(benchmark::State& state) {
    RoutedSetup setup(static_cast<int>(state.range(0)), 0);
    if (!setup.ok) {
        state.SkipWithError("handlers did not connect");
        return;
    }
    for (int i = 0; i < kWarmUp; ++i) setup.source->Send(*setup.msg);
    if (!WaitReceived(setup.live, kWarmUp, std::chrono::seconds(10))) {
        state.SkipWithError("warm-up lost messages");
        return;
    }
    for (auto& link : setup.live) link->latency.recording = true;
    for (auto _ : state) {
        PacedSend([&] {
            setup.msg->Stamp();
            setup.source->Send(*setup.msg);
        });
        if (!WaitReceived(setup.live, kWarmUp + kLatencyMessages, std::chrono::seconds(10))) {
            state.SkipWithError("messages lost");
            return;
        }
    }
    std::vector<int64_t> all;
    for (auto& link : setup.live) {
        link->StopPumping();
        all.insert(all.end(), link->latency.samples.begin(), link->latency.samples.end());
    }
    Percentiles(state, all);
}
BENCHMARK(BM_KernelRouteLatency)->Arg(1)->Arg(3)->Arg(10)->Iterations(1)->UseRealTime();

// Three live recipients and one that never reads: the live ones' rate, and whether all of
// kStallMessages reach them within the time limit. Allocations here include the writer thread
// and the stalled link's growing write queue.
void BM_KernelRouteOneStalled(benchmark::State& state) {
    constexpr int kStallMessages = 50000;
    const int stalled = static_cast<int>(state.range(0));
    RoutedSetup setup(3, stalled);
    if (!setup.ok) {
        state.SkipWithError("handlers did not connect");
        return;
    }
    int64_t reached = 0;
    plexaro::testing::AllocationCounter allocations;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        // The source writes from its own thread: a router that blocks on the stalled link
        // blocks the source too, and the live recipients' count shows it.
        std::thread writer([&] {
            for (int i = 0; i < kStallMessages && !done.load(); ++i)
                setup.source->Send(*setup.msg);
        });
        WaitReceived(setup.live, kStallMessages, std::chrono::seconds(5));
        reached = kStallMessages;
        for (auto& link : setup.live) reached = std::min<int64_t>(reached, link->received.load());
        done = true;
        for (auto& link : setup.idle) link->Close();
        writer.join();
    }
    // The router queues what the stalled link cannot take: its write queue grows by blocks.
    state.counters["allocs_per_msg"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(kStallMessages);
    state.counters["live_received"] = static_cast<double>(reached);
    state.counters["sent"] = kStallMessages;
    state.SetItemsProcessed(reached);
}
BENCHMARK(BM_KernelRouteOneStalled)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();

// The raw baseline: a relay process reads each 200-byte message from the source's socket and
// writes the same bytes to every recipient's socket, one call per message.
class RawRelay {
public:
    explicit RawRelay(int fanout) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
        m_source = pair[0];
        const int relayIn = pair[1];
        std::vector<int> relayOut;
        for (int i = 0; i < fanout; ++i) {
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
            m_recipients.push_back(pair[0]);
            relayOut.push_back(pair[1]);
        }
        m_child = fork();
        if (m_child == 0) {
            close(m_source);
            for (int fd : m_recipients) close(fd);
            _exit(Relay(relayIn, relayOut));
        }
        close(relayIn);
        for (int fd : relayOut) close(fd);
        received = std::vector<std::atomic<int64_t>>(static_cast<size_t>(fanout));
        logs = std::vector<LatencyLog>(static_cast<size_t>(fanout));
        for (auto& log : logs) log.samples.reserve(kLatencyMessages);
        for (size_t i = 0; i < m_recipients.size(); ++i)
            m_threads.emplace_back([this, i] { Receive(i); });
    }
    ~RawRelay() {
        close(m_source);  // the relay ends, closing the recipients' sockets
        for (auto& thread : m_threads) thread.join();
        for (int fd : m_recipients) close(fd);
        int status = 0;
        waitpid(m_child, &status, 0);
    }
    bool Send(const unsigned char* body) {
        return write(m_source, body, kPayload) == static_cast<ssize_t>(kPayload);
    }
    bool WaitReceived(int64_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (auto& value : received) {
            while (value.load(std::memory_order_acquire) < count) {
                if (std::chrono::steady_clock::now() > end) return false;
                std::this_thread::yield();
            }
        }
        return true;
    }

    std::vector<std::atomic<int64_t>> received;
    std::vector<LatencyLog> logs;

private:
    static bool ReadAll(int fd, unsigned char* buffer) {
        size_t got = 0;
        while (got < kPayload) {
            const ssize_t n = read(fd, buffer + got, kPayload - got);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    static int Relay(int in, const std::vector<int>& out) {
        unsigned char buffer[kPayload];
        while (ReadAll(in, buffer)) {
            for (int fd : out)
                if (write(fd, buffer, kPayload) != static_cast<ssize_t>(kPayload)) return 1;
        }
        return 0;
    }
    void Receive(size_t index) {
        unsigned char buffer[kPayload];
        while (ReadAll(m_recipients[index], buffer)) {
            logs[index].Note(buffer);
            received[index].fetch_add(1, std::memory_order_release);
        }
    }

    int m_source = -1;
    std::vector<int> m_recipients;
    std::vector<std::thread> m_threads;
    pid_t m_child = -1;
};

void BM_RawRelayThroughput(benchmark::State& state) {
    RawRelay relay(static_cast<int>(state.range(0)));
    std::vector<unsigned char> body(kPayload, 0x5A);
    int64_t sent = 0;
    for (int i = 0; i < kWarmUp; ++i, ++sent) relay.Send(body.data());
    for (auto _ : state) {
        for (int i = 0; i < kPerIteration; ++i, ++sent) relay.Send(body.data());
        if (!relay.WaitReceived(sent)) {
            state.SkipWithError("messages lost");
            return;
        }
    }
    state.counters["deliveries_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kPerIteration) *
                               static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kPerIteration);
}
BENCHMARK(BM_RawRelayThroughput)->Arg(1)->Arg(3)->Arg(10)->UseRealTime();

void BM_RawRelayLatency(benchmark::State& state) {
    RawRelay relay(static_cast<int>(state.range(0)));
    std::vector<unsigned char> body(kPayload, 0x5A);
    for (int i = 0; i < kWarmUp; ++i) relay.Send(body.data());
    if (!relay.WaitReceived(kWarmUp)) {
        state.SkipWithError("warm-up lost messages");
        return;
    }
    for (auto& log : relay.logs) log.recording = true;
    for (auto _ : state) {
        PacedSend([&] {
            const int64_t now = NowNs();
            std::memcpy(body.data(), &now, sizeof now);
            relay.Send(body.data());
        });
        if (!relay.WaitReceived(kWarmUp + kLatencyMessages)) {
            state.SkipWithError("messages lost");
            return;
        }
    }
    std::vector<int64_t> all;
    for (auto& log : relay.logs) {
        log.recording = false;
        all.insert(all.end(), log.samples.begin(), log.samples.end());
    }
    Percentiles(state, all);
}
BENCHMARK(BM_RawRelayLatency)->Arg(1)->Arg(3)->Arg(10)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
