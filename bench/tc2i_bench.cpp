// TC2I field updates over TCP: 10 records x 5 fields, each command one record with its five
// fields and RequireAck 'Y', pipelined by 1 or 20 clients. Measured: fields per second, and
// the ACK latency (p50, p99) of one client at a fixed rate.
//
// "Tc2iEngine" is the engine's whole road on a real event loop of its own thread: listening,
// negotiation and Connect, STX framing with its length cap, the codec, command assembly, the
// enumerator walk with its contribution check, and the 13-byte ACK, with the field write
// stopping at a counting sink. "Raw" is the baseline: a plain blocking TCP server, one thread
// per connection, that reads the same frames, scans their separators and answers the same
// 13-byte ACK, all the replies of one read in one send.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Brantel/BTLEventManager.h"
#include "PlexaroTcpInEngine/TcpiEngine.h"

namespace {

constexpr int kRecords = 10;
constexpr int kFields = 5;
constexpr int kWindow = 64;  // commands in flight per client
constexpr size_t kAckLength = 13;

std::string Be32(uint32_t value) {
    const uint32_t be = htonl(value);
    return std::string(reinterpret_cast<const char*>(&be), 4);
}

std::string Frame(char type, const std::string& rest) {
    return std::string(1, '\x02') + Be32(static_cast<uint32_t>(rest.size() + 7)) + type + rest +
           '\x03';
}

std::string FieldUpdate(uint32_t id, int record) {
    static const char* const names[] = {"BID", "ASK", "LAST", "HIGH", "LOW"};
    std::string body = "\x0BPRICES\x0CR" + std::to_string(record);
    for (int f = 0; f < kFields; ++f) body += std::string("\x0D") + names[f] + "\x0E" + "101.25";
    return Frame('\x09', "F" + Be32(id) + "Y" + body + "\x03");
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadExactly(int fd, size_t length) {
    char buffer[64];
    while (length > 0) {
        const ssize_t n = recv(fd, buffer, std::min(length, sizeof buffer), 0);
        if (n <= 0) return false;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Reads whole ACKs; returns how many arrived (blocking for at least one byte).
int ReadAcks(int fd, size_t& pending) {
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return -1;
    pending += static_cast<size_t>(n);
    const int acks = static_cast<int>(pending / kAckLength);
    pending -= static_cast<size_t>(acks) * kAckLength;
    return acks;
}

// Negotiation and Connect, answered by the Protocol ACK and the Connect's ACK.
int Open(int port, bool handshake) {
    const int fd = Connect(port);
    if (!handshake) return fd;
    const std::string hello = Frame('\x07', "\x07TC2Ipc000000Rev2.00a") +
                              Frame('\x09', "C" + Be32(0) + "Y" + "0100");
    WriteAll(fd, hello.data(), hello.size());
    ReadExactly(fd, 8 + kAckLength);
    return fd;
}

// ---- servers --------------------------------------------------------------------------------

class CountingSink : public tcpi::IConversationSink_v1, public tcpi::fieldupdatecommand::CEnumerate {
public:
    explicit CountingSink(std::atomic<uint64_t>& fields) : m_fields(fields) {}
    bool OnSynchronize(tcpi::synccommand::CCommand&, std::string&, tcpi::CConversation_v1&) override {
        return true;
    }
    bool OnFieldUpdate(tcpi::fieldupdatecommand::CCommand& command, std::string& error,
                       tcpi::CConversation_v1& conversation) override {
        return Enumerate(command, error, conversation);
    }
    bool OnRecordUpdate(tcpi::recupdatecommand::CCommand&, std::string&, tcpi::CConversation_v1&) override {
        return true;
    }

protected:
    bool OnRecordSet(const tcpi::fieldupdatecommand::CRecordSet&, std::string&,
                     tcpi::CConversation_v1&) override {
        return true;
    }
    bool OnRecord(const tcpi::fieldupdatecommand::CRecordSet&, const tcpi::fieldupdatecommand::CRecord&,
                  std::string&, tcpi::CConversation_v1&) override {
        return true;
    }
    bool OnField(const tcpi::fieldupdatecommand::CRecordSet&, const tcpi::fieldupdatecommand::CRecord&,
                 const tcpi::fieldupdatecommand::CField& field, std::string&,
                 tcpi::CConversation_v1&) override {
        benchmark::DoNotOptimize(field.GetValue().data());
        m_fields.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

private:
    std::atomic<uint64_t>& m_fields;
};

class EngineRoad : public tcpi::IEngineSink {
public:
    EngineRoad() {
        m_thread = std::thread([this] {
            m_em = std::make_unique<btl::BTLEventManager>();
            auto engine = std::make_unique<tcpi::CEngine>("0", this);
            engine->AddAllowedProtocol(tcpi::kRevision2_00a);
            m_port = engine->GetListeningPortNumber();
            m_em->Run();
            engine.reset();
        });
        while (m_port.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~EngineRoad() {
        m_em->Stop();
        m_thread.join();
    }
    int Port() const { return m_port; }

    bool IsActiveServer() override { return true; }
    bool ProtocolLoggingOn() override { return false; }
    void NoClientsConnected() override {}
    void GetSink(tcpi::IConversationSink_v1*& sink, bool& owns) override {
        sink = new CountingSink(m_fields);
        owns = true;
    }
    void OnUpdateConnectedClientCount(uint64_t) override {}
    void OnUpdateTCPPort() override {}

private:
    std::thread m_thread;
    std::unique_ptr<btl::BTLEventManager> m_em;
    std::atomic<int> m_port{0};
    std::atomic<uint64_t> m_fields{0};
};

class RawRoad {
public:
    RawRoad() {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        listen(m_listener, 64);
        socklen_t length = sizeof local;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
        m_acceptor = std::thread([this] {
            for (;;) {
                const int fd = accept(m_listener, nullptr, nullptr);
                if (fd < 0) return;
                m_workers.emplace_back([fd] { Serve(fd); });
            }
        });
    }
    ~RawRoad() {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_acceptor.join();
        for (auto& worker : m_workers) worker.join();
    }
    int Port() const { return m_port; }

private:
    static void Serve(int fd) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string in;
        std::string out;
        char buffer[2048];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.append(buffer, static_cast<size_t>(n));
            size_t at = 0;
            while (in.size() - at >= 5) {
                uint32_t length;
                std::memcpy(&length, in.data() + at + 1, 4);
                length = ntohl(length);
                if (in.size() - at < length) break;
                const char* frame = in.data() + at;
                int separators = 0;
                for (uint32_t i = 12; i < length; ++i) separators += frame[i] >= 0x0B && frame[i] <= 0x0E;
                benchmark::DoNotOptimize(separators);
                char ack[kAckLength] = {'\x02', 0, 0, 0, 13, '\x06', '\x09', '\x1C'};
                std::memcpy(ack + 8, frame + 7, 4);
                ack[12] = '\x03';
                out.append(ack, kAckLength);
                at += length;
            }
            in.erase(0, at);
            if (!out.empty() && !WriteAll(fd, out.data(), out.size())) break;
            out.clear();
        }
        close(fd);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
};

// ---- clients --------------------------------------------------------------------------------

void Pipeline(benchmark::State& state, int port, bool handshake) {
    const int clients = static_cast<int>(state.range(0));
    std::vector<std::string> messages;
    for (int r = 0; r < kRecords; ++r) messages.push_back(FieldUpdate(static_cast<uint32_t>(r + 1), r));
    std::vector<int> fds;
    for (int c = 0; c < clients; ++c) fds.push_back(Open(port, handshake));
    constexpr int perClient = 2000;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                const int fd = fds[c];
                size_t pending = 0;
                int sent = 0;
                int acked = 0;
                int next = c % kRecords;
                while (acked < perClient) {
                    std::string burst;
                    while (sent < perClient && sent - acked < kWindow) {
                        burst += messages[next];
                        next = (next + 1) % kRecords;
                        ++sent;
                    }
                    if (!burst.empty() && !WriteAll(fd, burst.data(), burst.size())) return;
                    const int got = ReadAcks(fd, pending);
                    if (got < 0) return;
                    acked += got;
                }
            });
        }
        for (auto& t : threads) t.join();
    }
    for (int fd : fds) close(fd);
    state.SetItemsProcessed(state.iterations() * clients * perClient * kFields);
    state.counters["fields_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * clients * perClient * kFields),
        benchmark::Counter::kIsRate);
}

// One client at a fixed rate: one command every 200 us, each timed to its ACK.
void Latency(benchmark::State& state, int port, bool handshake) {
    const auto interval = std::chrono::microseconds(200);
    std::vector<std::string> messages;
    for (int r = 0; r < kRecords; ++r) messages.push_back(FieldUpdate(static_cast<uint32_t>(r + 1), r));
    const int fd = Open(port, handshake);
    std::vector<double> samples_us;
    int next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WriteAll(fd, messages[next].data(), messages[next].size());
        next = (next + 1) % kRecords;
        ReadExactly(fd, kAckLength);
        const auto done = std::chrono::steady_clock::now();
        samples_us.push_back(std::chrono::duration<double, std::micro>(done - start).count());
        std::this_thread::sleep_until(start + interval);
    }
    close(fd);
    std::sort(samples_us.begin(), samples_us.end());
    if (!samples_us.empty()) {
        state.counters["p50_us"] = samples_us[samples_us.size() / 2];
        state.counters["p99_us"] = samples_us[samples_us.size() * 99 / 100];
    }
}

void BM_Tc2iEngine_Pipelined(benchmark::State& state) {
    EngineRoad road;
    Pipeline(state, road.Port(), true);
}
void BM_Raw_Pipelined(benchmark::State& state) {
    RawRoad road;
    Pipeline(state, road.Port(), false);
}
void BM_Tc2iEngine_AckLatency(benchmark::State& state) {
    EngineRoad road;
    Latency(state, road.Port(), true);
}
void BM_Raw_AckLatency(benchmark::State& state) {
    RawRoad road;
    Latency(state, road.Port(), false);
}

BENCHMARK(BM_Tc2iEngine_Pipelined)->Arg(1)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_Pipelined)->Arg(1)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tc2iEngine_AckLatency)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_AckLatency)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
