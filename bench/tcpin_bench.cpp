// Contributor inserts over TCP: InsertAck messages pipelined by 1 or 20 contributors to 1,000
// static records with 1 or 5 fields, answered "ACK.+". Measured: acked inserts per second, and
// the contributor's ack latency (p50, p99) at a fixed rate.
//
// "TcpInHandler" is the whole handler object in one process: the classic adapter on a real data
// model (one data transaction per insert), its contributor server and message processing, as
// the TCPIHand program runs them (without the Kernel and Configuration Server links).
// "TcpInRoad" is the input road without the data model: contributor server (framing, length
// and first-byte checks, delivery one message per turn of a real event loop), parser,
// static-record index and insert path, and the framed reply, with the record write stopping at
// a counting writer. "Raw" is the baseline: a plain blocking TCP server, one thread per
// connection, that parses the same frames and bodies (separator scan) and answers the same
// bytes, all the replies of one read in one send.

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

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>

#include "Brantel/BTLEventManager.h"
#include "TCPServer.h"
#include "TcpInHandler.h"
#include "TcpInProtocol.h"
#include "TcpInRecords.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kWindow = 64;  // inserts in flight per contributor
constexpr char kAck[] = "ACK.+";

std::string Frame(const std::string& body) {
    const uint32_t length = htonl(static_cast<uint32_t>(body.size()));
    return std::string(reinterpret_cast<const char*>(&length), 4) + body;
}

