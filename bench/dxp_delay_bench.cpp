// Delayed output: updates of 20 fields of one record each, taken by the data transport of a
// record set that delays its output by 1 s. Every update is written into the record set's
// delay files (memory-mapped, never flushed on this path) and, once its second has passed,
// read back at a timer pass, applied to the record's copy and formatted into the output layer.
// The delay engine's clock is driven by the loop (10 us per update, as at 100,000 updates/s),
// and the timer pass runs every 1,000 updates, so that after the warm-up each timed update is
// both held and released: the figure is the sustained rate. Files live in a temporary folder.
//
//   BM_PipelineDelayedTwentyFields    held and released (the sustained rate)
//   BM_PipelineDelayedHoldOnly        held only (a delay of an hour releases nothing)
//   BM_PipelineUndelayedTwentyFields  the same updates through the pipeline without delay
//   BM_RawItemCopyIntoMappedFile      baseline: the bytes of one held update copied into fresh
//                                     10 MB shared file mappings, as the delay files are made
// Counters: updates/s, ns per update, and the bytes of one held update (item_bytes).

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
#include "DelayRecordUpdate.h"

namespace {

using namespace nvldata;

constexpr int kRecords = 10000;
constexpr int kFields = 20;
constexpr std::uint64_t kUnitsPerSecond = 10'000'000;  // 100-ns units
constexpr std::uint64_t kUnitsPerUpdate = 100;         // 10 us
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

class LoopClock : public btl::IClock {
public:
    std::uint32_t GetTickCount() const override { return 0; }
    std::int64_t GetUtcTime_ns() const override {
        return nvl::delayengine::FileTimeToUnixTime_ns(now);
    }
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
        data.SetClock(clock);
        nvlcfg::CHandler& handlerConfig = config.Handlers().Add("OUT");
        handlerConfig.RecordSets().Add("RS");
        CHandler& handler = data.Handlers().Add("OUT");
        host.handler = &handler;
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

void Run(benchmark::State& state, std::uint32_t delay_s, std::uint64_t warmUp) {
    Pipeline p(delay_s);
    std::int32_t value = 0;
    std::uint64_t i = 0;
    for (; i < warmUp; ++i) p.Update(i, value);
    for (auto _ : state) p.Update(i++, value);
    state.counters["held_at_end"] = static_cast<double>(p.Pending());
    nvlhand::impl::dxp::CRecordUpdateBuffer item;
    item.Write(*p.records[0], btl::BTLBitVec(kFields, 1), 1);
    state.counters["item_bytes"] = static_cast<double>(item.GetSize());
    Report(state);
}

// Warm-up: two delay periods, so that the timed updates are released as fast as held.
void BM_PipelineDelayedTwentyFields(benchmark::State& state) {
    Run(state, 1, 2 * kUnitsPerSecond / kUnitsPerUpdate);
}
BENCHMARK(BM_PipelineDelayedTwentyFields)->Unit(benchmark::kNanosecond);

// Only the holding half: with a delay of an hour nothing is released while the loop runs.
void BM_PipelineDelayedHoldOnly(benchmark::State& state) {
    Run(state, 3600, kRecords);
}
BENCHMARK(BM_PipelineDelayedHoldOnly)->Unit(benchmark::kNanosecond);

void BM_PipelineUndelayedTwentyFields(benchmark::State& state) {
    Run(state, 0, kRecords);
}
BENCHMARK(BM_PipelineUndelayedTwentyFields)->Unit(benchmark::kNanosecond);

// Baseline: one held update's bytes copied into shared file mappings of 10,485,760 bytes,
// a fresh file (created, allocated and mapped) each time one is full, as the delay files are.
class RawMappedFiles {
public:
    static constexpr std::size_t kFileBytes = 10'485'760;

    explicit RawMappedFiles(const std::string& folder) : m_folder(folder) {}
    ~RawMappedFiles() { Close(); }
    // Room for `bytes` more, in a fresh file when the current one is full; null on failure.
    unsigned char* Next(std::size_t bytes) {
        if (m_view == nullptr || m_used + bytes > kFileBytes) {
            Close();
            const std::string path = m_folder + "/raw" + std::to_string(++m_count) + ".bin";
            m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (m_fd < 0 || ::posix_fallocate(m_fd, 0, kFileBytes) != 0) return nullptr;
            ::unlink(path.c_str());
            void* view = ::mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
            if (view == MAP_FAILED) return nullptr;
            m_view = static_cast<unsigned char*>(view);
            m_used = 0;
        }
        unsigned char* at = m_view + m_used;
        m_used += bytes;
        return at;
    }

private:
    void Close() {
        if (m_view != nullptr) ::munmap(m_view, kFileBytes);
        if (m_fd >= 0) ::close(m_fd);
        m_view = nullptr;
        m_fd = -1;
    }

    std::string m_folder;
    int m_fd = -1;
    unsigned char* m_view = nullptr;
    std::size_t m_used = 0;
    std::size_t m_count = 0;
};

void BM_RawItemCopyIntoMappedFile(benchmark::State& state) {
    plexaro::testing::TempInstallation installation;
    constexpr std::size_t kItemBytes = 566 + 36;  // a held 20-field update and its record
    RawMappedFiles files(installation.Root().string());
    std::vector<unsigned char> item(kItemBytes, 0x5a);
    for (auto _ : state) {
        unsigned char* at = files.Next(kItemBytes);
        if (at == nullptr) {
            state.SkipWithError("cannot create a mapped file");
            break;
        }
        std::memcpy(at, item.data(), kItemBytes);
        benchmark::DoNotOptimize(at);
    }
    Report(state);
}
BENCHMARK(BM_RawItemCopyIntoMappedFile);

}  // namespace

BENCHMARK_MAIN();
