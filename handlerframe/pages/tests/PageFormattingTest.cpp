// Page formatting over a live data model: the configuration applicator activates and drops
// page groups, records and chains reach the engine from synthetic record sets and snapped
// link records, and published pages land in the page record's rows.

#include <HandlerFrame/PFSEngineWithChainSnapping.h>
#include <HandlerFrame/PageFormatConfigApplicator.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigDataSync.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <XmlConfigStore/HandlerPageFormattingProps.h>
#include <XmlConfigStore/RecordSetPageFormattingProps.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>

namespace {

using nvlhand::CPFSEngineWithChainSnapping;
using plexaro::testing::LogCapture;
constexpr std::int64_t T0 = 1'700'000'000;

// Group "H" on page "P0": EUR= BID at row 1; chain "CHN" member 0's ASK at row 2, ID at row 3.
std::string ConfigText(bool withGroup = true) {
    CPFSConfigDef config;
    if (withGroup) {
        auto* group = new CPFSPageGroupDef("H", "CHN", 0, "REC", 0, 1, 1, 1, 0, 0, 24, 80);
        auto* page = new CPFSPageDef(0, "P0");
        page->AddCellDef(
            new CPFSRecordCellDef("EUR=", "BID", CPFSFormatDef(0, 1, 0, 10, 0, 0, 2, 1, 4)));
        page->AddCellDef(
            new CPFSChainCellDef(0, 0, "ASK", CPFSFormatDef(0, 2, 0, 10, 0, 0, 2, 1, 4)));
        page->AddCellDef(
            new CPFSChainCellDef(0, 0, "ID", CPFSFormatDef(0, 3, 0, 20, 0, 0, 0, 0, 102)));
        page->AddCellDef(new CPFSRecordCellDef("EUR=", "PFS_TIMESTAMP",
                                               CPFSFormatDef(0, 5, 0, 8, 0, 0, 0, 0, 102)));
        group->AddPageDef(page);
        config.AddPageGroupDef(group);
    }
    qz::CMemStreamBuf buffer;
    qz::CPortableOutputStream out(buffer);
    out << config;
    return std::string(buffer.str(), buffer.out_waiting());
}

struct Host : nvlhand::IChainHost {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    std::string name = "H";
    bool timestamps = false;
    bool OnIsGeneratePFSTimestamp(const nvldata::CRecordSet&) override { return timestamps; }
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetDataHandler() override { return &handler; }
    const std::string& GetHandlerName() const override { return name; }
};

struct Sink : nvlhand::IPFSEngineWithChainSnappingSink {
    std::vector<std::string> events;
    nvlhand::IChainCustomiser* GetChainCustomiser(const char* rs, nvldata::CRecordSet& links,
                                                  nvlhand::ChainConfig& config) override {
        config.samplesNeeded = 1;
        events.push_back(std::string("customiser ") + rs + " " + links.GetName());
        return nullptr;
    }
    void OnChainRecordSetClosing(const char* rs, const char* links) override {
        events.push_back(std::string("closing ") + links);
    }
    void OnSyntheticRecordSetCreated(const char*, nvldata::CRecordSet& s, bool custom,
                                     bool) override {
        events.push_back(std::string(custom ? "custom " : "chain ") + s.GetName());
    }
};

struct PageFixture : ::testing::Test {
    LogCapture log;
    Host host;
    Sink sink;
    nvlcfg::CConfig config;
    nvlcfg::CHandler& cfgHandler = config.Handlers().Add("H");
    nvlcfg::CRecordSet& cfgPages = cfgHandler.RecordSets().Add("Pages");
    nvldata::CRecordSet& pages = host.handler.RecordSets().Add("Pages");
    std::unique_ptr<CPFSEngineWithChainSnapping> engine;
    nvlhand::CPageFormatConfigApplicator applicator;

