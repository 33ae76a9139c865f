#include "PageModel.h"

#include "PageComposer/PageComposer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pctest;
using nvl::pagebuilder::CPageComposer;

namespace {

// A 40-column row with the given texts laid in at their columns.
std::string RowOf(std::vector<std::pair<int, std::string>> texts) {
    std::string row(c_cols, ' ');
    for (const auto& [col, text] : texts) row.replace(col, text.size(), text);
    return row;
}

CPageBuilderLayoutProps::Region MakeRegion(int row, int col, int width, int type,
                                           const std::string& recordSet = "",
                                           const std::string& record = "",
                                           const std::string& field = "", char align = 'L') {
    CPageBuilderLayoutProps::Region region;
    region.position.row = row;
    region.position.col = col;
    region.width = width;
    region.specialtype = type;
    region.formatting.alignment = align;
    region.sourcerecordset = recordSet;
    region.sourcerecord = record;
    region.sourcefield = field;
    return region;
}

// Static text, a date/time region, page links, one dynamic area of two rows over the three
// pages (names and right-aligned bids in ORD order) and a fixed region showing A's bid.
Layout PricesLayout() {
    Layout layout;
    layout.startupdelay = 5;
    layout.updateinterval = 2;
    layout.statictext = {"PRICES"};
    layout.regions = {MakeRegion(1, 10, 8, 3),
                      MakeRegion(1, 22, 7, 2),
                      MakeRegion(1, 30, 7, 1),
                      MakeRegion(2, 0, 6, 0, "", "", "NAME"),
                      MakeRegion(2, 8, 6, 0, "", "", "BID", 'R'),
                      MakeRegion(4, 0, 5, 0, "PRICES", "A", "BID")};
    CPageBuilderLayoutProps::DynamicArea area;
    area.id = 1;
    area.position.row = 2;
    area.position.col = 0;
    area.width = 20;
    area.height = 2;
    area.allrowsstatictext = false;
    area.sourcerecordset = "PRICES";
    area.orderfield = "ORD";
    layout.areas = {area};
    return layout;
}

class PageComposerEngine : public ::testing::Test {
protected:
    void SetUp() override {
        model.SetRecordSetLayout(PricesLayout());
        Layout page2;
        page2.statictext = {"", "", "", "", "P2ONLY"};
        model.SetPageLayout("PAGE2", page2);
        // Added out of order: the area sorts them by ORD.
        model.AddSource("C", "C", 103, 3);
        model.AddSource("A", "A", 101, 1);
        model.AddSource("E", "E", 105, 5);
        model.AddSource("B", "B", 102, 2);
        model.AddSource("D", "D", 104, 4);
        t0 = model.Now();
        recorder.Reset();
    }
    void TickAt(std::int64_t offset) {
        model.SetNow(t0 + offset);
        engine.OnTimerTick();
    }

    PageModel model;
    WriteRecorder recorder{model.data};
    CPageComposer engine{model.clock};
    std::int64_t t0 = 0;
};

TEST_F(PageComposerEngine, PagesFillAfterTheStartupDelayAtTheUpdateInterval) {
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    ASSERT_TRUE(engine.IsInitialised());
    TickAt(0);
    TickAt(1);
    EXPECT_TRUE(recorder.writes.empty()) << "nothing before the first update interval";

    // The complete rows go out at the first flush, one transaction per page, type 5.
    TickAt(2);
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({{0, "A"}, {8, "   101"}}));
    EXPECT_EQ(model.Row("PAGE1", 3), RowOf({{0, "B"}, {8, "   102"}}));
    EXPECT_EQ(model.Row("PAGE1", 4), RowOf({{0, "101"}}));
    EXPECT_EQ(model.Row("PAGE1", 1).substr(0, 6), "PRICES");
    EXPECT_NE(model.Row("PAGE1", 1).substr(10, 8), std::string(8, ' ')) << "date and time";
    EXPECT_EQ(model.Row("PAGE1", 1).substr(22, 15), "        <PAGE2>");
    EXPECT_EQ(model.Row("PAGE2", 1).substr(22, 15), "<PAGE1> <PAGE3>");
    EXPECT_EQ(model.Row("PAGE2", 2), RowOf({{0, "C"}, {8, "   103"}}));
    EXPECT_EQ(model.Row("PAGE3", 2), RowOf({{0, "E"}, {8, "   105"}}));
    EXPECT_EQ(model.Row("PAGE1", 5), "") << "a row without regions waits for the delay";
    EXPECT_EQ(model.Row("PAGE3", 3), "") << "a placeholder row waits for the delay";
    EXPECT_EQ(recorder.xacts, 3);
    for (int type : recorder.types) EXPECT_EQ(type, 5);

