// The framed message driver over a local channel ("lx:") between two processes, against a raw
// AF_UNIX socket pair carrying the same bodies between two processes: round-trip latency, and
// messages per second with up to kWindow messages in flight.
//
// The echo side of the driver runs a real event manager in a child process; the measuring side
// waits on its one channel and lets it dispatch (what an event manager with one object does).
// The raw echo side reads and writes with blocking calls, one message per call, or (the batched
// baseline, the link's real limit) as many messages per call as have arrived.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "Brantel/BTLPersist.h"

namespace {

constexpr int kWindow = 64;
constexpr int kPipelinedPerIteration = 1000;
constexpr uint32_t kBodyMsgId = 7;

// A message whose body is `size` raw bytes; reading fills the same buffer.
class BodyMsg : public btl::IBTLIpcMsg {
public:
    explicit BodyMsg(size_t size) : m_body(size, 0x5A) {}
    uint32_t GetMsgId() const override { return kBodyMsgId; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteBytes(m_body.data(), m_body.size());
    }
    void Stream(btl::IBTLInStream& in) override { in.ReadBytes(m_body.data(), m_body.size()); }

private:
    std::vector<unsigned char> m_body;
};

// Echoes every message back (child side), or counts replies and keeps the window full.
class BodySink : public btl::IBTLIpcMsgDriverExSink {
public:
    explicit BodySink(size_t size) : m_msg(size) {}
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId, uint32_t) override {
        driver->ReadMsg(&m_msg);
        ++received;
        if (echo || sent < target) {
            driver->WriteMsg(m_msg);
            ++sent;
        }
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {
        closed = true;
        if (echo) btl::PostQuitMessage(0);  // the echo side ends with its client
    }

    BodyMsg m_msg;
    bool echo = false;
    bool closed = false;
    int64_t received = 0;
    int64_t sent = 0;
    int64_t target = 0;
};

// A private run folder for the benchmark's local channels.
struct RunFolder {
    RunFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plexaro-bench-XXXXXX").string();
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

// Runs `body` in a child process, on a thread of its own (so that it shares no message queue
// with this process's main thread). The child tells readiness by writing one byte to `ready`.
pid_t StartChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int rc = 1;
    std::thread worker([&] { rc = body(); });
    worker.join();
    _exit(rc);
}

void WaitReady(int fd) {
    char byte;
    if (read(fd, &byte, 1) != 1) std::abort();
    close(fd);
}

// The driver's echo side: serves one client on `address`, ends when it goes.
int RunDriverEcho(const std::string& address, size_t size, int ready) {
    btl::BTLEventManager em;
    btl::BTLIpcLxAcceptor acceptor;
    BodySink sink(size);
    sink.echo = true;
    struct Accept : btl::IBTLIpcAcceptorSink {
        btl::BTLEventManager* em;
        BodySink* sink;
        std::unique_ptr<btl::IBTLIpcIO> io;
        std::unique_ptr<btl::BTLIpcMsgDriverEx> driver;
        void OnIpcAccept(btl::IBTLIpcIO* accepted) override {
            io.reset(accepted);
            driver =
                std::make_unique<btl::BTLIpcMsgDriverEx>(accepted, btl::eWriteImmediate, sink, 16);
            em->RegisterObject(accepted, accepted);
        }
    } accept;
    accept.em = &em;
    accept.sink = &sink;
    if (!acceptor.Listen(btl::BTLIpcAddress(address), &accept)) return 2;
    em.RegisterObject(&acceptor, &acceptor);
    if (write(ready, "r", 1) != 1) return 3;
    em.Run();
    accept.driver.reset();
    return 0;
}

// The raw echo side: reads `size` bytes and writes them back until the peer closes.
int RunRawEcho(int fd, size_t size) {
    std::vector<char> body(size);
    for (;;) {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = read(fd, body.data() + got, size - got);
            if (n <= 0) return 0;
            got += static_cast<size_t>(n);
        }
        if (write(fd, body.data(), size) != static_cast<ssize_t>(size)) return 0;
    }
}

// The measuring side of the driver: connects to a child echo server over a local channel.
class DriverLink {
public:
    explicit DriverLink(size_t size) : m_sink(size), m_msg(size) {
        int ready[2];
        if (pipe(ready) != 0) std::abort();
        const std::string address = "lx:localhost:bench" + std::to_string(size);
        m_child = StartChild([&] { return RunDriverEcho(address, size, ready[1]); });
        close(ready[1]);
        WaitReady(ready[0]);

        struct Connect : btl::IBTLIpcConnectorSink {
            btl::IBTLIpcIO* io = nullptr;
            bool done = false;
            void OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* made) override {
                io = made;
                done = true;
            }
            void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { done = true; }
        } connect;
        btl::BTLIpcLxConnector connector;
        if (!connector.Connect(btl::BTLIpcAddress(address), &connect)) std::abort();
        while (!connect.done) {
            btl::WaitForObject(connector, 5000);
            connector.OnObjectSignalled(&connector);
        }
        if (connect.io == nullptr) std::abort();
        m_io.reset(connect.io);
        m_driver =
            std::make_unique<btl::BTLIpcMsgDriverEx>(m_io.get(), btl::eWriteImmediate, &m_sink, 16);
    }
    ~DriverLink() {
        m_driver.reset();
        m_io->Close();
        int status = 0;
        waitpid(m_child, &status, 0);
    }

    // Dispatches the channel until `received` replies have come in total.
    bool PumpUntil(int64_t received) {
        while (m_sink.received < received) {
            if (btl::WaitForObject(*m_io, 5000) != btl::kWaitObject0) return false;
            if (!m_io->OnObjectSignalled(m_io.get()) || m_sink.closed) return false;
        }
        return true;
    }

    BodySink m_sink;
    BodyMsg m_msg;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    pid_t m_child = -1;
};