    PageFixture() {
        cfgPages.Records().Add("P0");
        SetFormatting(true);
        CHandlerPageFormattingProps props;
        CHandlerPageFormattingProps::Config c;
        c.pfsConfigName = "test";
        c.pfsConfig = ConfigText();
        props.SetConfig(c);
        cfgHandler.Properties().SetPropertyString(nvlcfg::CHandler::PageFormatting, props.toXML(),
                                                  false);
        nvldata::CConfigDataSync::CreatePageRows(80, 24, pages);
        pages.Records().Add("P0");
        engine = std::make_unique<CPFSEngineWithChainSnapping>(
            host, sink, CPFSEngineWithChainSnapping::FlattenToASCII);
        engine->PFSInitialize(0, 1);
    }
    ~PageFixture() override { engine.reset(); }
    void SetFormatting(bool on) {
        CRecordSetPageFormattingProps props;
        CRecordSetPageFormattingProps::Config c;
        c.enabled = on;
        props.SetConfig(c);
        cfgPages.Properties().SetPropertyString(nvlcfg::CRecordSet::PageFormatting, props.toXML(),
                                                false);
    }
    nvldata::CRecordSet* Set(const std::string& name) {
        return host.handler.RecordSets().FindByName(name);
    }
    void Write(const std::string& rs, const std::string& record, const std::string& field,
               const std::string& value) {
        nvldata::CScopedDataXact xact(host.data, nvldata::CDataXactInfo::type_DataUpdate);
        Set(rs)->Records().GetByName(record).GetField(field).SetValueASCIIString(0, value);
    }
    std::string Row(int fieldRow) {
        std::string field;
        nvlconst::BuildHandlerPageRowFieldName(fieldRow, field);
        return pages.Records().GetByName("P0").GetField(field).GetValueString(1);
    }
};

TEST_F(PageFixture, RecordsAndChainsReachThePageRows) {
    applicator.Apply(cfgHandler, *engine);
    EXPECT_EQ(engine->PFSIsKnownPageGroup("H"), 1);
    ASSERT_NE(Set("PFSChain:Pages:P0"), nullptr);
    ASSERT_NE(Set("Pages:Custom:H"), nullptr);
    EXPECT_NE(Set("Pages:Custom:H")->FieldDefs().FindByName("BID"), nullptr);

    Write("Pages:Custom:H", "EUR=", "BID", "1.5");
    engine->OnPFSTimerTick(T0);
    EXPECT_NE(Row(3).find("1.5000"), std::string::npos);  // page row 1 -> field row 3

    // The chain: the first link is requested, its member snaps at once (one sample needed).
    nvldata::CRecordSet& links = *Set("PFSChain:Pages:P0");
    ASSERT_NE(links.Records().FindByName("CHN"), nullptr);
    Write("PFSChain:Pages:P0", "CHN", "LINK_1", "M0");
    engine->OnPFSTimerTick(T0 + 11);
    ASSERT_NE(Set("Pages:Chain:H"), nullptr);
    ASSERT_NE(Set("Pages:Chain:H")->Records().FindByName("M0"), nullptr);
    Write("Pages:Chain:H", "M0", "ASK", "2.25");
    engine->OnPFSTimerTick(T0 + 12);
    // A chain change freezes the page for the freeze period (1 s here) before it goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    engine->OnPFSTimerTick(T0 + 13);
    EXPECT_NE(Row(4).find("2.2500"), std::string::npos);

    // Applying again reconfigures the group in place.
    applicator.Apply(cfgHandler, *engine);
    EXPECT_EQ(engine->PFSIsKnownPageGroup("H"), 1);

    // Formatting switched off for the record set: the group goes, its chain and records with it.
    SetFormatting(false);
    applicator.Apply(cfgHandler, *engine);
    EXPECT_EQ(engine->PFSIsKnownPageGroup("H"), 0);
    EXPECT_TRUE(applicator.GetAppliedPageGroups().empty());
    EXPECT_EQ(Set("PFSChain:Pages:P0"), nullptr);
    engine->OnPFSTimerTick(T0 + 14);
    EXPECT_EQ(Set("Pages:Custom:H"), nullptr);
    EXPECT_EQ(Set("Pages:Chain:H"), nullptr);
    EXPECT_EQ(sink.events.front(), "customiser Pages PFSChain:Pages:P0");
}

TEST_F(PageFixture, TimeStampedRecordsCarryTheTimeOfEachChange) {
    host.timestamps = true;
    applicator.Apply(cfgHandler, *engine);
    engine->OnPFSTimerTick(T0);
    EXPECT_EQ(Row(7).substr(0, 8), "        ");  // the initial image has no time stamp
    Write("Pages:Custom:H", "EUR=", "BID", "1.5");
    engine->OnPFSTimerTick(T0);
    // The cell shows the stamp as an ID cell, cut to its 8 characters: "<ID hh:>".
    const std::string stamp = Row(7).substr(0, 8);
    ASSERT_EQ(stamp.substr(0, 4), "<ID ");
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[4])) &&
                std::isdigit(static_cast<unsigned char>(stamp[5])) && stamp[6] == ':')
        << stamp;
}

TEST_F(PageFixture, WithoutConfigurationEveryGroupGoes) {
    applicator.Apply(cfgHandler, *engine);
    ASSERT_EQ(engine->PFSIsKnownPageGroup("H"), 1);
    cfgHandler.Properties().SetPropertyNull(nvlcfg::CHandler::PageFormatting, false);
    applicator.Apply(cfgHandler, *engine);
    EXPECT_EQ(engine->PFSIsKnownPageGroup("H"), 0);
}

TEST_F(PageFixture, InconsistentEngineCallsAreLoggedAndIgnored) {
    engine->RefreshChains("Nowhere");
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "LOGIC ERROR: CPFSChainSubscriber::RefreshChains() called for unknown "
                        "record set [Nowhere]"),
              1);
    applicator.Apply(cfgHandler, *engine);
    engine->OnPFSRequestChain("Pages", "P0", "CHN", nullptr, 0, "REC");
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "LOGIC ERROR: CPFSChainSubscriber::OpenChain() called for "
                        "already-formatted page [P0] in record set [Pages]"),
              1);
    engine->OnPFSCloseChain("Pages", "P9", "CHN");
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "unknown first formatted page [P9]"), 1);
}

}  // namespace
