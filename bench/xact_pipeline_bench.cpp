// The data pipeline between handlers: source model -> tracker -> data transaction -> routing
// frame -> router (two recipients) -> handler data codec -> replica model -> replica tracker.
//
//   BM_XactPipelineInProcess   every stage in this process, the link bytes in memory: field
//                              updates per second and the 99th percentile time per transaction
//                              (its whole trip, both recipients included).
//   BM_XactPipelineProcesses   source here, router and replicas in two child processes, over
//                              local channels; the source keeps `window` transactions in flight
//                              (each replica acknowledges every transaction). Field updates per
//                              second sent by the source (all applied by the replicas), and the
//                              99th percentile of the one-way time per transaction from the
//                              source's stamp to the replica's apply. window 1 shows the latency of
//                              a quiet link, 64 the throughput of a busy one.
//   BM_RawTwoHopRelay          the same three-process shape with raw AF_UNIX socket pairs and
//                              no data model: the source keeps `window` messages of a
//                              transaction's size in flight to a relay that copies each to two
//                              replica links, whose process acknowledges every message back
//                              through the relay. Batched: every call moves as many messages as
//                              are ready (the link's limit); unbatched: one message per call.
//                              Compare its xacts/s with the pipeline's.

#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/KernelRoutingMsg.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>
#include <PlexaroTesting/TempInstallation.h>

#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcWriteBatch.h>
#include <Brantel/BTLWaitableTimer.h>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nvldata;
using namespace nvldata::testing;

constexpr std::int32_t c_source = 3;
const std::vector<std::int32_t> c_recipients = {9, 12};
const std::vector<std::int32_t> c_secret = {9};

// Selects rather than sorts: the replicas report while the source's clock still runs.
template <class T>
double Percentile(std::vector<T> samples, double fraction) {
    if (samples.empty()) return 0;
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index),
                     samples.end());
    return static_cast<double>(samples[index]);
}

// One transaction's trip through the frame, the router and both recipients' codecs, in memory.
class CMemoryLink {
public:
    explicit CMemoryLink(std::vector<CReplicaEndpoint*> replicas) : m_replicas(replicas) {}

    void Send(CDataXactInfo::EXactType type, const CDataXact& xact) {
        msgs::CHSendMsg message(type, xact, NowMicros());
        message.SetRecipients(CRecipients{c_recipients.data(), c_recipients.size()});
        m_framed.ClearBuffer();
        btl::BTLBinaryOutStream out(&m_framed);
        message.Stream(out);

        btl::BTLBinaryMemoryReader framed(m_framed.GetData(), m_framed.GetSize());
        btl::BTLBinaryInStream in(&framed);
        m_kernel.PrepareRead(message.GetMsgId(), static_cast<std::uint32_t>(m_framed.GetSize()));
        m_kernel.Stream(in);
        if (!m_kernel.Parse()) std::abort();
        for (std::size_t k = 0; k < c_recipients.size(); ++k) {
            m_delivered.ClearBuffer();
            btl::BTLBinaryOutStream copy(&m_delivered);
            m_kernel.PrepareWrite(c_source, c_recipients[k]);
            m_kernel.Stream(copy);
            btl::BTLBinaryMemoryReader delivered(m_delivered.GetData(), m_delivered.GetSize());
            btl::BTLBinaryInStream read(&delivered);
            m_reading.Reset();
            msgs::CHSendMsg received(m_reading);
            received.Stream(read);
            m_replicas[k]->OnSend(received.GetSender(), received.GetType(), m_reading,
                                  received.GetStartTime());
        }
    }

private:
    std::vector<CReplicaEndpoint*> m_replicas;
    btl::BTLBinaryMemoryWriter m_framed;
    btl::BTLBinaryMemoryWriter m_delivered;
    nvlipcrt::CKernelRoutingMsg m_kernel;
    CDataXact m_reading;
};