std::string InsertAck(int record, int fields) {
    std::string body =
        "\x1C"
        "11\x1E\x1DR" +
        std::to_string(record);
    static const char* const names[] = {"BID", "ASK", "LAST", "HIGH", "LOW"};
    for (int f = 0; f < fields; ++f) body += std::string("\x1E") + names[f] + "\x1F" + "101.25";
    return Frame(body + "\x1C");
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

// Reads whole 9-byte acks; returns how many arrived (blocking for at least one).
int ReadAcks(int fd, std::string& pending) {
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return -1;
    pending.append(buffer, static_cast<size_t>(n));
    const int acks = static_cast<int>(pending.size() / 9);
    pending.erase(0, static_cast<size_t>(acks) * 9);
    return acks;
}

// ---- servers ------------------------------------------------------------------------------

class CountingWriter : public ITcpInRecordWriter {
public:
    uint64_t writes = 0;
    bool WriteRecord(const std::string&, const std::string&, const tcpin::TFieldList&,
                     bool) override {
        ++writes;
        return true;
    }
    void RemoveRecord(const std::string&, const std::string&) override {}
    bool IsPageBasedRecordSet(const std::string&) override { return false; }
    void TraceValue(const std::string&, const std::string&, const std::string&) override {}
};

// The handler's road, on an event loop of its own thread.
class TcpInRoad : public ITcpInMessageSink {
public:
    TcpInRoad() {
        m_thread = std::thread([this] {
            m_em = std::make_unique<btl::BTLEventManager>();
            m_records = std::make_unique<CTcpInRecords>(m_writer, nullptr);
            for (int r = 0; r < kRecords; ++r)
                m_records->OnStaticRecordAdd("RS", "R" + std::to_string(r));
            m_server = std::make_unique<CTCPServer>(*this, false, 60);
            m_server->Start("0");
            sockaddr_in local{};
            socklen_t length = sizeof local;
            getsockname(m_server->GetSocket(), reinterpret_cast<sockaddr*>(&local), &length);
            m_port = ntohs(local.sin_port);
            m_em->Run();
            m_server.reset();
        });
        while (m_port.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TcpInRoad() {
        m_em->Stop();
        m_thread.join();
    }
    int Port() const { return m_port; }

    void OnContributorMessage(const char* body, uint32_t length, CTCPClient& client) override {
        const char* error = nullptr;
        if (tcpin::ParseTcpInBody(body, length, m_message, error) != tcpin::EParseResult::eComplete)
            return;
        bool reply = false;
        tcpin::ClassifyFunction(m_message.function, reply);
        const std::string* recordSet = m_records->FindStaticRecordSet(m_message.record);
        const bool ack = recordSet != nullptr &&
                         m_records->Insert(m_message.record, *recordSet, m_message.fields);
        if (reply) client.SendReply(ack ? kAck : "NAK.+", 5);
    }

private:
    std::thread m_thread;
    std::unique_ptr<btl::BTLEventManager> m_em;
    CountingWriter m_writer;
    std::unique_ptr<CTCPServer> m_server;
    std::unique_ptr<CTcpInRecords> m_records;
    tcpin::CTcpInMessage m_message;
    std::atomic<int> m_port{0};
};

// The handler object itself, started in-process with PRICES (R0...R999; BID, ASK, LAST, HIGH,
// LOW) on a thread of its own.
class HandlerRoad {
public:
    HandlerRoad() {
        m_thread = std::thread([this] {
            auto handler = std::make_unique<Handler>();
            nvlhand::CHandlerBase& real = handler->Real();
            {
                nvldata::CScopedDataXact scope(real.GetDataModel(),
                                               nvldata::CDataXactInfo::type_InitialConfig);
                nvlcfg::CHandler& node =
                    real.GetConfigModel().Handlers().Add(real.GetHandlerName());
                CTcpInHandlerConfig config;
                config.port = "0";
                CNuvolar3HandlerProps props;
                const qz::QZString text = config.Write();
                props.SetConfigString(std::string(text.data(), text.length()));
                node.Properties().SetPropertyString(nvlcfg::CHandler::PrivCfg, props.toXML(), true);
                nvlcfg::CRecordSet& prices = node.RecordSets().Add("PRICES");
                for (const char* field : {"BID", "ASK", "LAST", "HIGH", "LOW"})
                    prices.Fields().Add(field);
                for (int r = 0; r < kRecords; ++r) prices.Records().Add("R" + std::to_string(r));
            }
            real.OnStartup();
            sockaddr_in local{};
            socklen_t length = sizeof local;
            getsockname(handler->GetServer()->GetSocket(), reinterpret_cast<sockaddr*>(&local),
                        &length);
            m_em = &real.GetEvtMgr();
            m_port = ntohs(local.sin_port);
            m_em->Run();
            handler.reset();
        });
        while (m_port.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HandlerRoad() {
        m_em->Stop();
        m_thread.join();
    }
    int Port() const { return m_port; }

private:
    class Handler : public CTcpIn {
    public:
        nvlhand::CHandlerBase& Real() { return GetRealHandler(); }
    };

    plexaro::testing::TempInstallation m_install;
    std::thread m_thread;
    btl::BTLEventManager* m_em = nullptr;
    std::atomic<int> m_port{0};
};

// The baseline: one blocking thread per connection, the same framing and separator scan.
class RawRoad {
public:
    // `replyEach`: one send per reply, as the handler sends them, instead of one per read.
    explicit RawRoad(bool replyEach = false) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        listen(m_listener, 64);
        socklen_t length = sizeof local;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
        m_acceptor = std::thread([this, replyEach] {
            for (;;) {
                const int fd = accept(m_listener, nullptr, nullptr);
                if (fd < 0) return;
                m_workers.emplace_back([fd, replyEach] { Serve(fd, replyEach); });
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
    static void Serve(int fd, bool replyEach) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        static const std::string reply = Frame(kAck);
        std::string in;
        std::string out;
        char buffer[2048];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.append(buffer, static_cast<size_t>(n));
            size_t at = 0;
            while (in.size() - at >= 4) {
                uint32_t length;
                std::memcpy(&length, in.data() + at, 4);
                length = ntohl(length);
                if (in.size() - at - 4 < length) break;
                const char* body = in.data() + at + 4;
                int separators = 0;
                for (uint32_t i = 0; i < length; ++i)
                    separators += body[i] >= 0x1C && body[i] <= 0x1F;
                benchmark::DoNotOptimize(separators);
                out += reply;
                at += 4 + length;
                if (replyEach) {
                    if (!WriteAll(fd, out.data(), out.size())) break;
                    out.clear();
                }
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

// ---- clients ------------------------------------------------------------------------------

// Each contributor keeps kWindow inserts in flight until it has had `perContributor` acks.
void Pipeline(benchmark::State& state, int port) {
    const int contributors = static_cast<int>(state.range(0));
    const int fields = static_cast<int>(state.range(1));
    std::vector<std::string> messages;
    for (int r = 0; r < kRecords; ++r) messages.push_back(InsertAck(r, fields));
    std::vector<int> fds;
    for (int c = 0; c < contributors; ++c) fds.push_back(Connect(port));
    constexpr int perContributor = 2000;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < contributors; ++c) {
            threads.emplace_back([&, c] {
                const int fd = fds[c];
                std::string pending;
                int sent = 0;
                int acked = 0;
                int next = c * 37 % kRecords;
                while (acked < perContributor) {
                    std::string burst;
                    while (sent < perContributor && sent - acked < kWindow) {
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
    state.SetItemsProcessed(state.iterations() * contributors * perContributor);
}

// One contributor at a fixed rate: one insert every `interval`, each timed to its ack.
void Latency(benchmark::State& state, int port) {
    const int fields = static_cast<int>(state.range(0));
    const auto interval = std::chrono::microseconds(200);  // 5,000 inserts/s
    std::vector<std::string> messages;
    for (int r = 0; r < kRecords; ++r) messages.push_back(InsertAck(r, fields));
    const int fd = Connect(port);
    std::vector<double> samples_us;
    int next = 0;
    std::string pending;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WriteAll(fd, messages[next].data(), messages[next].size());
        next = (next + 1) % kRecords;
        while (ReadAcks(fd, pending) == 0) {
        }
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

void BM_TcpInHandler_Pipelined(benchmark::State& state) {
    HandlerRoad road;
    Pipeline(state, road.Port());
}
void BM_RawReplyEach_Pipelined(benchmark::State& state) {
    RawRoad road(true);
    Pipeline(state, road.Port());
}
void BM_TcpInHandler_AckLatency(benchmark::State& state) {
    HandlerRoad road;
    Latency(state, road.Port());
}
void BM_TcpInRoad_Pipelined(benchmark::State& state) {
    TcpInRoad road;
    Pipeline(state, road.Port());
}
void BM_Raw_Pipelined(benchmark::State& state) {
    RawRoad road;
    Pipeline(state, road.Port());
}
void BM_TcpInRoad_AckLatency(benchmark::State& state) {
    TcpInRoad road;
    Latency(state, road.Port());
}
void BM_Raw_AckLatency(benchmark::State& state) {
    RawRoad road;
    Latency(state, road.Port());
}

BENCHMARK(BM_TcpInHandler_Pipelined)
    ->ArgsProduct({{1, 20}, {1, 5}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpInHandler_AckLatency)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TcpInRoad_Pipelined)
    ->ArgsProduct({{1, 20}, {1, 5}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_Pipelined)
    ->ArgsProduct({{1, 20}, {1, 5}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReplyEach_Pipelined)
    ->ArgsProduct({{1, 20}, {1, 5}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpInRoad_AckLatency)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_AckLatency)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
