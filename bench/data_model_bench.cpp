// The data model's hot paths: one field update reaching two listeners, and a record set of
// 10,000 records x 20 fields built and walked. The update benchmarks count the allocations of
// the timed loop (allocs_per_update must stay 0 after warm-up); a raw store with two virtual
// calls is the baseline.

#include <benchmark/benchmark.h>

#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/AllocationCounter.h>

#include <memory>
#include <string>

namespace {

using namespace nvldata;

constexpr int kRecords = 10000;
constexpr int kFields = 20;

struct CountingListener : IDataChangeValues {
    std::uint64_t updates = 0;
    void OnFieldUpdate(const CRecordSet&, CRecord&, const CFieldDef&, const CField&,
                       std::uint64_t) override {
        ++updates;
    }
};

struct Model {
    CData data{true};
    CHandler& handler = data.Handlers().Add("HANDLER");
    CRecordSet* recordSet = nullptr;

    explicit Model(bool dynamicFields) {
        handler.AllocateLayer("Outgoing Data");
        handler.AllocateLayer("Incoming Data");
        recordSet = &handler.RecordSets().Add("RECORDS");
        recordSet->Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, dynamicFields,
                                                true);
        for (int f = 0; f < kFields; ++f) recordSet->FieldDefs().Add("FIELD" + std::to_string(f));
    }
};

// Baseline: what an update costs at least: a store and one virtual call per listener.
void BM_RawStoreTwoVirtualCalls(benchmark::State& state) {
    struct Sink {
        virtual ~Sink() = default;
        virtual void On(std::int32_t) = 0;
    };
    struct Counter : Sink {
        std::uint64_t n = 0;
        void On(std::int32_t) override { ++n; }
    };
    auto a = std::make_unique<Counter>();
    auto b = std::make_unique<Counter>();
    Sink* sinks[] = {a.get(), b.get()};
    volatile std::int32_t slot = 0;
    std::int32_t i = 0;
    for (auto _ : state) {
        slot = ++i;
        for (Sink* s : sinks) s->On(slot);
    }
    benchmark::DoNotOptimize(a->n + b->n);
}
BENCHMARK(BM_RawStoreTwoVirtualCalls);

// One numeric field update inside an open transaction, heard by a root listener and a record
// set listener.
void BM_FieldUpdateTwoListeners(benchmark::State& state) {
    Model model(true);
    CRecord& record = model.recordSet->Records().Add("RECORD");
    CountingListener root, local;
    model.data.GetChangeNotifier().RegisterValues(root, 0);
    model.recordSet->GetChangeNotifier().RegisterValues(local, 0);
    CField& field = record.GetField(3);
    CScopedDataXact xact(model.data, CDataXactInfo::type_DataUpdate);
    field.SetValueLong(0, 0);  // warm-up: the field and its kind exist
    std::int32_t i = 0;
    std::size_t allocations = 0;
    {
        plexaro::testing::AllocationCounter counter;
        for (auto _ : state) field.SetValueLong(0, ++i);
        allocations = counter.Count();
    }
    state.counters["allocs_per_update"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    if (allocations != 0) state.SkipWithError("numeric field updates allocated");
    state.SetItemsProcessed(state.iterations());
    model.data.GetChangeNotifier().DeregisterValues(root, 0);
    model.recordSet->GetChangeNotifier().DeregisterValues(local, 0);
}
BENCHMARK(BM_FieldUpdateTwoListeners);

// Builds the record set: 10,000 records of 20 fields, every field written once.
void BM_BuildRecordSet(benchmark::State& state) {
    for (auto _ : state) {
        Model model(state.range(0) != 0);
        CScopedDataXact xact(model.data, CDataXactInfo::type_DataImage);
        for (int r = 0; r < kRecords; ++r) {
            CRecord& record = model.recordSet->Records().Add("R" + std::to_string(r));
            for (int f = 0; f < kFields; ++f) record.GetField(f).SetValueLong(0, r + f);
        }
        benchmark::DoNotOptimize(model.recordSet->Records().GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
}
BENCHMARK(BM_BuildRecordSet)->Arg(0)->Arg(1)->ArgName("jit")->Unit(benchmark::kMillisecond);

// Walks the built record set: every record by enumeration, then every field of it.
void BM_WalkRecordSet(benchmark::State& state) {
    Model model(false);
    for (int r = 0; r < kRecords; ++r) {
        CRecord& record = model.recordSet->Records().Add("R" + std::to_string(r));
        for (int f = 0; f < kFields; ++f) record.GetField(f).SetValueLong(0, r + f);
    }
    struct Walker : IDataEnum {
        std::int64_t sum = 0;
        void OnHandler(CHandler&) override {}
        void OnRecordSet(CHandler&, CRecordSet&) override {}
        void OnFieldDef(CHandler&, CRecordSet&, CFieldDef&) override {}
        void OnRecord(CHandler&, CRecordSet&, CRecord& record) override {
            const CRecord& reader = record;
            for (std::uint64_t f = 0; f < reader.GetFieldCount(); ++f)
                sum += reader.GetField(f).GetValue(0).GetLong();
        }
        void OnField(CHandler&, CRecordSet&, CRecord&, CFieldDef&, CField&) override {}
    } walker;
    CDataEnumParams params(walker);
    params.SetType(CDataEnumParams::enum_RecordSetRecords);
    params.SetHandler("HANDLER");
    params.SetRecordSet("RECORDS");
    for (auto _ : state) {
        model.data.Enumerate(params);
        benchmark::DoNotOptimize(walker.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
}
BENCHMARK(BM_WalkRecordSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