void BM_XactPipelineInProcess(benchmark::State& state) {
    CSourceModel source(c_source, c_secret, 200);
    CReplicaEndpoint nine(nullptr);
    CReplicaEndpoint twelve(nullptr);
    CMemoryLink link({&nine, &twelve});
    CDataXact xact;
    CDataXact schema;
    source.BuildImage(xact);
    link.Send(CDataXactInfo::type_DataImage, xact);
    std::vector<double> times_us;
    std::uint64_t round = 0;
    const std::uint64_t fieldsBefore = source.GetFieldsWritten();
    for (auto _ : state) {
        bool schemaWritten = false;
        source.Change(round++, &schema, schemaWritten);
        if (schemaWritten) link.Send(CDataXactInfo::type_DataUpdate, schema);
        CDataXactInfo::EXactType type = CDataXactInfo::type_DataUpdate;
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            if (!source.NextUpdate(xact, type)) break;
            link.Send(type, xact);
            times_us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    const auto fields = static_cast<double>(source.GetFieldsWritten() - fieldsBefore);
    state.counters["fields/s"] = benchmark::Counter(fields, benchmark::Counter::kIsRate);
    state.counters["p99_us/xact"] = Percentile(times_us, 0.99);
    state.counters["p50_us/xact"] = Percentile(times_us, 0.50);
    if (!nine.GetFailure().empty() || !twelve.GetFailure().empty())
        state.SkipWithError("a replica failed to apply a transaction");
}
BENCHMARK(BM_XactPipelineInProcess)->Unit(benchmark::kMicrosecond);

// A private run folder for the local channels.
using RunFolder = plexaro::testing::TempInstallation;

// Runs `body` in a child process, on a thread of its own (no message queue shared with this
// process's main thread).
pid_t StartChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int rc = 1;
    std::thread worker([&] { rc = body(); });
    worker.join();
    _exit(rc);
}

struct ReplicaReport {
    double fields = 0;
    double transactions = 0;
    double p50_us = 0;
    double p99_us = 0;
};

// The replica process: both recipients, each on its own link, on one event loop, until the
// source is done.
int RunReplicas(const std::string& address, int report) {
    btl::BTLEventManager eventManager;
    std::unique_ptr<btl::IBTLIpcIO> ios[2];
    std::unique_ptr<CReplicaEndpoint> replicas[2];
    for (int k = 0; k < 2; ++k) {
        ios[k] = ConnectLx(address, 10000);
        if (!ios[k]) return 2;
        replicas[k] = std::make_unique<CReplicaEndpoint>(ios[k].get(), true);
        replicas[k]->Codec().GetDriver().WriteMsg(CHelloMsg(c_recipients[k]));
        eventManager.RegisterObject(ios[k].get(), ios[k].get());
    }
    // Looks every few milliseconds whether both replicas are done (or a link went).
    struct DoneCheck : btl::IBTLEventManagerSink {
        bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
            bool finished = true;
            for (auto* replica : replicas)
                finished = finished && (replica->IsDone() || replica->IsClosed());
            if (finished || std::chrono::steady_clock::now() > deadline) eventManager->Stop();
            return true;
        }
        btl::BTLEventManager* eventManager;
        CReplicaEndpoint* replicas[2];
        std::chrono::steady_clock::time_point deadline;
    } check;
    check.eventManager = &eventManager;
    check.replicas[0] = replicas[0].get();
    check.replicas[1] = replicas[1].get();
    check.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    btl::BTLWaitableTimer timer;
    timer.Set(-50000, 5, false);
    eventManager.RegisterObject(&timer, &check);
    eventManager.Run();

    std::vector<std::uint32_t> latencies;
    ReplicaReport out;
    for (auto& replica : replicas) {
        if (!replica->IsDone() || !replica->GetFailure().empty()) return 3;
        out.fields += static_cast<double>(replica->GetFieldsApplied());
        out.transactions += static_cast<double>(replica->GetTransactions());
        const auto& own = replica->GetLatencies_us();
        latencies.insert(latencies.end(), own.begin(), own.end());
    }
    out.p50_us = Percentile(latencies, 0.50);
    out.p99_us = Percentile(latencies, 0.99);
    if (write(report, &out, sizeof out) != sizeof out) return 5;
    return 0;
}

class CSourceSink : public IHandlerDataSink {
public:
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override { closed = true; }
    void OnHandlerReady(std::int32_t, bool response) override {
        if (!response) ++acks;
    }
    void OnSend(std::int32_t, CDataXactInfo::EXactType, const CDataXact&, std::uint32_t) override {}
    std::uint64_t acks = 0;
    bool closed = false;
};

