// The output data pipeline of a handler in one process: 10,000 records x 20 fields, each
// update a data transaction that changes 5 fields of one record in the input layer, taken by
// the data transport through its caches and formatted into the output layer. Reported: time
// per field, updates per second and heap allocations per update (goal: none for scalar fields
// after warm-up). The baseline copies the same values between two arrays of values.
//
// Variants beside the plain path, each with the same writes: right-aligned formatting to a
// width on every field, three derived fields computed on every update, duplicate filtering
// (every output value compared with the one already out) and throttling (records released by
// the timer's pass, run every 1,000 updates, at most once per 500 ms).

#include <benchmark/benchmark.h>

#include <HandlerFrame/DataTransport.h>
#include <HandlerFrame/VPIManager.h>

#include <Brantel/BTLEventManager.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/AllocationCounter.h>
#include <XmlConfigStore/OutputControlProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <functional>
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

using Configure = std::function<void(nvlcfg::CHandler&, nvlcfg::CRecordSet&)>;

struct Pipeline {
    BenchHost host;
    nvlcfg::CConfig config;
    CData data{true};
    nvlhand::impl::dxp::CDataTransport transport{host, config, data};
    std::vector<CRecord*> records;

    // `configure` sets up the configuration before the data model follows it; `extraFields`
    // are added after the plain ones (derived fields).
    explicit Pipeline(const Configure& configure = {},
                      const std::vector<std::string>& extraFields = {}) {
        nvlcfg::CHandler& handlerConfig = config.Handlers().Add("OUT");
        nvlcfg::CRecordSet& setConfig = handlerConfig.RecordSets().Add("RS");
        if (configure) configure(handlerConfig, setConfig);
        CHandler& handler = data.Handlers().Add("OUT");
        host.handler = &handler;
        handler.AllocateLayer("Outgoing Data");
        handler.AllocateLayer("Incoming Data");
        CRecordSet& recordSet = handler.RecordSets().Add("RS");
        for (int f = 0; f < kFields; ++f) {
            CFieldDef& fieldDef = recordSet.FieldDefs().Add("FIELD" + std::to_string(f));
            fieldDef.Properties().SetInt(CFieldDef::prop_Length, 12, false);
        }
        for (const std::string& name : extraFields) recordSet.FieldDefs().Add(name);
        records.reserve(kRecords);
        for (int r = 0; r < kRecords; ++r)
            records.push_back(&recordSet.Records().Add("REC" + std::to_string(r)));
        CScopedDataXact xact(data, CDataXactInfo::type_ConfigChange);
        transport.OnConfigXactApplied(true);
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

// Scalar updates through `p`; `tick` runs the release timer's pass every 1,000 updates.
void RunScalarUpdates(benchmark::State& state, Pipeline& p, bool tick = false) {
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
            if (tick && i % 1000 == 0) p.transport.OnObjectSignalled(nullptr);
        }
        allocations = counter.Count();
    }
    Report(state, allocations);
}

void BM_PipelineScalarFields(benchmark::State& state) {
    Pipeline p;
    RunScalarUpdates(state, p);
}
BENCHMARK(BM_PipelineScalarFields);

void BM_PipelineFormattingEveryField(benchmark::State& state) {
    Pipeline p([](nvlcfg::CHandler&, nvlcfg::CRecordSet& setConfig) {
        for (int f = 0; f < kFields; ++f) {
            nvlcfg::CField& field = setConfig.Fields().Add("FIELD" + std::to_string(f));
            field.Properties().SetString(nvlcfg::CField::Alignment, "R", false);
        }
    });
    RunScalarUpdates(state, p);
}
BENCHMARK(BM_PipelineFormattingEveryField);

void BM_PipelineThreeDerivedFields(benchmark::State& state) {
    Pipeline p(
        [](nvlcfg::CHandler&, nvlcfg::CRecordSet& setConfig) {
            const char* formulas[3][2] = {
                {"D0", "FIELD0 + FIELD1"}, {"D1", "FIELD2 * 2"}, {"D2", "D0 + FIELD3"}};
            for (const auto& [name, formula] : formulas) {
                nvlcfg::CField& field = setConfig.Fields().Add(name);
                field.Properties().SetBool(nvlcfg::CField::Calculated, true, false);
                field.Properties().SetString(nvlcfg::CField::Formula, formula, false);
                field.Properties().SetString(nvlcfg::CField::DerivedSchedule, "RECORD", false);
            }
        },
        {"D0", "D1", "D2"});
    RunScalarUpdates(state, p);
}
BENCHMARK(BM_PipelineThreeDerivedFields);

void BM_PipelineDuplicateFiltering(benchmark::State& state) {
    Pipeline p([](nvlcfg::CHandler& handlerConfig, nvlcfg::CRecordSet&) {
        handlerConfig.Properties().SetInt(nvlcfg::CHandler::Filtering, 3600, false);
    });
    RunScalarUpdates(state, p);
}
BENCHMARK(BM_PipelineDuplicateFiltering);

void BM_PipelineThrottling(benchmark::State& state) {
    Pipeline p([](nvlcfg::CHandler&, nvlcfg::CRecordSet& setConfig) {
        COutputControlProps bag;
        COutputControlProps::Config control;
        control.enableRecordThrottling = true;
        control.minimumUpdatePeriod = 500;
        bag.SetConfig(control);
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &setConfig,
                                                              nvlcfg::CRecordSet::OutputControl);
    });
    RunScalarUpdates(state, p, true);
}
BENCHMARK(BM_PipelineThrottling);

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