    // After the start-up delay the pages are forced ready and every row is written.
    TickAt(4);
    EXPECT_EQ(model.Row("PAGE1", 5), "");
    TickAt(6);
    EXPECT_EQ(model.Row("PAGE1", 5), RowOf({}));
    EXPECT_EQ(model.Row("PAGE2", 5), RowOf({{0, "P2ONLY"}}));
    EXPECT_EQ(model.Row("PAGE3", 5), RowOf({}));
    EXPECT_EQ(model.Row("PAGE3", 3), RowOf({}));

    // A source change reaches exactly the regions that show it, at the next flush.
    recorder.Reset();
    model.SetNow(t0 + 7);
    model.SetBid("A", 99);
    TickAt(7);
    // Page 1 was flushed at 6 and waits for 8; page 2, idle since 2, may flush at once.
    for (const std::string& write : recorder.writes)
        EXPECT_NE(write.rfind("PAGE1", 0), 0u) << write;
    TickAt(8);
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({{0, "A"}, {8, "    99"}}));
    EXPECT_EQ(model.Row("PAGE1", 4), RowOf({{0, "99"}}));
    // A's bid is shown by the area on page 1 and by the fixed region of every page; the rows
    // written carry the refreshed time as well.
    for (const std::string& write : recorder.writes) {
        const std::string row = write.substr(write.find(' ') + 1, 5);
        EXPECT_TRUE(write.rfind("PAGE1 ROW02=", 0) == 0 || row == "ROW04" || row == "ROW01")
            << write;
    }
}

TEST_F(PageComposerEngine, RemovedRecordsLeaveNoStaleTextAndRegenerationIsBounded) {
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    for (int t = 0; t <= 6; ++t) TickAt(t);
    ASSERT_EQ(model.Row("PAGE3", 2), RowOf({{0, "E"}, {8, "   105"}}));

    model.SetNow(t0 + 10);
    model.RemoveSource("E");
    TickAt(10);
    EXPECT_EQ(model.Row("PAGE3", 2), RowOf({}));

    model.RemoveSource("A");  // everything moves up one row
    TickAt(12);
    // The removed record's text goes at once; the others move up no earlier than 5 seconds
    // after the last regeneration.
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({}));
    EXPECT_EQ(model.Row("PAGE1", 3), RowOf({{0, "B"}, {8, "   102"}}));
    TickAt(14);
    TickAt(15);
    TickAt(16);
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({{0, "B"}, {8, "   102"}}));
    EXPECT_EQ(model.Row("PAGE1", 3), RowOf({{0, "C"}, {8, "   103"}}));
    EXPECT_EQ(model.Row("PAGE2", 2), RowOf({{0, "D"}, {8, "   104"}}));
    EXPECT_EQ(model.Row("PAGE2", 3), RowOf({}));
    EXPECT_EQ(model.Row("PAGE1", 4), RowOf({})) << "A's fixed region was blanked";
}

TEST_F(PageComposerEngine, LayoutChangeRebuildsTheRecordSetOnce) {
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    for (int t = 0; t <= 6; ++t) TickAt(t);

    model.SetNow(t0 + 20);
    Layout changed = PricesLayout();
    changed.statictext = {"PRICES", "", "", "", "NEW"};
    model.SetRecordSetLayout(changed);
    model.config.NotifyXactComplete();
    for (int t = 20; t <= 26; ++t) TickAt(t);
    EXPECT_EQ(model.Row("PAGE1", 5), RowOf({{0, "NEW"}}));
    EXPECT_EQ(model.Row("PAGE3", 5), RowOf({{0, "NEW"}}));
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({{0, "A"}, {8, "   101"}}));
}

