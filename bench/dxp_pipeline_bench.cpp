// The output data pipeline of a handler in one process: 10,000 records x 20 fields, each
// update a data transaction that changes 5 fields of one record in the input layer, taken by
// the data transport through its caches and formatted into the output layer. Reported: time
// per field, updates per second and heap allocations per update (goal: none for scalar fields
// after warm-up). The baseline copies the same values between two arrays of values.

#include <benchmark/benchmark.h>

#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/VPIManager.h>

#include <Brantel/BTLEventManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/AllocationCounter.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nvldata;

constexpr int kRecords = 10000;
constexpr int kFields = 20;
constexpr int kChanged = 5;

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

struct Pipeline {
    BenchHost host;
    nvlcfg::CConfig config;
    CData data{true};
    nvlhand::impl::dxp::CDataTransport transport{host, config, data};
    std::vector<CRecord*> records;

    Pipeline() {
        CHandler& handler = data.Handlers().Add("OUT");
        host.handler = &handler;
        handler.AllocateLayer("Outgoing Data");
        handler.AllocateLayer("Incoming Data");
        CRecordSet& recordSet = handler.RecordSets().Add("RS");
        for (int f = 0; f < kFields; ++f) recordSet.FieldDefs().Add("FIELD" + std::to_string(f));
        records.reserve(kRecords);
        for (int r = 0; r < kRecords; ++r)
            records.push_back(&recordSet.Records().Add("REC" + std::to_string(r)));
    }
};

// One update: 5 of the record's fields, chosen round-robin, get new values.
template <class Write>
void Update(CData& data, CRecord& record, int round, Write write) {
    CScopedDataXact xact(data, CDataXactInfo::type_DataUpdate);
    for (int k = 0; k < kChanged; ++k) write(record.GetField((round * kChanged + k) % kFields));
}

void Report(benchmark::State& state, std::size_t allocations) {
    const double updates = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["updates_per_s"] =
        benchmark::Counter(updates, benchmark::Counter::kIsRate);
    state.counters["ns_per_field"] = benchmark::Counter(
        updates * kChanged, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_update"] = static_cast<double>(allocations) / updates;
}

void BM_PipelineScalarFields(benchmark::State& state) {
    Pipeline p;
    std::int32_t value = 0;
    auto write = [&value](CField& field) { field.SetValueLong(1, ++value); };
    // Warm-up: every field of every record exists in both layers and went out once.
    for (int round = 0; round < kFields / kChanged; ++round)
        for (CRecord* record : p.records) Update(p.data, *record, round, write);
    std::size_t allocations = 0;
    std::uint64_t i = 0;
    {
        plexaro::testing::AllocationCounter counter;
        for (auto _ : state) {
            Update(p.data, *p.records[i % kRecords], static_cast<int>(i / kRecords), write);
            ++i;
        }
        allocations = counter.Count();
    }
    Report(state, allocations);
}
BENCHMARK(BM_PipelineScalarFields);

void BM_PipelineStringFields(benchmark::State& state) {
    Pipeline p;
    const std::string texts[2] = {"101.25 BID", "101.50 ASK"};
    int flip = 0;
    auto write = [&](CField& field) {
        field.SetValueString(1, texts[flip ^= 1], CValue::orh_ASCII);
    };
    for (int round = 0; round < kFields / kChanged; ++round)
        for (CRecord* record : p.records) Update(p.data, *record, round, write);
    std::size_t allocations = 0;
    std::uint64_t i = 0;
    {
        plexaro::testing::AllocationCounter counter;
        for (auto _ : state) {
            Update(p.data, *p.records[i % kRecords], static_cast<int>(i / kRecords), write);
            ++i;
        }
        allocations = counter.Count();
    }
    Report(state, allocations);
}
BENCHMARK(BM_PipelineStringFields);

// Baseline: the same 5 values per update copied from an input array to an output array.
void BM_RawCopyBetweenValueArrays(benchmark::State& state) {
    std::vector<CValue> input(static_cast<std::size_t>(kRecords) * kFields);
    std::vector<CValue> output(input.size());
    std::int32_t value = 0;
    for (CValue& v : input) v = CValue(++value);
    for (std::size_t k = 0; k < input.size(); ++k) output[k] = input[k];
    std::size_t allocations = 0;
    std::uint64_t i = 0;
    {
        plexaro::testing::AllocationCounter counter;
        for (auto _ : state) {
            const std::size_t base = (i % kRecords) * kFields;
            const int round = static_cast<int>(i / kRecords);
            for (int k = 0; k < kChanged; ++k) {
                const std::size_t slot = base + (round * kChanged + k) % kFields;
                input[slot] = CValue(++value);
                output[slot] = input[slot];
            }
            benchmark::DoNotOptimize(output[base]);
            ++i;
        }
        allocations = counter.Count();
    }
    Report(state, allocations);
}
BENCHMARK(BM_RawCopyBetweenValueArrays);

}  // namespace

BENCHMARK_MAIN();
