// The status pipeline: a provider's SetData -> status tracker -> status transaction -> status
// codec -> router over "lx:" -> three subscribers' codecs -> applier.
//
//   BM_StatusSetDataEnqueue     ns per SetData of a subscribed item, its tracker enqueue
//                               included (provider of 50,000 items, 10,000 subscribed by three
//                               recipients), in this process.
//   BM_RawAssignAndPush         its raw baseline: a value stored and a pointer queued.
//   BM_StatusPipelineProcesses  the provider and three subscribers as processes behind a router
//                               on a thread of this process; random value edits of the 50,000
//                               items, of which the 10,000 subscribed ones travel. Edits per
//                               second from the provider's first edit to the last subscriber's
//                               last apply (each edit reaches all three subscribers).
//   BM_FramedDriverBaseline     the same processes and router carrying framed bodies of the
//                               size of one edit message with the message driver alone.

#include <PlexaroCore/StatusLinkMsgs.h>
#include <PlexaroCoreTesting/StatusTestSupport.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>

#include <Brantel/BTLBinaryStream.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace nvlstatus;

constexpr std::size_t c_sections = 500;
constexpr std::size_t c_leaves = 100;
constexpr std::size_t c_subscribedSections = 100;
constexpr std::int64_t c_edits = 300000;

std::string TempRoot() {
    static const std::string root = [] {
        char pattern[] = "/tmp/plexaro-status-bench-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        std::filesystem::create_directories(dir + "/run");
        std::filesystem::create_directories(dir + "/registry");
        setenv("PLEXARO_HOME", dir.c_str(), 1);
        setenv("PLEXARO_RUN", (dir + "/run").c_str(), 1);
        setenv("PLEXARO_REGISTRY", (dir + "/registry").c_str(), 1);
        return dir;
    }();
    return root;
}

void BM_StatusSetDataEnqueue(benchmark::State& state) {
    testing::CStatusSource source(1, c_sections, c_leaves);
    for (std::int32_t recipient : {21, 22, 23}) source.Subscribe(recipient, c_subscribedSections);
    std::vector<CStatusDataItem*> leaves;
    CStatusDataItem* root = source.Manager().GetStatusRoot();
    for (std::size_t s = 0; s < c_subscribedSections; ++s) {
        CStatusDataItem* section = root->GetSubItem(testing::CStatusSource::c_firstSection + s);
        for (auto it = section->GetSubItemBegin(); it != section->GetSubItemEnd(); ++it)
            if (it->second->GetDataType() == CNVLStatusVariant::type_Int)
                leaves.push_back(it->second);
    }
    std::int32_t value = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        leaves[next]->SetData(++value);
        if (++next == leaves.size()) {
            next = 0;
            state.PauseTiming();
            source.Drain();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusSetDataEnqueue);

void BM_RawAssignAndPush(benchmark::State& state) {
    std::vector<std::int32_t> values(1400);
    std::vector<std::int32_t*> queue;
    queue.reserve(values.size());
    std::int32_t value = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        values[next] = ++value;
        queue.push_back(&values[next]);
        benchmark::DoNotOptimize(queue.data());
        if (++next == values.size()) {
            next = 0;
            queue.clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawAssignAndPush);

pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool WaitAll(const std::vector<pid_t>& pids) {
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            ok = false;
    }
    return ok;
}

long long Field(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(name);
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + name.size()));
}

class RouterThread {
public:
    explicit RouterThread(const std::string& address)
        : m_thread([this, address] { m_loop.Run(address); }) {
        while (!m_loop.IsListening()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~RouterThread() {
        m_loop.Stop();
        m_thread.join();
    }
    nvldata::testing::CRouterLoop& Loop() { return m_loop; }

private:
    nvldata::testing::CRouterLoop m_loop;
    std::thread m_thread;
};

void BM_StatusPipelineProcesses(benchmark::State& state) {
    const std::string root = TempRoot();
    const std::string peer = PLEXARO_STATUS_PEER;
    for (auto _ : state) {
        const std::string address = "lx:localhost:statusbench";
        RouterThread router(address);
        std::vector<pid_t> pids;
        pids.push_back(
            Spawn({peer, "provider", address, "10", "21,22,23", "-", std::to_string(-c_edits), "5",
                   std::to_string(c_sections), std::to_string(c_leaves),
                   std::to_string(c_subscribedSections), root + "/provider.dump"},
                  root + "/provider.out"));
        while (router.Loop().Router().GetLinkedCount() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int id : {21, 22, 23})
            pids.push_back(Spawn({peer, "subscriber", address, std::to_string(id), "10",
                                  root + "/s" + std::to_string(id) + ".dump"},
                                 root + "/s" + std::to_string(id) + ".out"));
        if (!WaitAll(pids)) {
            state.SkipWithError("a peer failed");
            break;
        }
        const long long start = Field(root + "/provider.out", "start_ns ");
        long long done = 0;
        for (int id : {21, 22, 23})
            done = std::max(done, Field(root + "/s" + std::to_string(id) + ".out", "done_ns "));
        const double seconds = static_cast<double>(done - start) / 1e9;
        const long long edits = Field(root + "/provider.out", "provider: ");
        state.SetIterationTime(seconds);
        state.counters["edits"] = static_cast<double>(edits);
        state.counters["edits_per_s"] = static_cast<double>(edits) / seconds;
    }
}
BENCHMARK(BM_StatusPipelineProcesses)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

std::size_t EditBodySize() {
    CStatusXact xact;
    xact.BeginEdit(Other, posHandlerSubItem, HierarchyItemID{1, 150, 200});
    xact.EditStatusData(std::int32_t{5});
    xact.EndEdit(Other, posHandlerSubItem);
    const std::int32_t to[] = {21, 22, 23};
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream out(&memory);
    CStatusProviderSendMsg(nvldata::CRecipients{to, 3}, xact).Stream(out);
    return memory.CopyBuffer().size();
}

void BM_FramedDriverBaseline(benchmark::State& state) {
    const std::string root = TempRoot();
    const std::string peer = PLEXARO_STATUS_PEER;
    // The frame of the raw body adds the same header and trailer as the edit's.
    const std::size_t fill = EditBodySize() - 5;
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        const std::string address = "lx:localhost:rawbench";
        RouterThread router(address);
        std::vector<pid_t> pids;
        pids.push_back(Spawn({peer, "rawsender", address, "10", "21,22,23", std::to_string(count),
                              std::to_string(fill)},
                             root + "/rawsender.out"));
        while (router.Loop().Router().GetLinkedCount() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int id : {21, 22, 23})
            pids.push_back(
                Spawn({peer, "rawsink", address, std::to_string(id), std::to_string(count), "10"},
                      root + "/raw" + std::to_string(id) + ".out"));
        if (!WaitAll(pids)) {
            state.SkipWithError("a peer failed");
            break;
        }
        const long long start = Field(root + "/rawsender.out", "start_ns ");
        long long done = 0;
        for (int id : {21, 22, 23})
            done = std::max(done, Field(root + "/raw" + std::to_string(id) + ".out", "done_ns "));
        const double seconds = static_cast<double>(done - start) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["body_bytes"] = static_cast<double>(fill + 5);
        state.counters["bodies_per_s"] = static_cast<double>(count) / seconds;
    }
}
BENCHMARK(BM_FramedDriverBaseline)
    ->Arg(60000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