// The batched raw echo side: reads whatever has arrived (up to 64 KiB) and writes it back in
// one call, as a link limited only by the machine would.
int RunRawBatchedEcho(int fd) {
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) return 0;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = write(fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (w <= 0) return 0;
            done += w;
        }
    }
}

// The raw baseline: a socket pair, its other end in a child that echoes (message by message,
// or in batches of whatever has arrived).
class RawLink {
public:
    explicit RawLink(size_t size, bool batched = false) : m_body(size, 0x5A), m_size(size) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
        m_child = StartChild([&] {
            close(pair[0]);
            return batched ? RunRawBatchedEcho(pair[1]) : RunRawEcho(pair[1], size);
        });
        close(pair[1]);
        m_fd = pair[0];
    }
    ~RawLink() {
        close(m_fd);
        int status = 0;
        waitpid(m_child, &status, 0);
    }
    bool Send() { return write(m_fd, m_body.data(), m_size) == static_cast<ssize_t>(m_size); }
    bool Receive() {
        size_t got = 0;
        while (got < m_size) {
            const ssize_t n = read(m_fd, m_body.data() + got, m_size - got);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    // Sends `count` messages in one call.
    bool SendMany(int count) {
        const size_t bytes = m_size * static_cast<size_t>(count);
        if (m_batch.size() < bytes) m_batch.assign(bytes, 0x5A);
        size_t done = 0;
        while (done < bytes) {
            const ssize_t n = write(m_fd, m_batch.data() + done, bytes - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads whatever has arrived (at least one byte, up to 64 KiB); returns the number of
    // messages completed by it, or -1 when the link is lost.
    int ReceiveMany() {
        if (m_in.empty()) m_in.resize(65536);
        const ssize_t n = read(m_fd, m_in.data(), m_in.size());
        if (n <= 0) return -1;
        m_partial += static_cast<size_t>(n);
        const int complete = static_cast<int>(m_partial / m_size);
        m_partial %= m_size;
        return complete;
    }

private:
    std::vector<char> m_body;
    std::vector<char> m_batch;
    std::vector<char> m_in;
    size_t m_partial = 0;
    size_t m_size;
    int m_fd = -1;
    pid_t m_child = -1;
};

void BM_LxDriverRoundTrip(benchmark::State& state) {
    RunFolder folder;
    DriverLink link(static_cast<size_t>(state.range(0)));
    int64_t expected = 0;
    for (auto _ : state) {
        link.m_driver->WriteMsg(link.m_msg);
        if (!link.PumpUntil(++expected)) {
            state.SkipWithError("link lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LxDriverRoundTrip)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();

void BM_RawUnixRoundTrip(benchmark::State& state) {
    RawLink link(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        if (!link.Send() || !link.Receive()) {
            state.SkipWithError("link lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawUnixRoundTrip)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();

// kPipelinedPerIteration messages per iteration, at most kWindow of them unanswered: each reply
// sends the next message from inside the driver's read callback.
void BM_LxDriverPipelined(benchmark::State& state) {
    RunFolder folder;
    DriverLink link(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const int64_t start = link.m_sink.received;
        link.m_sink.target = link.m_sink.sent + kPipelinedPerIteration;
        const int64_t first = std::min<int64_t>(kWindow, kPipelinedPerIteration);
        {
            // The opening window is written as a callback of the loop would write it: held,
            // then sent in one call when the scope closes (the raw baseline sends it in one
            // write too).
            btl::BTLIpcWriteBatch::Scope batch;
            for (int64_t i = 0; i < first; ++i) {
                link.m_driver->WriteMsg(link.m_msg);
                ++link.m_sink.sent;
            }
        }
        if (!link.PumpUntil(start + kPipelinedPerIteration)) {
            state.SkipWithError("link lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPipelinedPerIteration);
}
BENCHMARK(BM_LxDriverPipelined)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();

void BM_RawUnixPipelined(benchmark::State& state) {
    RawLink link(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int sent = 0;
        int received = 0;
        bool ok = true;
        while (ok && sent < std::min(kWindow, kPipelinedPerIteration)) ok = link.Send() && ++sent;
        while (ok && received < kPipelinedPerIteration) {
            ok = link.Receive();
            ++received;
            if (ok && sent < kPipelinedPerIteration) ok = link.Send() && ++sent;
        }
        if (!ok) {
            state.SkipWithError("link lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPipelinedPerIteration);
}
BENCHMARK(BM_RawUnixPipelined)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();

// The link's limit: the same window, but every call moves as many messages as are ready (one
// write for all the replies a read completed, reads of up to 64 KiB).
void BM_RawUnixPipelinedBatched(benchmark::State& state) {
    RawLink link(static_cast<size_t>(state.range(0)), true);
    for (auto _ : state) {
        int sent = std::min(kWindow, kPipelinedPerIteration);
        int received = 0;
        bool ok = link.SendMany(sent);
        while (ok && received < kPipelinedPerIteration) {
            const int got = link.ReceiveMany();
            ok = got >= 0;
            if (!ok) break;
            received += got;
            const int more = std::min(got, kPipelinedPerIteration - sent);
            if (more > 0) {
                ok = link.SendMany(more);
                sent += more;
            }
        }
        if (!ok) {
            state.SkipWithError("link lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPipelinedPerIteration);
}
BENCHMARK(BM_RawUnixPipelinedBatched)->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