void BM_XactPipelineProcesses(benchmark::State& state) {
    const auto window = static_cast<std::uint64_t>(state.range(0));
    const std::uint64_t rounds = static_cast<std::uint64_t>(state.range(1));
    RunFolder folder;
    const std::string address = "lx:localhost:xactbench";
    CRouterLoop router;
    const pid_t routerPid = StartChild([&] { return router.Run(address) ? 0 : 2; });
    int report[2];
    if (pipe(report) != 0) std::abort();
    const pid_t replicaPid = StartChild([&] {
        close(report[0]);
        return RunReplicas(address, report[1]);
    });
    close(report[1]);

    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(address, 10000);
    CSourceSink sink;
    ReplicaReport result;
    double seconds = 0;
    double sourceFields = 0;
    if (io) {
        CHandlerDataCodec codec(io.get(), &sink);
        // The replicas join the router before the source does (their hello comes first).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        codec.GetDriver().WriteMsg(CHelloMsg(c_source));
        CSourceModel source(c_source, c_secret, 200);
        const CRecipients recipients{c_recipients.data(), c_recipients.size()};
        CDataXact xact;
        CDataXact schema;
        std::uint64_t sent = 0;
        auto send = [&](CDataXactInfo::EXactType type, const CDataXact& what) {
            // Each replica acknowledges each transaction. The source sends while the window
            // has room and reads acknowledgements once it is full (the wait sends what it
            // held first), as the raw relay's source does: no poll per transaction.
            while (!sink.closed && (sent * 2 - sink.acks) >= 2 * window) PumpIo(*io, 10);
            codec.Send(recipients, type, what, NowMicros());
            ++sent;
        };
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            {
                // The source sends as a handler on an event loop does: what it writes between
                // two waits goes out together (a wait that may block flushes first).
                btl::BTLIpcWriteBatch::Scope batch;
                source.BuildImage(xact);
                send(CDataXactInfo::type_DataImage, xact);
                for (std::uint64_t round = 0; round < rounds && !sink.closed; ++round) {
                    bool schemaWritten = false;
                    source.Change(round, &schema, schemaWritten);
                    if (schemaWritten) send(CDataXactInfo::type_DataUpdate, schema);
                    CDataXactInfo::EXactType type = CDataXactInfo::type_DataUpdate;
                    while (source.NextUpdate(xact, type)) send(type, xact);
                }
            }
            for (std::int32_t recipient : c_recipients) codec.HandlerReady(recipient, true);
            if (read(report[0], &result, sizeof result) != sizeof result)
                state.SkipWithError("the replicas did not report");
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sourceFields = static_cast<double>(source.GetFieldsWritten());
    } else {
        state.SkipWithError("no link to the router");
    }
    close(report[0]);
    int status = 0;
    waitpid(replicaPid, &status, 0);
    kill(routerPid, SIGTERM);
    waitpid(routerPid, &status, 0);
    // Field updates the source sent (each reaches both replicas, but for the secret ones).
    if (seconds > 0) state.counters["fields/s"] = sourceFields / seconds;
    if (seconds > 0) state.counters["xacts/s"] = result.transactions / 2 / seconds;
    state.counters["replica_fields"] = result.fields;
    state.counters["p99_us/xact"] = result.p99_us;
    state.counters["p50_us/xact"] = result.p50_us;
}
// 25000 rounds are about 210,000 transactions, as many as the raw relay moves: both are timed
// in their steady state rather than in the start-up of the replica models.
BENCHMARK(BM_XactPipelineProcesses)
    ->Args({1, 1000})
    ->Args({64, 25000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- the raw two-hop relay ------------------------------------------------------------------

constexpr std::size_t c_relayMessageBytes = 512;
constexpr std::size_t c_ackBytes = 8;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads what has arrived on `fd` (batched: up to the buffer; otherwise exactly one unit of
// `unit` bytes) into `buffer`; the byte count, 0 when the link is gone.
std::size_t ReadSome(int fd, std::vector<char>& buffer, bool batched, std::size_t unit) {
    if (!batched) return ReadAll(fd, buffer.data(), unit) ? unit : 0;
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// The relay: copies what the source sends to both replica links, and what they answer back.
int RunRelay(int source, int replicaA, int replicaB, bool batched) {
    std::vector<char> buffer(65536);
    pollfd fds[3] = {{source, POLLIN, 0}, {replicaA, POLLIN, 0}, {replicaB, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 3, -1) < 0) return 1;
        if (fds[0].revents != 0) {
            const std::size_t n = ReadSome(source, buffer, batched, c_relayMessageBytes);
            if (n == 0) return 0;
            if (!WriteAll(replicaA, buffer.data(), n) || !WriteAll(replicaB, buffer.data(), n))
                return 2;
        }
        for (int k = 1; k < 3; ++k) {
            if (fds[k].revents == 0) continue;
            const std::size_t n = ReadSome(fds[k].fd, buffer, batched, c_ackBytes);
            if (n == 0) return 0;
            if (!WriteAll(source, buffer.data(), n)) return 2;
        }
    }
}

// The replicas: acknowledge every whole message of either link on that link.
int RunRawReplicas(int linkA, int linkB, bool batched) {
    std::vector<char> buffer(65536);
    std::vector<char> acks(65536 / c_relayMessageBytes * c_ackBytes + c_ackBytes, 'a');
    std::size_t partial[2] = {0, 0};
    pollfd fds[2] = {{linkA, POLLIN, 0}, {linkB, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) return 1;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].revents == 0) continue;
            const std::size_t n = ReadSome(fds[k].fd, buffer, batched, c_relayMessageBytes);
            if (n == 0) return 0;
            partial[k] += n;
            const std::size_t whole = partial[k] / c_relayMessageBytes;
            partial[k] %= c_relayMessageBytes;
            if (batched) {
                if (whole > 0 && !WriteAll(fds[k].fd, acks.data(), whole * c_ackBytes)) return 2;
            } else {
                for (std::size_t i = 0; i < whole; ++i)
                    if (!WriteAll(fds[k].fd, acks.data(), c_ackBytes)) return 2;
            }
        }
    }
}

