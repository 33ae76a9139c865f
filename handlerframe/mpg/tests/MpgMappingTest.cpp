// The mapping engine end to end inside one output handler: received transactions replayed onto
// the source side, mapped through the configuration, written into layer 1 of the handler's own
// records.

#include "MpgTestModels.h"

#include "MpgSourceRecordSet.h"

#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace mpgtest;
using plexaro::testing::LogCapture;

// Out/Quotes maps In/Prices: EURUSD from EUR=, GBPUSD from GBP=.
struct StaticMapping : ::testing::Test {
    OutputHandler out;
    cfg::CRecordSet* rs = nullptr;
    void SetUp() override {
        rs = &out.AddRecordSet("Quotes", false);
        OutputHandler::AddSource(*rs, "S1", "In", "Prices");
        OutputHandler::AddField(*rs, "BID", "S1", "BID");
        OutputHandler::AddField(*rs, "ASK", "S1", "ASK");
        rs->Fields().Add("NOTE");  // not mapped
        OutputHandler::AddRecord(*rs, "EURUSD", "S1", "EUR=");
        OutputHandler::AddRecord(*rs, "GBPUSD", "S1", "GBP=");
        out.Complete();
    }
    void Image() {
        InputXact x("In", true);
        x.AddSet("Prices", 7, false, {"BID", "ASK"});
        x.AddRecord("EUR=").Set(0, "1.10").Set(1, "1.11").EndRecord();
        x.AddRecord(" GBP= ").Set(0, "1.30").EndRecord();
        x.EndSet();
        out.Apply(x.Done(), CDataXactInfo::type_DataImage);
    }
    void Update(const std::string& record, std::int32_t fid, const std::string& text) {
        InputXact x;
        x.EditSet(7).EditRecord(record).Set(fid, text).EndRecord().EndSet();
        out.Apply(x.Done());
    }
};

TEST_F(StaticMapping, ImageAndUpdatesReachOnlyTheRecordsMappedFromTheirSourceRecord) {
    LogCapture log;
    Image();
    EXPECT_EQ("1.10", out.Text("Quotes", "EURUSD", "BID"));
    EXPECT_EQ("1.11", out.Text("Quotes", "EURUSD", "ASK"));
    // Sent with spaces around its name, the record is the one named without them.
    EXPECT_EQ("1.30", out.Text("Quotes", "GBPUSD", "BID"));
    EXPECT_EQ("<null>", out.Text("Quotes", "GBPUSD", "ASK"));
    EXPECT_EQ("<null>", out.Text("Quotes", "EURUSD", "NOTE"));

    Update("EUR=", 1, "1.12");
    EXPECT_EQ("1.12", out.Text("Quotes", "EURUSD", "ASK"));
    EXPECT_EQ("<null>", out.Text("Quotes", "GBPUSD", "ASK"));
    // Layer 0 is the data transport's: the engine never writes it.
    EXPECT_TRUE(out.Field("Quotes", "EURUSD", "ASK").GetValue(0).IsNull());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(StaticMapping, UnknownRecordSetsFieldsAndRecordsAreSkippedAndTheRestApplies) {
    Image();
    LogCapture log;
    InputXact x;
    x.EditSet(99).EditRecord("EUR=").Set(0, "9.99").EndRecord().EndSet();
    x.EditSet(7).EditRecord("XXX=").Set(0, "9.98").EndRecord();
    x.EditRecord("EUR=").Set(5, "9.97").Set(0, "1.15").EndRecord().EndSet();
    out.Apply(x.Done());
    EXPECT_EQ("1.15", out.Text("Quotes", "EURUSD", "BID"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Edit operation began on unknown source record set id:99"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Received unknown record XXX= in incoming record set Prices"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Received an update for unknown field ID 5 for record EUR= in incoming "
                           "record set Prices"));
}

TEST_F(StaticMapping, ARecordSetAddedWithoutItsIdIsDroppedWithAnErrorAndTheHandlerGoesOn) {
    LogCapture log;
    InputXact x("In", true);
    x.AddSet("Prices", std::nullopt, false, {"BID", "ASK"});
    x.AddRecord("EUR=").Set(0, "1.10").EndRecord().EndSet();
    out.Apply(x.Done(), CDataXactInfo::type_DataImage);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "LOGIC ERROR: Failed to add new source Record Set Prices, no id was "
                           "received from the input handler."));
    EXPECT_EQ(0u, out.engine->GetSourceRecordSets().GetSourceRecordSetCount());
    // The values of the dropped add were delivered while it lasted; a proper add then works.
    Image();
    Update("EUR=", 0, "1.20");
    EXPECT_EQ("1.20", out.Text("Quotes", "EURUSD", "BID"));
}

