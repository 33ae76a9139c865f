// Links between two processes of one machine: the framed message driver over the shared-memory
// transport ("shmem:") and over the local channel ("lx:", AF_UNIX sockets), against the raw
// baselines of blocking reads and writes on an AF_UNIX socket pair: one call per message (as a
// naive program writes), and batched (one write for the whole stream, reads of 64 KiB: the
// link's limit).
//
// Each case starts a server process (this program again, with --serve), connects to it and
// measures
//  - RoundTrip: one message out and its echo back, in batches of 64 per event-loop run;
//  - Stream: 1000 messages one way as fast as the link takes them, then one request whose
//    answer says they all arrived (the rate is messages per second).
// Bodies of 64, 256 and 1024 bytes. The counter "us_per_msg" is the time of one round trip
// (RoundTrip) or one message (Stream). PLEXARO_SHM_SPIN_US in the environment sets the
// shared-memory spin (microseconds) of both processes.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "Brantel/BTLIpcFactory.h"
#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLIpcSharedMem.h"
#include "Brantel/BTLPersist.h"

extern char** environ;

namespace {

constexpr uint32_t kEcho = 1;    // answered with the same body
constexpr uint32_t kStream = 2;  // counted, not answered
constexpr uint32_t kCount = 3;   // answered with the number of kStream messages so far
constexpr int kRoundTripBatch = 64;
constexpr int kStreamBatch = 1000;

// A message with a body of raw bytes.
class BodyMsg : public btl::IBTLIpcMsg {
public:
    BodyMsg(uint32_t id, size_t size) : m_id(id), m_body(size, 0x5A) {}
    uint32_t GetMsgId() const override { return m_id; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteBytes(m_body.data(), m_body.size());
    }
    void Stream(btl::IBTLInStream& in) override { in.ReadBytes(m_body.data(), m_body.size()); }

    uint32_t m_id;
    std::vector<unsigned char> m_body;
};

// ---- the server process ----------------------------------------------------------------------

class EchoServer : public btl::IBTLIpcAcceptorSink, public btl::IBTLIpcMsgDriverExSink {
public:
    explicit EchoServer(btl::BTLEventManager& em) : m_em(em) {}
    ~EchoServer() override {
        if (m_io) m_em.UnregisterObject(m_io.get());
        m_driver.reset();
    }

