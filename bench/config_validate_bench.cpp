// Validating a configuration of 100 handlers x 20 record sets x 500 records x 20 fields: 50
// input handlers, and 50 output handlers whose record sets each take one input record set
// through a source, with every field and record mapped. Counters: the peak resident size of
// the process (configuration built and validated), the allocations of one validation and the
// items found. The baseline does the same lookups over plain sorted vectors.
#include <benchmark/benchmark.h>

#include <ConfigModelKit/ConfigValidation.h>
#include <PlexaroCore/Config.h>
#include <PlexaroTesting/AllocationCounter.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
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
        const bool output = h >= kHandlers / 2;
        nvlcfg::CHandler& handler = config.Handlers().Add(Name("H", h));
        handler.Properties().SetString(nvlcfg::CHandler::Class, "BENCH", false);
        handler.Properties().SetInt(nvlcfg::CHandler::rt_Type, output ? 0x04000862 : 0x61, false);
        handler.Properties().SetString(nvlcfg::CHandler::PrivCfg, "", false);
        const std::string input = Name("H", h - kHandlers / 2);
        for (int s = 0; s < kRecordSets; ++s) {
            nvlcfg::CRecordSet& rs = handler.RecordSets().Add(Name("RS", s));
            rs.Properties().SetBool(nvlcfg::CRecordSet::PageBased, false, false);
            rs.Properties().SetBool(nvlcfg::CRecordSet::DynRecdBased, false, false);
            if (output) {
                auto& source = rs.Sources().Add("S1").Properties();
                source.SetString(nvlcfg::CSource::Handler, input, false);
                source.SetString(nvlcfg::CSource::RecordSet, Name("RS", s), false);
            }
            for (int f = 0; f < kFields; ++f) {
                auto& field = rs.Fields().Add(Name("F", f)).Properties();
                field.SetInt(nvlcfg::CField::Length, 10, false);
                if (output) {
                    field.SetString(nvlcfg::CField::Source, "S1", false);
                    field.SetString(nvlcfg::CField::SourceField, Name("F", f), false);
                }
            }
            for (int r = 0; r < kRecords; ++r) {
                nvlcfg::CRecord& record = rs.Records().Add(Name("R", r));
                if (output)
                    record.SourceMappings().Add("S1").Properties().SetString(
                        nvlcfg::CSourceMapping::Record, Name("R", r), false);
            }
        }
    }
}

nvlcfg::CConfig& Config() {
    static nvlcfg::CConfig* config = [] {
        auto* c = new nvlcfg::CConfig();
        Build(*c);
        return c;
    }();
    return *config;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ValidateConfiguration(benchmark::State& state) {
    nvlcfg::CConfig& config = Config();
    CConfigValidation validation;
    std::size_t allocations = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        plexaro::testing::AllocationCounter counter;
        benchmark::DoNotOptimize(validation.Validate(&config, false));
        allocations = counter.Count();
        items = validation.GetInvalidHandlers().size() + validation.GetInvalidRecordSets().size() +
                validation.GetInvalidFields().size() + validation.GetInvalidRecords().size();
    }
    // Every handler lacks its private configuration; nothing else is wrong.
    if (items != kHandlers) state.SkipWithError("unexpected invalid items");
    state.counters["peak_rss_MB"] = PeakRssMb();
    state.counters["allocs_per_validate"] = static_cast<double>(allocations);
    state.counters["records"] = static_cast<double>(kHandlers) * kRecordSets * kRecords;
}
BENCHMARK(BM_ValidateConfiguration)->Unit(benchmark::kMillisecond);

// The same checks over plain sorted vectors: each output field's input field and each output
// record's input record found by binary search, each field's length range checked.
struct RawRecordSet {
    std::vector<std::pair<std::string, int>> fields;  // name, length
    std::vector<std::string> records;
    std::vector<std::string> mappings;  // the input record of each record, output only
};
struct RawHandler {
    std::string name;
    bool output = false;
    std::vector<std::pair<std::string, RawRecordSet>> recordSets;
};

std::vector<RawHandler> RawBuild() {
    std::vector<RawHandler> handlers(kHandlers);
    for (int h = 0; h < kHandlers; ++h) {
        handlers[h].name = Name("H", h);
        handlers[h].output = h >= kHandlers / 2;
        for (int s = 0; s < kRecordSets; ++s) {
            RawRecordSet rs;
            for (int f = 0; f < kFields; ++f) rs.fields.emplace_back(Name("F", f), 10);
            for (int r = 0; r < kRecords; ++r) {
                rs.records.push_back(Name("R", r));
                if (handlers[h].output) rs.mappings.push_back(Name("R", r));
            }
            handlers[h].recordSets.emplace_back(Name("RS", s), std::move(rs));
        }
    }
    return handlers;
}

void BM_RawValidateBaseline(benchmark::State& state) {
    static const auto handlers = RawBuild();
    for (auto _ : state) {
        std::size_t failures = 0;
        for (const RawHandler& handler : handlers) {
            for (std::size_t s = 0; s < handler.recordSets.size(); ++s) {
                const RawRecordSet& rs = handler.recordSets[s].second;
                const RawRecordSet* input =
                    handler.output
                        ? &handlers[&handler - &handlers[0] - kHandlers / 2].recordSets[s].second
                        : nullptr;
                for (const auto& [name, length] : rs.fields) {
                    if (length < 1 || length > 65535) ++failures;
                    if (input == nullptr) continue;
                    auto it = std::lower_bound(
                        input->fields.begin(), input->fields.end(), name,
                        [](const auto& f, const std::string& n) { return f.first < n; });
                    if (it == input->fields.end() || it->first != name) ++failures;
                }
                if (input == nullptr) continue;
                for (const std::string& mapped : rs.mappings)
                    if (!std::binary_search(input->records.begin(), input->records.end(), mapped))
                        ++failures;
            }
        }
        benchmark::DoNotOptimize(failures);
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_RawValidateBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