void BM_RawTwoHopRelay(benchmark::State& state) {
    const auto window = static_cast<std::uint64_t>(state.range(0));
    const auto total = static_cast<std::uint64_t>(state.range(1));
    const bool batched = state.range(2) != 0;
    int sourceLink[2];
    int linkA[2];
    int linkB[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sourceLink) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM, 0, linkA) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM, 0, linkB) != 0)
        std::abort();
    const pid_t relayPid = StartChild([&] {
        close(sourceLink[0]);
        close(linkA[1]);
        close(linkB[1]);
        return RunRelay(sourceLink[1], linkA[0], linkB[0], batched);
    });
    const pid_t replicaPid = StartChild([&] {
        close(sourceLink[0]);
        close(sourceLink[1]);
        close(linkA[0]);
        close(linkB[0]);
        return RunRawReplicas(linkA[1], linkB[1], batched);
    });
    close(sourceLink[1]);
    close(linkA[0]);
    close(linkA[1]);
    close(linkB[0]);
    close(linkB[1]);
    const int fd = sourceLink[0];

    std::vector<char> out(window * c_relayMessageBytes, 'x');
    std::vector<char> in(65536);
    double seconds = 0;
    for (auto _ : state) {
        std::uint64_t sent = 0;
        std::uint64_t ackBytes = 0;
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        while (ok && ackBytes < 2 * total * c_ackBytes) {
            // Each message is acknowledged twice (once per replica).
            const std::uint64_t inFlight = sent - ackBytes / (2 * c_ackBytes);
            std::uint64_t room = std::min(window - std::min(window, inFlight), total - sent);
            if (!batched) room = std::min<std::uint64_t>(room, 1);
            if (room > 0) {
                ok = WriteAll(fd, out.data(), room * c_relayMessageBytes);
                sent += room;
                if (!batched) continue;
            }
            const std::size_t n = ReadSome(fd, in, batched, c_ackBytes);
            ok = ok && n > 0;
            ackBytes += n;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) state.SkipWithError("relay lost");
    }
    close(fd);
    int status = 0;
    waitpid(relayPid, &status, 0);
    waitpid(replicaPid, &status, 0);
    if (seconds > 0)
        state.counters["xacts/s"] = static_cast<double>(total * state.iterations()) / seconds;
}
BENCHMARK(BM_RawTwoHopRelay)
    ->Args({64, 200000, 1})
    ->Args({64, 50000, 0})
    ->ArgNames({"window", "messages", "batched"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
