// The minimal handler pair across processes: ScriptInHand writes one value per data
// transaction into layer 1 of its records (each value the CLOCK_MONOTONIC ns of its write);
// its data pipeline moves it to layer 0, the pull sends it through the fake Kernel (a thread of
// this process) to PrintOutHand, whose mapping engine writes layer 1 of its mapped record and
// whose pipeline outputs layer 0, where the latency is taken.
//
//   BM_HandlerPairProcesses/0    as fast as the input handler can write: updates/s (received
//                                values over the time from the first to the last arrival),
//                                p50 and p99 latency from the layer-1 write to the layer-0
//                                change, and how many of the written values arrived (a record
//                                updated again before it was sent goes out once).
//   BM_HandlerPairProcesses/200  the same, one update every 200 us: the latency of the road
//                                without queueing.
//   BM_RawUnixRelayTwoHop/...    its raw baseline: writer -> AF_UNIX -> relay -> AF_UNIX ->
//                                reader threads carrying framed bodies of the size of one update
//                                message, the same count, at the same pace.

#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <Brantel/BTLBinaryStream.h>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr int kRecords = 100;
constexpr std::uint64_t kUpdates = 20000;
constexpr std::uint64_t kPacedUpdates = 5000;

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Report(benchmark::State& state, std::uint64_t received, std::int64_t first, std::int64_t last,
            std::int64_t p50, std::int64_t p99) {
    const double seconds = static_cast<double>(last - first) / 1e9;
    state.SetIterationTime(seconds > 0 ? seconds : 1e-9);
    state.counters["received"] = static_cast<double>(received);
    state.counters["updates_per_s"] = seconds > 0 ? static_cast<double>(received) / seconds : 0;
    state.counters["p50_us"] = static_cast<double>(p50) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(p99) / 1000.0;
}

FakeHandler Input() {
    plexaro::testing::FakeRecordSet prices{"Bench", {"VAL"}, {}};
    for (int k = 0; k < kRecords; ++k) prices.records.push_back("R" + std::to_string(k));
    return FakeHandler{"BenchIn", 1, 1, {prices}};
}

FakeHandler Output() {
    plexaro::testing::FakeRecordSet out{"BenchOut", {}, {}};
    out.sources = {{"S1", "BenchIn", "Bench"}};
    out.mappedFields = {{"VAL", "S1", "VAL"}};
    for (int k = 0; k < kRecords; ++k) {
        out.records.push_back("O" + std::to_string(k));
        out.mappings.push_back({"O" + std::to_string(k), "S1", "R" + std::to_string(k)});
    }
    return FakeHandler{"BenchOut", 2, 2, {out}};
}

// Waits until the fake Kernel has delivered nothing new for `quiet`.
void WaitQuiet(const FakeKernelDataLinks& kernel, std::chrono::milliseconds quiet,
               std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint64_t seen = kernel.DeliveredCount();
    auto still = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        const std::uint64_t now = kernel.DeliveredCount();
        if (now != seen) {
            seen = now;
            still = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still >= quiet) {
            return;
        }
    }
}

