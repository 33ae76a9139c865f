// The whole road: contributor -> TCPIHand -> Kernel -> output handler, as scripts/run starts it
// (System Manager, Kernel, Configuration Server, Status Server), in a private installation. The
// output handler is the probe PrintOutHand started under the test output handler's program
// name: it notes the arrival of each layer-0 value, read as the CLOCK_MONOTONIC ns at which the
// contributor sent it.
//
//   BM_Road/10000           inserts paced at 10,000/s over one connection: p50/p99 latency
//                           from the contributor's send to the output handler's layer-0 change.
//   BM_Road/0               inserts pipelined (64 in flight): acked inserts per second.
//   BM_RawRelay/...         the raw baseline: a TCP ingress process acks each body and forwards
//                           it over AF_UNIX to a relay process, which forwards it to a sink
//                           process that notes arrival times; same contributor, same pace.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TcpInConfig.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRecords = 100;
constexpr int kWindow = 64;
constexpr std::uint64_t kPacedUpdates = 20000;
constexpr std::uint64_t kPipelinedUpdates = 50000;

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

int Listener(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(local.sin_port);
    return fd;
}

int FreePort() {
    int port = 0;
    const int fd = Listener(port);
    if (fd >= 0) close(fd);
    return port;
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
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool WriteFull(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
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

// An InsertAck frame for record R<k> whose BID is the send time in ns.
std::string InsertFrame(int record, std::int64_t sentNs) {
    const std::string body =
        "\x1C"
        "11\x1E\x1DR" +
        std::to_string(record) +
        "\x1E"
        "BID\x1F" +
        std::to_string(sentNs) + "\x1C";
    const uint32_t length = htonl(static_cast<uint32_t>(body.size()));
    return std::string(reinterpret_cast<const char*>(&length), 4) + body;
}

// Sends `updates` inserts (paced `gapNs` apart, or as a window of kWindow in flight when 0)
// and reads the acks; the acked count and the seconds from first send to last ack.
struct ContributorRun {
    std::uint64_t acked = 0;
    double seconds = 0;
};
ContributorRun Contribute(int port, std::uint64_t updates, std::int64_t gapNs) {
    ContributorRun run;
    const int fd = Connect(port);
    if (fd < 0) return run;
    std::atomic<std::uint64_t> acked{0};
    std::thread reader([&] {
        char header[4];
        char body[64];
        while (acked.load() < updates) {
            if (!ReadFull(fd, header, 4)) return;
            uint32_t length;
            std::memcpy(&length, header, 4);
            length = ntohl(length);
            if (length > sizeof body || !ReadFull(fd, body, length)) return;
            acked.fetch_add(1);
        }
    });
    const std::int64_t start = MonotonicNs();
    for (std::uint64_t k = 0; k < updates; ++k) {
        if (gapNs > 0) {
            const std::int64_t due = start + static_cast<std::int64_t>(k) * gapNs;
            while (MonotonicNs() < due) {
            }
        } else {
            while (k - acked.load() >= static_cast<std::uint64_t>(kWindow))
                std::this_thread::yield();
        }
        const std::string frame = InsertFrame(static_cast<int>(k % kRecords) + 1, MonotonicNs());
        if (!WriteFull(fd, frame.data(), frame.size())) break;
    }
    WaitFor([&] { return acked.load() >= updates; }, 30s);
    run.seconds = static_cast<double>(MonotonicNs() - start) / 1e9;
    shutdown(fd, SHUT_RDWR);
    reader.join();
    close(fd);
    run.acked = acked.load();
    return run;
}

std::string Configuration(int port) {
    CTcpInHandlerConfig config;
    config.port = qz::QZString(std::to_string(port).c_str());
    const qz::QZString text = config.Write();
    CNuvolar3HandlerProps props;
    props.SetConfigString(std::string(text.data(), text.length()));
    std::string in, out;
    for (int k = 1; k <= kRecords; ++k) {
        const std::string name = "R" + std::to_string(k);
        in += "<record name=\"" + name + "\"/>";
        out += "<record name=\"" + name + "\"><recordsource source=\"IN\" record=\"" + name +
               "\"/></record>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plxconfig version=\"1\"><handlers>"
           "<handler name=\"TCPIN\" class=\"TCPI\" version=\"1\"><handlerprops>" +
           props.toXML() +
           "</handlerprops><recordsets><recordset name=\"PRICES\" dynamic=\"false\" "
           "pagebased=\"false\" version=\"1\"><fields><field name=\"BID\" length=\"24\"/></fields>"
           "<records>" +
           in +
           "</records></recordset></recordsets></handler>"
           "<handler name=\"TESTOUT\" class=\"TESTO\" version=\"1\"><handlerprops>"
           "<property name=\"BinaryConfig\" value=\"00000000\"/></handlerprops><recordsets>"
           "<recordset name=\"PRICES\" dynamic=\"false\" pagebased=\"false\" version=\"1\">"
           "<fields><field name=\"BID\" length=\"24\" source=\"IN\" sourcefield=\"BID\"/></fields>"
           "<records>" +
           out +
           "</records><recordsetsources><recordsetsource name=\"IN\" sourcehandler=\"TCPIN\" "
           "sourcerecordset=\"PRICES\"/></recordsetsources></recordset></recordsets></handler>"
           "</handlers></plxconfig>\n";
}

bool Running(const fs::path& program) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string cmdline = plexaro::testing::ReadFile(entry.path() / "cmdline");
        if (cmdline.substr(0, cmdline.find('\0')) == program.string()) return true;
    }
    return false;
}

void Report(benchmark::State& state, std::uint64_t received, std::int64_t p50, std::int64_t p99,
            const ContributorRun& run) {
    state.SetIterationTime(run.seconds);
    state.counters["acked_per_s"] =
        run.seconds > 0 ? static_cast<double>(run.acked) / run.seconds : 0;
    state.counters["received"] = static_cast<double>(received);
    state.counters["p50_us"] = static_cast<double>(p50) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(p99) / 1000.0;
}

void BM_Road(benchmark::State& state) {
    const std::int64_t rate = state.range(0);
    const std::uint64_t updates = rate == 0 ? kPipelinedUpdates : kPacedUpdates;
    for (auto _ : state) {
        plexaro::testing::TempInstallation root;
        const fs::path bin = root.Path("bin");
        const fs::path built = plexaro::testing::BinDir();
        for (const char* program :
             {"PlexaroSystemManager", "PlexaroKernel", "PlexaroConfigServer", "PlexaroStatusServer",
              "TCPIHand", "TcpInDefs.hcd", "DummyOutDefs.hcd"}) {
            fs::create_hard_link(built / program, bin / program);
        }
        fs::create_hard_link(built / "PrintOutHand", bin / "TESTOHand");
        const std::string base = "tcp:127.0.0.1:";
        btl::BTLRegistryKey configServer(btl::HKEY_LOCAL_MACHINE,
                                         nvlconst::GetConfigServerBaseRegKey(), true, true);
        configServer.WriteString(base + std::to_string(FreePort()),
                                 nvlconst::GetConfigServerRegValueServerAddress());
        configServer.WriteString(base + std::to_string(FreePort()),
                                 nvlconst::GetConfigServerRegValueGuiAddress());
        btl::BTLRegistryKey kernel(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey(), true,
                                   true);
        kernel.WriteString(base + std::to_string(FreePort()),
                           nvlconst::GetKernelRegValueStatusDataAddress());
        kernel.WriteString(base + std::to_string(FreePort()),
                           nvlconst::GetKernelRegValueStatusControlAddress());
        const int port = FreePort();
        fs::create_directories(root.Path("config"));
        std::ofstream(root.Path("config/active.xml")) << Configuration(port);
        std::ofstream(root.Path("config/user.xml"))
            << "<?xml version='1.0' encoding='UTF-8'?>\n<plxuserconfig>\n</plxuserconfig>\n";
        const std::string latency = root.Path("road.latency").string();
        setenv("PLEXARO_TEST_LATENCY", latency.c_str(), 1);

        const std::string program = (bin / "PlexaroSystemManager").string();
        const std::string output = root.Path("sysmgr.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string cmd = "cmd";
        std::string path = program;
        char* argv[] = {path.data(), cmd.data(), nullptr};
        pid_t sysmgr = -1;
        posix_spawn(&sysmgr, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv("PLEXARO_TEST_LATENCY");

        // Ready once the output handler runs and an insert is acked.
        const bool ready = WaitFor([&] { return Running(bin / "TESTOHand"); }, 60s) &&
                           WaitFor([&] { return Contribute(port, 1, 0).acked == 1; }, 60s);
        ContributorRun run;
        if (ready) {
            std::this_thread::sleep_for(500ms);
            run = Contribute(port, updates, rate == 0 ? 0 : 1000000000 / rate);
            std::this_thread::sleep_for(2s);
        }
        kill(sysmgr, SIGINT);
        int status = 0;
        if (!WaitFor([&] { return waitpid(sysmgr, &status, WNOHANG) == sysmgr; }, 120s)) {
            kill(sysmgr, SIGKILL);
            waitpid(sysmgr, &status, 0);
        }
        std::uint64_t received = 0;
        std::int64_t first = 0, last = 0, p50 = 0, p99 = 0;
        std::ifstream result(latency);
        if (!ready || !(result >> received >> first >> last >> p50 >> p99)) {
            if (getenv("PLEXARO_BENCH_KEEP") != nullptr) {
                root.Keep();
                fprintf(stderr, "installation kept in %s\n", root.Root().c_str());
            }
            state.SkipWithError(ready ? "no latency figures from the output handler"
                                      : "the road did not come up");
            return;
        }
        Report(state, received, p50, p99, run);
    }
}
BENCHMARK(BM_Road)->Arg(10000)->Arg(0)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// The raw relay's three processes: ingress (acks each body, forwards it), relay, sink.
void Ingress(int listener, int next) {
    const int fd = accept(listener, nullptr, nullptr);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    static const char ack[] =
        "\0\0\0\x05"
        "ACK.+";
    char header[4];
    std::vector<char> body(256);
    while (ReadFull(fd, header, 4)) {
        uint32_t length;
        std::memcpy(&length, header, 4);
        length = ntohl(length);
        if (length > body.size() || !ReadFull(fd, body.data(), length)) break;
        if (!WriteFull(fd, ack, 9)) break;
        if (!WriteFull(next, header, 4) || !WriteFull(next, body.data(), length)) break;
    }
    _exit(0);
}

void Relay(int from, int to) {
    char header[4];
    std::vector<char> body(256);
    while (ReadFull(from, header, 4)) {
        uint32_t length;
        std::memcpy(&length, header, 4);
        length = ntohl(length);
        if (length > body.size() || !ReadFull(from, body.data(), length)) break;
        if (!WriteFull(to, header, 4) || !WriteFull(to, body.data(), length)) break;
    }
    _exit(0);
}

// Notes the latency of each body (its BID is the send time) and writes p50 and p99 at the end.
void Sink(int from, int result) {
    char header[4];
    std::vector<char> body(256);
    std::vector<std::int64_t> latencies;
    while (ReadFull(from, header, 4)) {
        uint32_t length;
        std::memcpy(&length, header, 4);
        length = ntohl(length);
        if (length > body.size() || !ReadFull(from, body.data(), length)) break;
        const std::int64_t now = MonotonicNs();
        const std::string text(body.data(), length);
        const size_t us = text.find('\x1F');
        if (us != std::string::npos) latencies.push_back(now - std::stoll(text.substr(us + 1)));
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies.empty() ? 0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
    };
    const std::int64_t figures[3] = {static_cast<std::int64_t>(latencies.size()), at(0.5),
                                     at(0.99)};
    // A pipe, so write(2): send(2) takes sockets only.
    if (write(result, figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) _exit(1);
    _exit(0);
}

void BM_RawRelay(benchmark::State& state) {
    const std::int64_t rate = state.range(0);
    const std::uint64_t updates = rate == 0 ? kPipelinedUpdates : kPacedUpdates;
    for (auto _ : state) {
        int port = 0;
        const int listener = Listener(port);
        int first[2], second[2], result[2];
        if (listener < 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, first) != 0 ||
            socketpair(AF_UNIX, SOCK_STREAM, 0, second) != 0 || pipe(result) != 0) {
            state.SkipWithError("no sockets");
            return;
        }
        const std::vector<int> all{listener,  first[0],  first[1], second[0],
                                   second[1], result[0], result[1]};
        // Each process keeps only its own ends, so that a close travels down the chain.
        const auto keepOnly = [&](std::initializer_list<int> keep) {
            for (int fd : all) {
                if (std::find(keep.begin(), keep.end(), fd) == keep.end()) close(fd);
            }
        };
        const pid_t ingress = fork();
        if (ingress == 0) {
            keepOnly({listener, first[0]});
            Ingress(listener, first[0]);
        }
        const pid_t relay = fork();
        if (relay == 0) {
            keepOnly({first[1], second[0]});
            Relay(first[1], second[0]);
        }
        const pid_t sink = fork();
        if (sink == 0) {
            keepOnly({second[1], result[1]});
            Sink(second[1], result[1]);
        }
        keepOnly({result[0]});

        const ContributorRun run = Contribute(port, updates, rate == 0 ? 0 : 1000000000 / rate);
        std::int64_t figures[3] = {0, 0, 0};
        ReadFull(result[0], reinterpret_cast<char*>(figures), sizeof figures);
        close(result[0]);
        for (pid_t pid : {ingress, relay, sink}) waitpid(pid, nullptr, 0);
        Report(state, static_cast<std::uint64_t>(figures[0]), figures[1], figures[2], run);
    }
}
BENCHMARK(BM_RawRelay)
    ->Arg(10000)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
