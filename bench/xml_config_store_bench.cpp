// Loading (with schema validation) and saving a whole configuration file of about a million
// records: 20 handlers x 50 record sets x 1,000 records, 30 fields per record set, three
// property blocks per handler. Baselines: a bare Xerces SAX scan of the same file with no
// handler work (for the load) and one buffered write of the same bytes (for the save; both
// saves sync the file). Counters: file MB, MB/s (bytes_per_second) and the process's peak RSS
// during the benchmark (VmHWM, reset before it starts).
//
// XMLSTORE_BENCH_RECORDS overrides the records per record set (default 1000) for short runs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <PlexaroCore/Config.h>
#include <XmlConfigStore/HCDLookup.h>
#include <XmlConfigStore/PrivateProperty.h>
#include <XmlConfigStore/XmlConfigStore.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int kHandlers = 20;
constexpr int kRecordSets = 50;
constexpr int kFields = 30;

int RecordsPerSet() {
    const char* text = std::getenv("XMLSTORE_BENCH_RECORDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 1000;
}

class CBenchLookup : public IHCDLookup {
public:
    bool IsClassSupported(std::string name) override { return name == "BenchOut"; }
    int GetPageTypeId(std::string, std::string) override { return -1; }
    std::string GetPageTypeName(std::string, int) override { return {}; }
    bool IsOutputHandler(nvlcfg::CHandler&) override { return true; }
};

void Build(nvlcfg::CConfig& config) {
    using H = nvlcfg::CHandler;
    using RS = nvlcfg::CRecordSet;
    CPrivateProperty gate("outputgate");
    gate.SetValueToProperty("Enabled", true);
    gate.AddProperty("EnableGateAt").SetValueToProperty("Days", std::vector<int>{1, 2, 3, 4, 5});
    gate.GetProperty("EnableGateAt")->SetValueToProperty("Hour", 7);
    CPrivateProperty priv("handlerprops");
    priv.SetValueToProperty("Host", "contrib.example.net");
    priv.SetValueToProperty("Port", 7001);
    CPrivateProperty tick("fulltick");
    tick.SetValueToProperty("Enabled", false);
    const int records = RecordsPerSet();
    for (int h = 0; h < kHandlers; ++h) {
        H& handler = config.Handlers().Add("Handler" + std::to_string(h));
        handler.Properties().SetPropertyString(H::Class, "BenchOut", true);
        handler.Properties().SetPropertyBool(H::DelayedPageImages, false, true);
        handler.Properties().SetPropertyString(H::PrivCfg, priv.toXML(), true);
        handler.Properties().SetPropertyString(H::OutputGate, gate.toXML(), true);
        handler.Properties().SetPropertyString(H::FullTick, tick.toXML(), true);
        for (int s = 0; s < kRecordSets; ++s) {
            RS& set = handler.RecordSets().Add("RecordSet" + std::to_string(s));
            for (unsigned id : {RS::PageBased, RS::DynRecdBased, RS::DynFldBased, RS::DynamicPage,
                                RS::PageBuildBased})
                set.Properties().SetPropertyBool(id, false, true);
            nvlcfg::CSource& source = set.Sources().Add("Feed");
            source.Properties().SetPropertyString(nvlcfg::CSource::Handler, "Input", true);
            source.Properties().SetPropertyString(nvlcfg::CSource::RecordSet, "Quotes", true);
            for (int f = 0; f < kFields; ++f) {
                nvlcfg::CField& field = set.Fields().Add("FIELD" + std::to_string(f));
                field.Properties().SetPropertyLong(nvlcfg::CField::Length, 16, true);
                field.Properties().SetPropertyString(nvlcfg::CField::Source, "Feed", true);
                field.Properties().SetPropertyString(nvlcfg::CField::SourceField,
                                                     "SRC" + std::to_string(f), true);
                field.Properties().SetPropertyBool(nvlcfg::CField::Calculated, false, true);
                field.Properties().SetPropertyBool(nvlcfg::CField::Contributed, true, true);
                field.Properties().SetPropertyString(nvlcfg::CField::DerivedSchedule, "Field",
                                                     true);
            }
            for (int r = 0; r < records; ++r) set.Records().Add("INSTR" + std::to_string(r) + "=");
        }
    }
}

long ReadStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void ReportRss(benchmark::State& state) {
    state.counters["peak_rss_MB"] = static_cast<double>(ReadStatusKb("VmHWM:")) / 1024.0;
}

// The configuration and its file, made once for all benchmarks.
struct Workload {
    std::filesystem::path folder;
    std::filesystem::path file;
    std::string bytes;
    std::unique_ptr<nvlcfg::CConfig> config;
    CBenchLookup lookup;

    Workload() {
        char pattern[] = "/tmp/xmlstore_bench_XXXXXX";
        folder = ::mkdtemp(pattern);
        file = folder / "bench.xml";
        config = std::make_unique<nvlcfg::CConfig>();
        Build(*config);
        CXmlConfigStore().ConfigtoXML(*config, file.string(), &lookup);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        bytes = all.str();
    }
    ~Workload() { std::filesystem::remove_all(folder); }

    static Workload& Get() {
        static Workload workload;
        return workload;
    }
};

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    ReportRss(state);
}

void BM_Load_XmlConfigStore(benchmark::State& state) {
    Workload& w = Workload::Get();
    CXmlConfigStore store;
    ResetPeakRss();
    for (auto _ : state) {
        auto config = std::make_unique<nvlcfg::CConfig>();
        std::list<std::string> messages;
        if (!store.XMLtoConfig(*config, w.file.string(), messages, &w.lookup))
            state.SkipWithError("load failed");
        state.PauseTiming();
        config.reset();
        state.ResumeTiming();
    }
    SetBytes(state, w.bytes.size());
}

void BM_Load_BareSaxScanBaseline(benchmark::State& state) {
    Workload& w = Workload::Get();
    xercesc::XMLPlatformUtils::Initialize();
    ResetPeakRss();
    for (auto _ : state) {
        xercesc::SAXParser parser;
        xercesc::HandlerBase handler;
        parser.setDocumentHandler(&handler);
        parser.setErrorHandler(&handler);
        parser.parse(w.file.c_str());
    }
    xercesc::XMLPlatformUtils::Terminate();
    SetBytes(state, w.bytes.size());
}

void BM_Save_XmlConfigStore(benchmark::State& state) {
    Workload& w = Workload::Get();
    CXmlConfigStore store;
    const std::string target = (w.folder / "saved.xml").string();
    ResetPeakRss();
    for (auto _ : state)
        if (!store.ConfigtoXML(*w.config, target, &w.lookup)) state.SkipWithError("save failed");
    SetBytes(state, w.bytes.size());
}

void BM_Save_BufferedWriteBaseline(benchmark::State& state) {
    Workload& w = Workload::Get();
    const std::string target = (w.folder / "raw.xml").string();
    ResetPeakRss();
    for (auto _ : state) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        constexpr size_t kChunk = 1 << 20;
        for (size_t done = 0; done < w.bytes.size();) {
            const ssize_t n =
                ::write(fd, w.bytes.data() + done, std::min(kChunk, w.bytes.size() - done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    SetBytes(state, w.bytes.size());
}

BENCHMARK(BM_Load_XmlConfigStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load_BareSaxScanBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save_XmlConfigStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save_BufferedWriteBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