TEST_F(StaticMapping, AReannouncedRecordSetReplacesItsRecordsAndAnOldIdNoLongerAnswers) {
    Image();
    // The handler announces itself again: the old record set ID answers no more.
    {
        InputXact x("In", true);
        out.Apply(x.Done(), CDataXactInfo::type_DataImage);
    }
    LogCapture log;
    Update("EUR=", 0, "5.55");
    EXPECT_EQ("1.10", out.Text("Quotes", "EURUSD", "BID"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Edit operation began on unknown source record set id:7"));
    // Announced again under a new ID, without GBP=: GBP= is gone, EUR= maps as before.
    InputXact x;
    x.AddSet("Prices", 8, false, {"BID", "ASK"});
    x.AddRecord("EUR=").Set(0, "1.16").EndRecord().EndSet();
    out.Apply(x.Done(), CDataXactInfo::type_DataImage);
    const auto* set = out.engine->GetSourceRecordSets().Find(c_inputId, 8);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(1u, set->GetRecordCount());
    EXPECT_EQ("1.16", out.Text("Quotes", "EURUSD", "BID"));
}

TEST_F(StaticMapping, AConfigChangeTransactionDeliversNoNullValues) {
    Image();
    InputXact x;
    x.EditSet(7).EditRecord("EUR=").SetNull(0).Set(1, "2.00").EndRecord().EndSet();
    out.Apply(x.Done(), CDataXactInfo::type_ConfigChange);
    EXPECT_EQ("1.10", out.Text("Quotes", "EURUSD", "BID"));
    EXPECT_EQ("2.00", out.Text("Quotes", "EURUSD", "ASK"));
}

TEST_F(StaticMapping, PostUsersFollowTheirSourceField) {
    Image();
    InputXact x;
    x.EditSet(7).EditRecord("EUR=").PostUser(0, 12, 34).EndRecord().EndSet();
    out.Apply(x.Done());
    const nvldata::CField& bid = out.Field("Quotes", "EURUSD", "BID");
    ASSERT_TRUE(bid.IsPostUserTracked(1));
    EXPECT_EQ(nvldata::CPostUser(12, 34), bid.GetPostUser(1));
    EXPECT_FALSE(out.Field("Quotes", "GBPUSD", "BID").IsPostUserTracked(1));

    InputXact reset;
    reset.EditSet(7).EditRecord("EUR=").ResetPostUser(0).EndRecord().EndSet();
    out.Apply(reset.Done());
    EXPECT_FALSE(bid.IsPostUserTracked(1));
}

TEST_F(StaticMapping, AnEngineCreatedAfterTheConfigurationMapsWhatTheModelsHoldAlready) {
    out.engine->OnTick();
    out.engine = std::make_unique<nvlhand::impl::mpg::CMpgEngine>(out.config, out.data, 1, false);
    Image();
    EXPECT_EQ("1.10", out.Text("Quotes", "EURUSD", "BID"));
    EXPECT_EQ("1.30", out.Text("Quotes", "GBPUSD", "BID"));
}

// Page-based output: row fields written into column windows of the page rows.
struct PageMapping : ::testing::Test {
    OutputHandler out;
    cfg::CRecordSet* rs = nullptr;
    void SetUp() override {
        rs = &out.AddRecordSet("Page", true, 40, 3);
        OutputHandler::AddSource(*rs, "S1", "In", "Prices");
        OutputHandler::AddPageField(*rs, "NAME", 2, 10, 5, "S1", "TXT");
        // A window of a source page row: columns 5..12 of source row 1 into row 3 column 20.
        cfg::CField& win = OutputHandler::AddPageField(*rs, "WIN", 3, 20, 8, "S1", "ROW01");
        win.Properties().SetPropertyLong(cfg::CField::rt_SourceCol, 5, true);
        win.Properties().SetPropertyLong(cfg::CField::rt_SourceLength, 8, true);
        win.Properties().SetPropertyLong(cfg::CField::rt_SourceRow, 1, true);
        OutputHandler::AddRecord(*rs, "P1", "S1", "EUR=");
        out.Complete();
        InputXact x("In", true);
        x.AddSet("Prices", 3, false, {"TXT", "ROW01"});
        x.AddRecord("EUR=").EndRecord().EndSet();
        out.Apply(x.Done(), CDataXactInfo::type_DataImage);
    }
    std::string Row(int row) { return out.Text("Page", "P1", "ROW0" + std::to_string(row)); }
    void Send(const std::function<void(InputXact&)>& ops) {
        InputXact x;
        x.EditSet(3).EditRecord("EUR=");
        ops(x);
        x.EndRecord().EndSet();
        out.Apply(x.Done());
    }
};

TEST_F(PageMapping, AWholeValueFillsItsWindowCutOrPaddedWithSpaces) {
    Send([](InputXact& x) { x.Set(0, "abc"); });
    EXPECT_EQ("abc  ", Row(2).substr(9, 5));
    Send([](InputXact& x) { x.Set(0, "abcdefg"); });
    EXPECT_EQ("abcde", Row(2).substr(9, 5));
    EXPECT_EQ(std::string(9, ' '), Row(2).substr(0, 9));
}

TEST_F(PageMapping, PartialUpdatesOfASourceRowLandInsideTheWindowOnly) {
    Send([](InputXact& x) { x.Set(1, "0123456789ABCDEF"); });
    EXPECT_EQ("456789AB", Row(3).substr(19, 8));
    struct Case {
        std::uint64_t offset;
        std::string expected;  // row 3, columns 20..27
    } cases[] = {
        {0, "456789AB"},   // columns 1..3 of the source row end before the window
        {2, "z56789AB"},   // its last column is the window's first
        {10, "456789xy"},  // its first two columns are the window's last
    };
    for (const Case& c : cases) {
        Send([](InputXact& x) { x.Set(1, "0123456789ABCDEF"); });
        Send([&](InputXact& x) { x.Partial(1, "xyz", c.offset); });
        EXPECT_EQ(c.expected, Row(3).substr(19, 8)) << "offset " << c.offset;
    }
}

TEST_F(PageMapping, AFormattedFieldIsAlignedInItsWindowAndTakesNoPartialUpdates) {
    rs->Fields().GetByName("NAME").Properties().SetPropertyString(cfg::CField::Alignment, "R",
                                                                  true);
    out.Complete();
    Send([](InputXact& x) { x.Set(0, "abc"); });
    EXPECT_EQ("  abc", Row(2).substr(9, 5));
    Send([](InputXact& x) { x.Partial(0, "zz", 0); });
    EXPECT_EQ("  abc", Row(2).substr(9, 5));
}

// A logical field fed from a window of a source page row.
TEST(LogicalWindow, TakesTheColumnsOfItsWindowNothingFromAShortRowAndNullFromAnEmptyOne) {
    OutputHandler out;
    cfg::CRecordSet& rs = out.AddRecordSet("Quotes", false);
    OutputHandler::AddSource(rs, "S1", "In", "Pages");
    cfg::CField& f = OutputHandler::AddField(rs, "CUT", "S1", "ignored");
    f.Properties().SetPropertyLong(cfg::CField::rt_SourceCol, 3, true);
    f.Properties().SetPropertyLong(cfg::CField::rt_SourceLength, 4, true);
    f.Properties().SetPropertyLong(cfg::CField::rt_SourceRow, 2, true);
    OutputHandler::AddRecord(rs, "R", "S1", "PG");
    out.Complete();
    InputXact image("In", true);
    image.AddSet("Pages", 4, true, {"ROW01", "ROW02"});
    image.AddRecord("PG").EndRecord().EndSet();
    out.Apply(image.Done(), CDataXactInfo::type_DataImage);

    const auto send = [&](const std::string& text) {
        InputXact x;
        x.EditSet(4).EditRecord("PG").Set(1, text).EndRecord().EndSet();
        out.Apply(x.Done());
    };
    send("abcdefghij");
    EXPECT_EQ("cdef", out.Text("Quotes", "R", "CUT"));
    send("xy");
    EXPECT_EQ("cdef", out.Text("Quotes", "R", "CUT"));
    send("");
    EXPECT_EQ("<null>", out.Text("Quotes", "R", "CUT"));

    LogCapture log;
    InputXact x;
    x.EditSet(4).EditRecord("PG").Partial(1, "zz", 0).EndRecord().EndSet();
    out.Apply(x.Done());
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                           "LOGIC ERROR: mapping engine received a partial update for a logical "
                           "field [recR fld=CUT]"));
}

}  // namespace
