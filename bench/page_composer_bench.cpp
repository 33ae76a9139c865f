// Page composer hot paths: a page-building handler of 100 pages x 25 rows whose rows list 2,500
// source records through one dynamic area, fed by 10,000 source updates per (simulated)
// second. Measures the engine's cost per source update and per timer tick, each beside a raw
// baseline that writes the same row texts straight into layer 1.

#include <PageComposer/PageComposer.h>

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <XmlConfigStore/PageBuilderLayoutProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int c_pages = 100;
constexpr int c_rows = 25;
constexpr int c_cols = 80;
constexpr int c_sources = c_pages * c_rows;
constexpr int c_updatesPerSecond = 10000;

std::string RowName(int row) {
    std::string name;
    nvlconst::BuildHandlerPageRowFieldName(row, name);
    return name;
}

struct Model {
    Model() {
        handler = &data.Handlers().Add("H");
        handler->AllocateLayer("Outgoing Data");
        handler->AllocateLayer("Incoming Data");
        pages = &handler->RecordSets().Add("PAGES");
        pages->Properties().SetPropertyBool(nvldata::CRecordSet::prop_PageBuildBased, true, true);
        for (int row = 1; row <= c_rows; ++row) {
            nvldata::CFieldDef& def = pages->FieldDefs().Add(RowName(row));
            def.Properties().SetPropertyLong(nvldata::CFieldDef::prop_Length, c_cols, true);
            def.Properties().SetPropertyLong(nvldata::CFieldDef::prop_Row, row, true);
        }
        prices = &handler->RecordSets().Add("PRICES");
        prices->FieldDefs().Add("NAME");
        prices->FieldDefs().Add("BID");
        cfgHandler = &config.Handlers().Add("H");
        nvlcfg::CRecordSet& cfgPages = cfgHandler->RecordSets().Add("PAGES");
        cfgPages.Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBuildBased, true, true);
        for (int p = 0; p < c_pages; ++p) {
            const std::string name = "PAGE" + std::to_string(p + 1);
            pageRecords.push_back(&pages->Records().Add(name));
            cfgPages.Records().Add(name);
        }
        {
            nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
            for (int s = 0; s < c_sources; ++s) {
                char name[16];
                std::snprintf(name, sizeof name, "S%05d", s);
                nvldata::CRecord& r = prices->Records().Add(name);
                r.GetField("NAME").SetValueString(0, name, nvldata::CValue::orh_ASCII);
                r.GetField("BID").SetValueLong(0, s);
                sources.push_back(&r);
            }
        }
        CPageBuilderLayoutProps::Config layout;
        layout.startupdelay = 0;
        layout.updateinterval = 1;
        CPageBuilderLayoutProps::DynamicArea area;
        area.id = 1;
        area.position = {1, 0};
        area.width = 40;
        area.height = c_rows;
        area.sourcerecordset = "PRICES";
        layout.areas = {area};
        CPageBuilderLayoutProps::Region name;
        name.position = {1, 0};
        name.width = 10;
        name.sourcefield = "NAME";
        CPageBuilderLayoutProps::Region bid;
        bid.position = {1, 12};
        bid.width = 10;
        bid.formatting.alignment = 'R';
        bid.sourcefield = "BID";
        layout.regions = {name, bid};
        CPageBuilderLayoutProps bag;
        bag.SetConfig(layout);
        CPrivatePropertyXML().PrivatePropertytoXmlConfigStore(&bag, &cfgPages, 20);
        bidFid = prices->FieldDefs().FindByName("BID")->GetID();
    }

    // The page row that shows source `s` (records are listed in name order).
    nvldata::CField& RowOf(int s) {
        return pageRecords[s / c_rows]->GetField(static_cast<std::uint64_t>(s % c_rows));
    }

    nvldata::CData data{true};
    nvldata::CHandler* handler;
    nvldata::CRecordSet* pages;
    nvldata::CRecordSet* prices;
    nvlcfg::CConfig config;
    nvlcfg::CHandler* cfgHandler;
    std::vector<nvldata::CRecord*> pageRecords;
    std::vector<nvldata::CRecord*> sources;
    std::uint64_t bidFid = 0;
    // The engine's clock: whole seconds that the loop moves.
    struct LoopClock : btl::IClock {
        std::uint32_t GetTickCount() const override {
            return static_cast<std::uint32_t>(now_s * 1000);
        }
        std::int64_t GetUtcTime_ns() const override { return now_s * 1'000'000'000; }
        std::int64_t now_s = 1000000;
    } clock;
};

// A model with a running engine whose pages have all been written once.
struct Running {
    Running() : engine(model.clock) {
        engine.Initialise(*model.cfgHandler, *model.handler, false);
        for (int i = 0; i < 3; ++i) {
            ++model.clock.now_s;
            engine.OnTimerTick();
        }
    }
    void Update(int s, int value) {
        nvldata::CScopedDataXact xact(model.data, nvldata::CDataXactInfo::type_DataUpdate);
        model.sources[s]->GetField(model.bidFid).SetValueLong(0, value);
    }
    Model model;
    nvl::pagebuilder::CPageComposer engine;
};

// The engine: one source update in its own transaction; a tick every 10,000 updates.
void BM_SourceUpdate(benchmark::State& state) {
    Running run;
    if (run.model.RowOf(1).GetValue(1).GetRawString().rfind("S00001", 0) != 0) {
        state.SkipWithError("the engine did not fill the pages");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        run.Update((n * 7919) % c_sources, n);
        if (++n % c_updatesPerSecond == 0) {
            ++run.model.clock.now_s;
            run.engine.OnTimerTick();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SourceUpdate);

// Baseline: the same source write plus a plain whole-row write of the row text into layer 1.
void BM_SourceUpdateRawRowWrite(benchmark::State& state) {
    Model model;
    const std::string text = "S00000        " + std::string(66, ' ');
    int n = 0;
    for (auto _ : state) {
        const int s = (n * 7919) % c_sources;
        nvldata::CScopedDataXact xact(model.data, nvldata::CDataXactInfo::type_DataUpdate);
        model.sources[s]->GetField(model.bidFid).SetValueLong(0, n);
        model.RowOf(s).SetValueString(1, text, nvldata::CValue::orh_ASCII);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SourceUpdateRawRowWrite);

// The engine's timer tick after a second of 10,000 updates (the updates are not timed).
void BM_TimerTick(benchmark::State& state) {
    Running run;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < c_updatesPerSecond; ++i, ++n) run.Update((n * 7919) % c_sources, n);
        ++run.model.clock.now_s;
        state.ResumeTiming();
        run.engine.OnTimerTick();
    }
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMillisecond);

// Baseline: writing the same rows (every row touched in that second) whole into layer 1, one
// transaction per page.
void BM_TimerTickRawRowWrites(benchmark::State& state) {
    Model model;
    const std::string text = "S00000            1234" + std::string(58, ' ');
    for (auto _ : state) {
        for (nvldata::CRecord* page : model.pageRecords) {
            nvldata::CScopedDataXact xact(model.data, nvldata::CDataXactInfo::type_DataUpdate);
            for (int row = 0; row < c_rows; ++row)
                page->GetField(static_cast<std::uint64_t>(row))
                    .SetValueString(1, text, nvldata::CValue::orh_ASCII);
        }
    }
}
BENCHMARK(BM_TimerTickRawRowWrites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