    void OnIpcAccept(btl::IBTLIpcIO* io) override {
        m_io.reset(io);
        m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
        m_em.RegisterObject(io, io);
    }
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        if (msgId == kStream) {
            ++m_streamed;  // the driver skips the unread body
            return;
        }
        BodyMsg message(msgId, bodyLength);
        driver->ReadMsg(&message);
        if (msgId == kCount) {
            message.m_body.assign(reinterpret_cast<unsigned char*>(&m_streamed),
                                  reinterpret_cast<unsigned char*>(&m_streamed) + 8);
        }
        driver->WriteMsg(message);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { m_em.Stop(); }

private:
    btl::BTLEventManager& m_em;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    uint64_t m_streamed = 0;
};

// Serves one framed link on `address`; writes one byte to `readyFd` once it listens.
int ServeFramed(const std::string& address, int readyFd) {
    btl::BTLEventManager em;
    EchoServer server(em);
    const btl::BTLIpcAddress where(address);
    std::unique_ptr<btl::IBTLIpcAcceptor> acceptor(
        btl::BTLIpcFactory::CreateAcceptor(where, false));
    if (!acceptor || !acceptor->Listen(where, &server)) return 1;
    em.RegisterObject(acceptor.get(), acceptor.get());
    if (write(readyFd, "x", 1) != 1) return 2;
    close(readyFd);
    em.Run();
    em.UnregisterObject(acceptor.get());
    return 0;
}

bool ReadFully(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Raw baseline on socket `fd`: each request is a 4-byte count n and a 4-byte size s followed by
// n messages of s bytes; answered with the last message (n = 1: an echo) or 1 byte.
int ServeRaw(int fd) {
    std::vector<char> buffer;
    for (;;) {
        uint32_t head[2];
        if (!ReadFully(fd, head, sizeof head)) return 0;
        buffer.resize(head[1]);
        for (uint32_t i = 0; i < head[0]; ++i) {
            if (!ReadFully(fd, buffer.data(), buffer.size())) return 0;
        }
        const bool echo = head[0] == 1;
        if (!WriteFully(fd, buffer.data(), echo ? buffer.size() : 1)) return 0;
    }
}

// The batched raw baseline: the same requests, but the n messages are read in pieces of up to
// 64 KiB, as a link limited only by the machine would.
int ServeRawBatched(int fd) {
    std::vector<char> buffer;
    for (;;) {
        uint32_t head[2];
        if (!ReadFully(fd, head, sizeof head)) return 0;
        size_t left = static_cast<size_t>(head[0]) * head[1];
        buffer.resize(std::max<size_t>(head[1], 65536));
        while (left > 0) {
            const size_t piece = std::min(left, buffer.size());
            if (!ReadFully(fd, buffer.data(), piece)) return 0;
            left -= piece;
        }
        const bool echo = head[0] == 1;
        if (!WriteFully(fd, buffer.data(), echo ? head[1] : 1)) return 0;
    }
}

// ---- the measuring side ----------------------------------------------------------------------

// A server process started from this program.
class ServerProcess {
public:
    // Starts `args` (after the program name) with `keepFd` as its descriptor 3, and, with a
    // ready pipe given, waits for the server's byte on it.
    ServerProcess(const std::vector<std::string>& args, int keepFd, int readyFd, int readyWriteFd) {
        std::vector<std::string> all{"/proc/self/exe"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
        if (posix_spawn(&m_pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (readyWriteFd >= 0) close(readyWriteFd);  // a server that dies must not leave us waiting
        if (readyFd >= 0) {
            char c;
            m_ready = m_pid > 0 && read(readyFd, &c, 1) == 1;
        } else {
            m_ready = m_pid > 0;
        }
    }
    ~ServerProcess() {
        if (m_pid <= 0) return;
        int status = 0;
        // The server ends when its link closes; a stuck one is not waited for long.
        for (int i = 0; i < 500 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    bool Ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// The client end of one framed link, driven by its own event manager on this thread.
class FramedClient : public btl::IBTLIpcConnectorSink, public btl::IBTLIpcMsgDriverExSink {
public:
    bool Connect(const std::string& address) {
        const btl::BTLIpcAddress where(address);
        m_connector.reset(btl::BTLIpcFactory::CreateConnector(where, false));
        if (!m_connector || !m_connector->Connect(where, this)) return false;
        m_em.RegisterObject(m_connector.get(), m_connector.get());
        m_em.Run();  // until OnIpcConnectSuccess/Failure stops it
        return m_driver != nullptr;
    }
    ~FramedClient() override {
        if (m_io) {
            m_em.UnregisterObject(m_io.get());
            m_driver.reset();
            m_io->Close();
        }
    }

    void OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* io) override {
        m_io.reset(io);
        m_driver = std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16);
        m_em.RegisterObject(io, io);
        m_em.Stop();
    }
    void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { m_em.Stop(); }

    // `count` echo round trips, one after the other.
    void RoundTrips(BodyMsg& message, int count) {
        m_message = &message;
        m_left = count;
        m_driver->WriteMsg(message);
        m_em.Run();
    }
    // `count` stream messages, then the count request and its answer.
    void Stream(BodyMsg& message, int count) {
        m_message = nullptr;
        m_left = 0;
        for (int i = 0; i < count; ++i) m_driver->WriteMsg(message);
        m_driver->WriteMsg(BodyMsg(kCount, 0));
        m_em.Run();
    }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        if (msgId == kEcho && m_message != nullptr) {
            driver->ReadMsg(m_message);
            if (--m_left > 0) {
                driver->WriteMsg(*m_message);
                return;
            }
        }
        m_em.Stop();
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {
        m_closed = true;
        m_em.Stop();
    }
    bool Closed() const { return m_closed; }

private:
    btl::BTLEventManager m_em;
    std::unique_ptr<btl::IBTLIpcConnector> m_connector;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
    BodyMsg* m_message = nullptr;
    int m_left = 0;
    bool m_closed = false;
};

std::string UniqueAddress(const char* protocol) {
    static int counter = 0;
    return std::string(protocol) + ":localhost:bench" + std::to_string(getpid()) + "x" +
           std::to_string(counter++);
}

enum class Mode { eRoundTrip, eStream };

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(64)->Arg(256)->Arg(1024)->UseRealTime();
}

// Messages per second, bytes per second and microseconds per message (per round trip).
void ReportRates(benchmark::State& state, Mode mode, size_t size) {
    const double messages = static_cast<double>(state.iterations()) *
                            (mode == Mode::eRoundTrip ? kRoundTripBatch : kStreamBatch);
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.SetBytesProcessed(static_cast<int64_t>(messages * static_cast<double>(size)));
    state.counters["us_per_msg"] = benchmark::Counter(
        messages / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunFramed(benchmark::State& state, const char* protocol, Mode mode) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string address = UniqueAddress(protocol);
    int ready[2];
    if (pipe(ready) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    ServerProcess server({"--serve", address, std::to_string(ready[1])}, -1, ready[0], ready[1]);
    close(ready[0]);
    FramedClient client;
    if (!server.Ready() || !client.Connect(address)) {
        state.SkipWithError("no link to the server");
        return;
    }
    BodyMsg message(mode == Mode::eRoundTrip ? kEcho : kStream, size);
    const int batch = mode == Mode::eRoundTrip ? kRoundTripBatch : kStreamBatch;
    for (auto _ : state) {
        if (mode == Mode::eRoundTrip) {
            client.RoundTrips(message, batch);
        } else {
            client.Stream(message, batch);
        }
        if (client.Closed()) {
            state.SkipWithError("link lost");
            return;
        }
    }
    ReportRates(state, mode, size);
}

// `batched`: the stream's header and messages go out in one write, and the server reads large
// pieces (the link's limit); otherwise one write per message and one read per message.
void RunRaw(benchmark::State& state, Mode mode, bool batched) {
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    {
        ServerProcess server({batched ? "--serve-raw-batched" : "--serve-raw"}, pair[1], -1, -1);
        close(pair[1]);
        const int fd = pair[0];
        std::vector<char> buffer(size, 0x5A);
        const uint32_t batch = mode == Mode::eRoundTrip ? 1 : kStreamBatch;
        const int rounds = mode == Mode::eRoundTrip ? kRoundTripBatch : 1;
        const uint32_t head[2] = {batch, size};
        // Header and messages laid out as one write for the batched baseline.
        std::vector<char> request(sizeof head + static_cast<size_t>(batch) * size, 0x5A);
        std::memcpy(request.data(), head, sizeof head);
        bool ok = server.Ready();
        for (auto _ : state) {
            for (int r = 0; r < rounds && ok; ++r) {
                if (batched) {
                    ok = WriteFully(fd, request.data(), request.size());
                } else {
                    ok = WriteFully(fd, head, sizeof head);
                    for (uint32_t i = 0; i < batch && ok; ++i) {
                        ok = WriteFully(fd, buffer.data(), size);
                    }
                }
                ok = ok && ReadFully(fd, buffer.data(), batch == 1 ? size : 1);
            }
        }
        close(fd);
        if (!ok) state.SkipWithError("raw link lost");
    }
    ReportRates(state, mode, size);
}

BENCHMARK_CAPTURE(RunFramed, RoundTrip_Shmem, "shmem", Mode::eRoundTrip)->Apply(Sizes);
BENCHMARK_CAPTURE(RunFramed, RoundTrip_Lx, "lx", Mode::eRoundTrip)->Apply(Sizes);
BENCHMARK_CAPTURE(RunRaw, RoundTrip_RawSocketPair, Mode::eRoundTrip, false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunFramed, Stream_Shmem, "shmem", Mode::eStream)->Apply(Sizes);
BENCHMARK_CAPTURE(RunFramed, Stream_Lx, "lx", Mode::eStream)->Apply(Sizes);
BENCHMARK_CAPTURE(RunRaw, Stream_RawSocketPair, Mode::eStream, false)->Apply(Sizes);
BENCHMARK_CAPTURE(RunRaw, Stream_RawSocketPairBatched, Mode::eStream, true)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    // Both processes take the spin from the environment, to compare settings in one build.
    if (const char* spin = std::getenv("PLEXARO_SHM_SPIN_US")) {
        btl::BTLIpcIOSharedMem::SetSpinMicroseconds(static_cast<uint32_t>(std::atoi(spin)));
    }
    if (argc >= 4 && std::strcmp(argv[1], "--serve") == 0) {
        return ServeFramed(argv[2], std::atoi(argv[3]));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--serve-raw") == 0) return ServeRaw(3);
    if (argc >= 2 && std::strcmp(argv[1], "--serve-raw-batched") == 0) return ServeRawBatched(3);
    // The local channel's sockets live in the run folder: a private one for this run.
    std::string runDir;
    if (std::getenv("PLEXARO_RUN") == nullptr) {
        char pattern[] = "/tmp/plexaro-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            runDir = pattern;
            setenv("PLEXARO_RUN", pattern, 1);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!runDir.empty()) std::filesystem::remove_all(runDir);
    return 0;
}
