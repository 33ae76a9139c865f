// Comparing two configurations of 100 handlers x 20 record sets x 500 records x 20 fields that
// differ in a few property edits: the comparer in CompareOnly and ConfigXact modes against a raw
// baseline that walks plain sorted vectors of the same names and values. Counters: the peak
// resident size of the process (both configurations built) and the allocations of one
// comparison.
#include <benchmark/benchmark.h>

#include <ConfigModelKit/CompareConfigurations.h>
#include <PlexaroCore/Config.h>
#include <PlexaroTesting/AllocationCounter.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kHandlers = 100;
constexpr int kRecordSets = 20;
constexpr int kRecords = 500;
constexpr int kFields = 20;

std::string Name(const char* prefix, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%05d", prefix, i);
    return text;
}

void Build(nvlcfg::CConfig& config) {
    for (int h = 0; h < kHandlers; ++h) {
        nvlcfg::CHandler& handler = config.Handlers().Add(Name("H", h));
        handler.Properties().SetString(nvlcfg::CHandler::Class, "BENCH", false);
        handler.Properties().SetInt(nvlcfg::CHandler::rt_Type, 0x61, false);
        for (int s = 0; s < kRecordSets; ++s) {
            nvlcfg::CRecordSet& rs = handler.RecordSets().Add(Name("RS", s));
            rs.Properties().SetBool(nvlcfg::CRecordSet::PageBased, false, false);
            for (int f = 0; f < kFields; ++f)
                rs.Fields()
                    .Add(Name("F", f))
                    .Properties()
                    .SetInt(nvlcfg::CField::Length, 10, false);
            for (int r = 0; r < kRecords; ++r)
                rs.Records()
                    .Add(Name("R", r))
                    .Properties()
                    .SetString(nvlcfg::CRecord::Comment, "c", false);
        }
    }
}

// A few edits spread over the configuration, none needing a class's consent.
void Change(nvlcfg::CConfig& config) {
    for (int h : {3, 50, 97}) {
        nvlcfg::CRecordSet& rs =
            config.Handlers().GetByName(Name("H", h)).RecordSets().GetByName(Name("RS", 7));
        rs.Records()
            .GetByName(Name("R", 250))
            .Properties()
            .SetString(nvlcfg::CRecord::Comment, "changed", false);
        rs.Fields()
            .GetByName(Name("F", 3))
            .Properties()
            .SetString(nvlcfg::CField::Formula, "1", false);
    }
}

struct Pair {
    nvlcfg::CConfig original;
    nvlcfg::CConfig final;
    Pair() {
        Build(original);
        Build(final);
        Change(final);
    }
};

Pair& Configs() {
    static Pair* pair = new Pair();
    return *pair;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CompareConfigurations(benchmark::State& state) {
    Pair& pair = Configs();
    const auto mode = static_cast<CCompareConfigurations::EMode>(state.range(0));
    std::size_t allocations = 0;
    bool equal = true;
    for (auto _ : state) {
        nvlcfg::CConfigXact xact;
        CCompareConfigurations comparer(mode);
        plexaro::testing::AllocationCounter counter;
        comparer.CompareConfigurations(&pair.original, &pair.final, &xact);
        allocations = counter.Count();
        equal = comparer.ConfigurationsAreEqual();
        benchmark::DoNotOptimize(equal);
    }
    if (equal) state.SkipWithError("the configurations compared equal");
    state.counters["peak_rss_MB"] = PeakRssMb();
    state.counters["allocs_per_compare"] = static_cast<double>(allocations);
    state.counters["records"] = 2.0 * kHandlers * kRecordSets * kRecords;
}
BENCHMARK(BM_CompareConfigurations)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The same walk over plain sorted vectors: names, one integer per field, one text per record.
struct RawRecordSet {
    std::vector<std::pair<std::string, int>> fields;
    std::vector<std::pair<std::string, std::string>> records;
};
struct RawHandler {
    std::string name;
    std::vector<std::pair<std::string, RawRecordSet>> recordSets;
};

std::vector<RawHandler> RawBuild(bool changed) {
    std::vector<RawHandler> handlers(kHandlers);
    for (int h = 0; h < kHandlers; ++h) {
        handlers[h].name = Name("H", h);
        for (int s = 0; s < kRecordSets; ++s) {
            RawRecordSet rs;
            for (int f = 0; f < kFields; ++f) rs.fields.emplace_back(Name("F", f), 10);
            for (int r = 0; r < kRecords; ++r) rs.records.emplace_back(Name("R", r), "c");
            if (changed && s == 7 && (h == 3 || h == 50 || h == 97)) {
                rs.records[250].second = "changed";
                rs.fields[3].second = 11;
            }
            handlers[h].recordSets.emplace_back(Name("RS", s), std::move(rs));
        }
    }
    return handlers;
}

void BM_RawCompareBaseline(benchmark::State& state) {
    static const auto a = RawBuild(false);
    static const auto b = RawBuild(true);
    for (auto _ : state) {
        std::size_t differences = 0;
        for (std::size_t h = 0; h < a.size(); ++h) {
            if (a[h].name != b[h].name) ++differences;
            for (std::size_t s = 0; s < a[h].recordSets.size(); ++s) {
                const RawRecordSet& x = a[h].recordSets[s].second;
                const RawRecordSet& y = b[h].recordSets[s].second;
                for (std::size_t f = 0; f < x.fields.size(); ++f)
                    differences += x.fields[f] != y.fields[f];
                for (std::size_t r = 0; r < x.records.size(); ++r)
                    differences += x.records[r] != y.records[r];
            }
        }
        benchmark::DoNotOptimize(differences);
    }
}
BENCHMARK(BM_RawCompareBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
