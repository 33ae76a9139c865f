// Delayed output: updates of 20 fields of one record each, taken by the data transport of a
// record set that delays its output by 1 s. Every update is written into the record set's
// delay files (memory-mapped, never flushed on this path) and, once its second has passed,
// read back at a timer pass, applied to the record's copy and formatted into the output layer.
// The delay engine's clock is driven by the loop (10 us per update, as at 100,000 updates/s),
// and the timer pass runs every 1,000 updates, so that after the warm-up each timed update is
// both held and released: the figure is the sustained rate. Files live in a temporary folder.
//
// Beside it, the same updates through the pipeline without delay; and as the raw baseline,
// the bytes of one held update (20 field names and values, 411 bytes) copied into a mapped
// file region of the same size as a delay file.

#include <benchmark/benchmark.h>

#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/VPIManager.h>

#include <Brantel/BTLEventManager.h>
#include <DelayKit/DelayTime.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/TempInstallation.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "DelayDataCache.h"

namespace {

using namespace nvldata;

constexpr int kRecords = 10000;
constexpr int kFields = 20;
constexpr std::uint64_t kUnitsPerUpdate = 100;  // 10 us in 100-ns units
constexpr int kUpdatesPerPass = 1000;

class BenchHost : public nvlhand::impl::dxp::IDataTransportHost {
public:
    btl::BTLEventManager& GetEvtMgr() override { return evtMgr; }
    const nvlhand::CVPIManager& GetVPIManager() const override { return vpi; }
    nvlhand::CHandlerStatusManager* GetHandlerStatusManager() override { return nullptr; }
    CHandler* GetHandler() override { return handler; }

    btl::BTLEventManager evtMgr;
    nvlhand::CVPIManager vpi{nullptr};
    CHandler* handler = nullptr;
};

class LoopClock : public nvl::delayengine::IDelayClock {
public:
    std::uint64_t GetUtcFileTime() const override { return now; }
    std::uint64_t now = nvl::delayengine::UnixTimeToFileTime(1'800'000'000, 0);
};

struct Pipeline {
    plexaro::testing::TempInstallation installation;
    LoopClock clock;
    BenchHost host;
    nvlcfg::CConfig config;
    CData data{true};
    nvlhand::impl::dxp::CDataTransport transport{host, config, data};
    std::vector<CRecord*> records;
    CRecordSet* recordSet = nullptr;

    explicit Pipeline(std::uint32_t delay_s) {
        nvlcfg::CHandler& handlerConfig = config.Handlers().Add("OUT");
        handlerConfig.RecordSets().Add("RS");
        CHandler& handler = data.Handlers().Add("OUT");
        host.handler = &handler;
        transport.GetHandlerCache()->SetDelayClock(&clock);
        transport.GetHandlerCache()->SetDelayFolderRoot(installation.Path("cache").string());
        handler.AllocateLayer("Outgoing Data");
        handler.AllocateLayer("Incoming Data");
        recordSet = &handler.RecordSets().Add("RS");
        for (int f = 0; f < kFields; ++f) {
            CFieldDef& fieldDef = recordSet->FieldDefs().Add("FIELD" + std::to_string(f));
            fieldDef.Properties().SetInt(CFieldDef::prop_Length, 12, false);
        }
        records.reserve(kRecords);
        for (int r = 0; r < kRecords; ++r)
            records.push_back(&recordSet->Records().Add("REC" + std::to_string(r)));
        {
            CScopedDataXact xact(data, CDataXactInfo::type_ConfigChange);
            transport.OnConfigXactApplied(true);
        }
        if (delay_s != 0) {
            nvlhand::impl::dxp::COutputControlSettings settings;
            settings.delayDataSeconds = delay_s;
            transport.RecordSetCacheOf(*recordSet)->SetSettings(settings);
            transport.OnConfigXactApplied(false);
        }
    }

    // One update: every field of the record gets a new value; the clock moves on 10 us and
    // every 1,000 updates the timer pass runs.
    void Update(std::uint64_t i, std::int32_t& value) {
        {
            CScopedDataXact xact(data, CDataXactInfo::type_DataUpdate);
            CRecord& record = *records[i % kRecords];
            for (int f = 0; f < kFields; ++f) record.GetField(f).SetValueLong(1, ++value);
        }
        clock.now += kUnitsPerUpdate;
        if ((i + 1) % kUpdatesPerPass == 0) transport.OnObjectSignalled(nullptr);
    }
    std::uint64_t Pending() {
        const auto* engine = transport.RecordSetCacheOf(*recordSet)->GetDelayCache().GetEngine();
        return engine ? engine->GetPendingCount() : 0;
    }
};

void Report(benchmark::State& state) {
    const double updates = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["updates_per_s"] = benchmark::Counter(updates, benchmark::Counter::kIsRate);
    state.counters["ns_per_update"] =
        benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Run(benchmark::State& state, std::uint32_t delay_s) {
    Pipeline p(delay_s);
    std::int32_t value = 0;
    std::uint64_t i = 0;
    // Warm-up: two delay periods, so that the timed updates are released as fast as held.
    const std::uint64_t warmUp =
        delay_s != 0 ? 2 * 10'000'000ull * delay_s / kUnitsPerUpdate : kRecords;
    for (; i < warmUp; ++i) p.Update(i, value);
    for (auto _ : state) p.Update(i++, value);
    state.counters["held_at_end"] = static_cast<double>(p.Pending());
    Report(state);
}

void BM_PipelineDelayedTwentyFields(benchmark::State& state) {
    Run(state, 1);
}
BENCHMARK(BM_PipelineDelayedTwentyFields)->Unit(benchmark::kNanosecond);

void BM_PipelineUndelayedTwentyFields(benchmark::State& state) {
    Run(state, 0);
}
BENCHMARK(BM_PipelineUndelayedTwentyFields)->Unit(benchmark::kNanosecond);

// Baseline: one held update's bytes copied into a 10,485,760-byte shared file mapping, in turn.
void BM_RawItemCopyIntoMappedFile(benchmark::State& state) {
    plexaro::testing::TempInstallation installation;
    constexpr std::size_t kFileBytes = 10'485'760;
    constexpr std::size_t kItemBytes = 411 + 36;
    const std::string path = installation.Path("raw.bin").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::posix_fallocate(fd, 0, kFileBytes) != 0) {
        state.SkipWithError("cannot create the mapped file");
        return;
    }
    void* view = ::mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    auto* bytes = static_cast<unsigned char*>(view);
    std::vector<unsigned char> item(kItemBytes, 0x5a);
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + kItemBytes > kFileBytes) at = 0;
        std::memcpy(bytes + at, item.data(), kItemBytes);
        benchmark::DoNotOptimize(bytes + at);
        at += kItemBytes;
    }
    ::munmap(view, kFileBytes);
    ::close(fd);
    Report(state);
}
BENCHMARK(BM_RawItemCopyIntoMappedFile);

}  // namespace

BENCHMARK_MAIN();