TEST_F(PageComposerEngine, EmptyEngineAndFailedBuildsDoNothing) {
    engine.OnTimerTick();  // before Initialise
    EXPECT_FALSE(engine.IsInitialised());

    // A configured page without a data record stops the whole record set.
    model.configPages->Records().Add("PAGE4");
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    for (int t = 0; t <= 8; ++t) TickAt(t);
    EXPECT_TRUE(recorder.writes.empty());
}

TEST_F(PageComposerEngine, RemovingAPageRecordSwitchesPageBuildingOffForItsRecordSet) {
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    for (int t = 0; t <= 6; ++t) TickAt(t);
    {
        nvldata::CScopedDataXact xact(model.data, nvldata::CDataXactInfo::type_DataUpdate);
        model.pages->Records().Remove("PAGE3");
    }
    recorder.Reset();
    model.SetBid("A", 50);
    model.AddSource("F", "F", 106, 6);
    for (int t = 7; t <= 20; ++t) TickAt(t);
    EXPECT_TRUE(recorder.writes.empty()) << ::testing::PrintToString(recorder.writes);
}

TEST_F(PageComposerEngine, HandlerWithoutPageBuilderRecordSetsWritesNothing) {
    model.configPages->Properties().SetPropertyBool(nvlcfg::CRecordSet::PageBuildBased, false,
                                                    true);
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    EXPECT_TRUE(engine.IsInitialised());
    model.SetBid("A", 50);
    for (int t = 0; t <= 8; ++t) TickAt(t);
    EXPECT_TRUE(recorder.writes.empty());
}

TEST_F(PageComposerEngine, SecondInitialiseBuildsAnew) {
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    engine.Initialise(*model.configHandler, *model.dataHandler, true);
    for (int t = 0; t <= 6; ++t) TickAt(t);
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({{0, "A"}, {8, "   101"}}));
    // With immediate regeneration a removal is placed at the next step.
    model.RemoveSource("A");
    TickAt(7);
    TickAt(8);
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({{0, "B"}, {8, "   102"}}));
}

TEST_F(PageComposerEngine, FixedRegionOfARemovedDynamicRecordIsBlankedAndDropped) {
    nvldata::CRecordSet& quotes = model.dataHandler->RecordSets().Add("QUOTES");
    quotes.Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true, true);
    quotes.FieldDefs().Add("LAST");
    {
        nvldata::CScopedDataXact xact(model.data, nvldata::CDataXactInfo::type_DataUpdate);
        quotes.Records().Add("Q").GetField("LAST").SetValueLong(0, 42);
    }
    Layout layout = PricesLayout();
    layout.regions.push_back(MakeRegion(5, 20, 4, 0, "QUOTES", "Q", "LAST"));
    model.SetRecordSetLayout(layout);
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    for (int t = 0; t <= 6; ++t) TickAt(t);
    ASSERT_EQ(model.Row("PAGE1", 5), RowOf({{20, "42"}}));
    {
        nvldata::CScopedDataXact xact(model.data, nvldata::CDataXactInfo::type_DataUpdate);
        quotes.Records().Remove("Q");
    }
    TickAt(8);
    EXPECT_EQ(model.Row("PAGE1", 5), RowOf({}));
}

TEST_F(PageComposerEngine, LinkedAreasFillPageByPageAndAreaByArea) {
    Layout layout = PricesLayout();
    layout.regions = {MakeRegion(2, 0, 3, 0, "", "", "NAME"),
                      MakeRegion(2, 20, 3, 0, "", "", "NAME")};
    CPageBuilderLayoutProps::DynamicArea second = layout.areas[0];
    layout.areas[0].width = 10;
    layout.areas[0].height = 1;
    layout.areas[0].link = 2;
    second.id = 2;
    second.position.col = 20;
    second.width = 10;
    second.height = 1;
    layout.areas.push_back(second);
    model.SetRecordSetLayout(layout);
    engine.Initialise(*model.configHandler, *model.dataHandler, false);
    for (int t = 0; t <= 6; ++t) TickAt(t);
    EXPECT_EQ(model.Row("PAGE1", 2), RowOf({{0, "A"}, {20, "B"}}));
    EXPECT_EQ(model.Row("PAGE2", 2), RowOf({{0, "C"}, {20, "D"}}));
    EXPECT_EQ(model.Row("PAGE3", 2), RowOf({{0, "E"}}));
}

}  // namespace
