#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <PLXPageStripEngine/ExtractRules.h>
#include <PLXPageStripEngine/PageStripEng.h>
#include <PlexaroTesting/TempInstallation.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Page stripping on its hot path: a 24 by 80 page with one region of a label row, a label
// column and 20 data rows by 4 data columns. One 80-byte row update (label cell included, so
// the page's names are synchronised, and 4 values reach the sink) and a full-page refresh (80
// values), each beside a memcpy of the same bytes into a page buffer as the raw baseline.

namespace {

class CountingSink : public IPageStripSink {
public:
    void OnPSAdd(const char*, const char*) override { ++adds; }
    void OnPSDrop(const char*, const char*) override {}
    void OnPSData(const char*, const char*, const char*, const char* value) override {
        ++values;
        benchmark::DoNotOptimize(value);
    }
    long adds = 0, values = 0;
};

class RowUpdate : public IPageUpdate {
public:
    RowUpdate(int row, const std::string& text, int column = 0)
        : m_row(row), m_column(column), m_text(text.c_str()) {}
    int MoveNext() override { return m_pending ? (m_pending = false, 1) : 0; }
    int GetFragment(int& row, int& column, qz::QZString& text) override {
        row = m_row;
        column = m_column;
        text = m_text;
        return 1;
    }
    void Reset() override { m_pending = true; }

private:
    int m_row;
    int m_column;
    qz::QZString m_text;
    bool m_pending = true;
};

std::string DefinitionText() {
    CPageStripDef def(80, 24);
    CExtractRegion* r = def.AddRegion(0, 2, 80, 21);
    r->AddRow(def.GetNextDescID(), 0)->HasLabel(0);
    for (int y = 1; y <= 20; ++y) r->AddRow(def.GetNextDescID(), y);
    r->AddCol(def.GetNextDescID(), 0, 16)->HasLabel(0);
    for (int c = 0; c < 4; ++c) r->AddCol(def.GetNextDescID(), 16 + 16 * c, 16);
    qz::QZString text;
    def.toString(text);
    return text.data();
}

std::string Row(const char* label, int n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%-16s%-16.4f%-16.4f%-16.4f%-16.4f", label, 1.0 + n * 0.0001,
                  1.1 + n * 0.0001, 1.2 + n * 0.0001, 1.3 + n * 0.0001);
    return std::string(buf, 80);
}

// A stripping engine with its page loaded once, its image files in a private folder.
struct Fixture {
    Fixture() {
        CPageImageData::SetPersistDir(dir.c_str());
        CExtractRuleManager::Initialize();
        engine.AddPageGroupConfiguration("G", "G", DefinitionText(), {"P"}, 0);
        RowUpdate header(2, std::string(16, ' ') +
                                "BID             ASK             HIGH            "
                                "LOW             ");
        engine.ApplyPageUpdate("P", &header, &sink);
        for (int i = 1; i <= 20; ++i) {
            RowUpdate row(2 + i, Row(("INSTR" + std::to_string(i)).c_str(), i));
            engine.ApplyPageUpdate("P", &row, &sink);
        }
    }
    ~Fixture() { CExtractRuleManager::Shutdown(); }
    plexaro::testing::TempInstallation installation;
    const std::string dir = installation.Root().string();
    CPageStripEng engine;
    CountingSink sink;
};

void BM_StripRowUpdate(benchmark::State& state) {
    Fixture f;
    std::vector<RowUpdate> updates;
    for (int i = 0; i < 2; ++i) updates.emplace_back(12, Row("INSTR10", i));
    long before = f.sink.values;
    size_t i = 0;
    for (auto _ : state) {
        RowUpdate& u = updates[i++ & 1];
        u.Reset();
        f.engine.ApplyPageUpdate("P", &u, &f.sink);
    }
    state.counters["values_per_update"] =
        static_cast<double>(f.sink.values - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 80);
}
BENCHMARK(BM_StripRowUpdate);

// The same row without its label cell: the names stay cached, only the 4 cells are stripped.
void BM_StripRowDataCellsUpdate(benchmark::State& state) {
    Fixture f;
    std::vector<RowUpdate> updates;
    for (int i = 0; i < 2; ++i) updates.emplace_back(12, Row("INSTR10", i).substr(16), 16);
    long before = f.sink.values;
    size_t i = 0;
    for (auto _ : state) {
        RowUpdate& u = updates[i++ & 1];
        u.Reset();
        f.engine.ApplyPageUpdate("P", &u, &f.sink);
    }
    state.counters["values_per_update"] =
        static_cast<double>(f.sink.values - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64);
}
BENCHMARK(BM_StripRowDataCellsUpdate);

void BM_MemcpyRowBaseline(benchmark::State& state) {
    std::vector<char> image(24 * 80, ' ');
    const std::string rows[2] = {Row("INSTR10", 0), Row("INSTR10", 1)};
    size_t i = 0;
    for (auto _ : state) {
        std::memcpy(image.data() + 12 * 80, rows[i++ & 1].data(), 80);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 80);
}
BENCHMARK(BM_MemcpyRowBaseline);

void BM_StripFullPageRefresh(benchmark::State& state) {
    Fixture f;
    long before = f.sink.values;
    for (auto _ : state) f.engine.ApplyPageUpdate("P", PAGE_UPDATE_REFRESH, &f.sink);
    state.counters["values_per_update"] =
        static_cast<double>(f.sink.values - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 24 * 80);
}
BENCHMARK(BM_StripFullPageRefresh);

void BM_MemcpyPageBaseline(benchmark::State& state) {
    std::vector<char> image(24 * 80, ' ');
    const std::vector<char> page(24 * 80, 'x');
    for (auto _ : state) {
        std::memcpy(image.data(), page.data(), page.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 24 * 80);
}
BENCHMARK(BM_MemcpyPageBaseline);

}  // namespace

BENCHMARK_MAIN();
