// The page stripping driver on a live data model with the real engine: pages written into the
// source pages record set become records and values of the stripped record set.

#include <HandlerFrame/PageStrippingDriver.h>
#include <PLXPageStripEngine/PageStripDef.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

namespace {

using nvlhand::impl::CPageStrippingDriver;
using nvlhand::impl::PageStrippingSettings;
using plexaro::testing::LogCapture;

// An 80 by 24 page; region at row 2: a label row with BID and ASK, data rows labelled from
// columns 0..9.
std::string QuoteDefinition() {
    CPageStripDef def(80, 24);
    CExtractRegion* r = def.AddRegion(0, 2, 40, 3);
    r->AddRow(def.GetNextDescID(), 0)->HasLabel(0);
    r->AddRow(def.GetNextDescID(), 1);
    r->AddRow(def.GetNextDescID(), 2);
    r->AddCol(def.GetNextDescID(), 0, 10)->HasLabel(0);
    r->AddCol(def.GetNextDescID(), 10, 10);
    r->AddCol(def.GetNextDescID(), 20, 10);
    qz::QZString text;
    def.toString(text);
    return std::string(text.data(), text.length());
}

struct Host : nvlhand::IChainHost {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    std::string name = "H/x";
    std::string notified;
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetDataHandler() override { return &handler; }
    const std::string& GetHandlerName() const override { return name; }
    void OnNotifyPageStrippingSourceRecordSet(nvldata::CRecordSet& source,
                                              nvldata::CRecordSet* destination, std::int32_t w,
                                              std::int32_t h) override {
        notified = source.GetName() + "->" + (destination ? destination->GetName() : "none") + " " +
                   std::to_string(w) + "x" + std::to_string(h);
    }
};

struct DriverFixture : ::testing::Test {
    plexaro::testing::TempInstallation inst;
    LogCapture log;
    Host host;
    nvlcfg::CConfig config;
    nvlcfg::CRecordSet& cfgRs = config.Handlers().Add("H").RecordSets().Add("Quotes");
    nvldata::CRecordSet& dest = host.handler.RecordSets().Add("Quotes");
    std::unique_ptr<CPageStrippingDriver> driver;
    PageStrippingSettings settings;

    DriverFixture() {
        nvlconst::DestroyInstance();
        dest.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true, true);
        for (const char* f : {"BID", "ASK"}) dest.FieldDefs().Add(f);
        settings.enabled = true;
        settings.definitionFile = "quotes.psd";
        settings.binaryConfig = QuoteDefinition();
        settings.pages = {"P1", "P2"};
        driver = std::make_unique<CPageStrippingDriver>(host);
    }
    ~DriverFixture() override {
        driver.reset();
        nvlconst::DestroyInstance();
    }
    nvldata::CRecordSet* Source() {
        return host.handler.RecordSets().FindByName("PageStrip:Quotes");
    }
    void WriteRows(const char* page, const std::vector<std::pair<int, std::string>>& rows) {
        nvldata::CScopedDataXact xact(host.data, nvldata::CDataXactInfo::type_DataUpdate);
        nvldata::CRecord& record = Source()->Records().GetByName(page);
        for (const auto& [row, text] : rows) {
            std::string field;
            nvlconst::BuildHandlerPageRowFieldName(row, field);
            record.GetField(field).SetValueASCIIString(0, text);
        }
    }
    std::string Value(const char* record, const char* field) {
        nvldata::CRecord* r = dest.Records().FindByName(record);
        return r == nullptr ? "<none>" : r->GetField(field).GetValueString(1);
    }
};

TEST_F(DriverFixture, PagesBecomeRecordsAndValues) {
    driver->OnRecordSetPageStrippingChanged(cfgRs, settings);
    ASSERT_NE(Source(), nullptr);
    driver->ApplyPendingReconfigurations();
    EXPECT_EQ(host.notified, "PageStrip:Quotes->Quotes 80x24");
    EXPECT_EQ(Source()->Records().GetCount(), 2u);
    EXPECT_EQ(Source()->GetFieldDefCount(), 24u);
    EXPECT_EQ(driver->GetDestinationRecordSet(*Source()), &dest);
    EXPECT_TRUE(std::filesystem::is_directory(inst.Path("cache/H_x-PAGEIMG")));

    WriteRows("P1", {{3, "          BID       ASK"},
                     {4, "EUR       1.1000    1.1002"},
                     {5, "USD       0.9000    0.9005"}});
    EXPECT_EQ(Value("EUR", "BID"), "1.1000");
    EXPECT_EQ(Value("USD", "ASK"), "0.9005");

    // One changed row, written twice in a transaction, is stripped once with its last text.
    WriteRows("P1", {{5, "USD       0.8000    0.9005"}, {5, "USD       0.9100    0.9005"}});
    EXPECT_EQ(Value("USD", "BID"), "0.9100");

    // Disabling removes the stripped records and the source pages.
    settings.enabled = false;
    driver->OnRecordSetPageStrippingChanged(cfgRs, settings);
    EXPECT_EQ(Source(), nullptr);
    EXPECT_EQ(dest.Records().GetCount(), 0u);
}

TEST_F(DriverFixture, RefusedConfigurationLeavesTheRecordSetUnstripped) {
    settings.binaryConfig = "not a page strip definition";
    driver->OnRecordSetPageStrippingChanged(cfgRs, settings);
    driver->ApplyPendingReconfigurations();
    EXPECT_GE(log.Count(btl::LOG_LEVEL_ERROR, "Page stripping of record set [Quotes] is off"), 1);
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->Records().GetCount(), 0u);

    // A good configuration later brings it back.
    settings.binaryConfig = QuoteDefinition();
    driver->OnRecordSetPageStrippingChanged(cfgRs, settings);
    driver->ApplyPendingReconfigurations();
    WriteRows("P2", {{3, "          BID       ASK"}, {4, "GBP       1.2000    1.2002"}});
    EXPECT_EQ(Value("GBP", "ASK"), "1.2002");
}

TEST_F(DriverFixture, DestinationNeedsTheFullPrefixAndAKnownName) {
    nvldata::CRecordSet& bare = host.handler.RecordSets().Add("PageStrip:");
    nvldata::CRecordSet& other = host.handler.RecordSets().Add("PageStrip:Other");
    EXPECT_EQ(driver->GetDestinationRecordSet(bare), nullptr);
    EXPECT_EQ(driver->GetDestinationRecordSet(other), nullptr);
    EXPECT_EQ(driver->GetDestinationRecordSet(dest), nullptr);
}

TEST_F(DriverFixture, ADuplicatePageStopsTheAdding) {
    settings.pages = {"P1", "P1", "P3"};
    driver->OnRecordSetPageStrippingChanged(cfgRs, settings);
    driver->ApplyPendingReconfigurations();
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->Records().GetCount(), 1u);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Page stripping driver failed to add page"), 1);
}

}  // namespace