void BM_HandlerPairProcesses(benchmark::State& state) {
    for (auto _ : state) {
        TempInstallation installation;
        FakeConfigServer server;
        plexaro::testing::SetConfigServerAddress(server.Address());
        server.SetHandlers({Input(), Output()});
        FakeKernelDataLinks kernel({1, 2});
        const std::string feed = installation.Path("bench.feed").string();
        const std::string latency = installation.Path("bench.latency").string();
        setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
        setenv("PLEXARO_TEST_LATENCY", latency.c_str(), 1);
        const std::uint64_t gap_us = static_cast<std::uint64_t>(state.range(0));
        const std::uint64_t updates = gap_us == 0 ? kUpdates : kPacedUpdates;
        const std::string bench = std::to_string(updates) + " Bench VAL " + std::to_string(gap_us);
        setenv("PLEXARO_TEST_BENCH", bench.c_str(), 1);
        HandlerProcess out("PrintOutHand", 2, "BenchOut");
        HandlerProcess in("ScriptInHand", 1, "BenchIn");
        // Linked, handshake done and the image delivered.
        if (!kernel.WaitForLinkedCount(2, 60s)) {
            state.SkipWithError("the handlers did not link");
            return;
        }
        WaitQuiet(kernel, 500ms, 30s);
        {
            std::ofstream go(feed + ".tmp");
            go << "go\n";
        }
        std::rename((feed + ".tmp").c_str(), feed.c_str());
        if (!in.WaitForLog("Benchmark run wrote", 120s)) {
            state.SkipWithError("the input handler did not finish its run");
            return;
        }
        WaitQuiet(kernel, 500ms, 60s);
        out.SendStop(5000);
        out.Wait(30s);
        in.SendStop(5000);
        in.Wait(30s);
        std::uint64_t received = 0;
        std::int64_t first = 0, last = 0, p50 = 0, p99 = 0;
        std::ifstream result(latency);
        if (!(result >> received >> first >> last >> p50 >> p99)) {
            state.SkipWithError("no latency figures from the output handler");
            return;
        }
        Report(state, received, first, last, p50, p99);
        state.counters["written"] = static_cast<double>(updates);
        unsetenv("PLEXARO_TEST_FEED");
        unsetenv("PLEXARO_TEST_LATENCY");
        unsetenv("PLEXARO_TEST_BENCH");
    }
}
BENCHMARK(BM_HandlerPairProcesses)
    ->Arg(0)
    ->Arg(200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The size of one HSend message that carries one field update of one record.
std::size_t UpdateMessageBytes() {
    nvldata::CDataXact xact;
    const nvldata::CValue value(std::to_string(MonotonicNs()), nvldata::CValue::orh_ASCII);
    xact.BeginEdit(nvldata::CDataXact::ent_Handler, "BenchIn");
    xact.BeginEdit(nvldata::CDataXact::ent_RecordSet, 1);
    xact.BeginEdit(nvldata::CDataXact::ent_Record, "R42");
    xact.UpdateField(0, 0, value);
    xact.EndEdit(nvldata::CDataXact::ent_Record);
    xact.EndEdit(nvldata::CDataXact::ent_RecordSet);
    xact.EndEdit(nvldata::CDataXact::ent_Handler);
    nvldata::msgs::CHSendMsg message(nvldata::CDataXactInfo::type_DataUpdate, xact, 0);
    btl::BTLBinaryMemoryWriter wire;
    btl::BTLBinaryOutStream out(&wire);
    message.Stream(out);
    return wire.GetSize() + 8;  // and the frame header
}

bool ReadFull(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFull(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void BM_RawUnixRelayTwoHop(benchmark::State& state) {
    const std::size_t bytes = std::max<std::size_t>(UpdateMessageBytes(), sizeof(std::int64_t));
    const std::uint64_t gap_us = static_cast<std::uint64_t>(state.range(0));
    const std::uint64_t updates = gap_us == 0 ? kUpdates : kPacedUpdates;
    for (auto _ : state) {
        int first[2], second[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, first) != 0 ||
            socketpair(AF_UNIX, SOCK_STREAM, 0, second) != 0) {
            state.SkipWithError("socketpair failed");
            return;
        }
        std::vector<std::int64_t> latencies;
        latencies.reserve(updates);
        std::int64_t firstArrival = 0, lastArrival = 0;
        std::thread relay([&] {
            std::vector<char> body(bytes);
            for (std::uint64_t k = 0; k < updates; ++k) {
                if (!ReadFull(first[1], body.data(), bytes)) return;
                if (!WriteFull(second[0], body.data(), bytes)) return;
            }
        });
        std::thread reader([&] {
            std::vector<char> body(bytes);
            for (std::uint64_t k = 0; k < updates; ++k) {
                if (!ReadFull(second[1], body.data(), bytes)) return;
                const std::int64_t now = MonotonicNs();
                std::int64_t written = 0;
                std::memcpy(&written, body.data(), sizeof written);
                if (latencies.empty()) firstArrival = now;
                lastArrival = now;
                latencies.push_back(now - written);
            }
        });
        std::vector<char> body(bytes, 'x');
        for (std::uint64_t k = 0; k < updates; ++k) {
            if (gap_us != 0 && k != 0) usleep(static_cast<useconds_t>(gap_us));
            const std::int64_t now = MonotonicNs();
            std::memcpy(body.data(), &now, sizeof now);
            if (!WriteFull(first[0], body.data(), bytes)) break;
        }
        relay.join();
        reader.join();
        for (int fd : {first[0], first[1], second[0], second[1]}) close(fd);
        std::sort(latencies.begin(), latencies.end());
        const auto at = [&](double q) {
            return latencies.empty()
                       ? 0
                       : latencies[static_cast<std::size_t>(q * (latencies.size() - 1))];
        };
        Report(state, latencies.size(), firstArrival, lastArrival, at(0.5), at(0.99));
        state.counters["body_bytes"] = static_cast<double>(bytes);
    }
}
BENCHMARK(BM_RawUnixRelayTwoHop)
    ->Arg(0)
    ->Arg(200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
