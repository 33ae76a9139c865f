// Configuration changes while data flows: followed step by step where possible, otherwise the
// local record set is rebuilt when the configuration transaction completes and the source side
// replays what it holds. None of them ends the handler.

#include "MpgTestModels.h"

#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace mpgtest;
using plexaro::testing::LogCapture;

// Out/Quotes maps In/Prices (ID 7): EURUSD from EUR=, GBPUSD from GBP=. In/Other (ID 9)
// holds other values for the same record names.
struct Reconfiguration : ::testing::Test {
    OutputHandler out;
    cfg::CRecordSet* rs = nullptr;
    void SetUp() override {
        rs = &out.AddRecordSet("Quotes", false);
        OutputHandler::AddSource(*rs, "S1", "In", "Prices");
        OutputHandler::AddField(*rs, "BID", "S1", "BID");
        OutputHandler::AddField(*rs, "ASK", "S1", "ASK");
        OutputHandler::AddRecord(*rs, "EURUSD", "S1", "EUR=");
        OutputHandler::AddRecord(*rs, "GBPUSD", "S1", "GBP=");
        out.Complete();
        InputXact x("In", true);
        x.AddSet("Prices", 7, false, {"BID", "ASK"});
        x.AddRecord("EUR=").Set(0, "1.10").Set(1, "1.11").EndRecord();
        x.AddRecord("GBP=").Set(0, "1.30").Set(1, "1.31").EndRecord().EndSet();
        x.AddSet("Other", 9, false, {"ASK", "BID"});
        x.AddRecord("EUR=").Set(0, "2.11").Set(1, "2.10").EndRecord().EndSet();
        out.Apply(x.Done(), CDataXactInfo::type_DataImage);
    }
    void Update(std::int32_t set, const std::string& record, std::int32_t fid,
                const std::string& text) {
        InputXact x;
        x.EditSet(set).EditRecord(record).Set(fid, text).EndRecord().EndSet();
        out.Apply(x.Done());
    }
};

TEST_F(Reconfiguration, AMovedSourceMappingFollowsAtOnceWithoutARebuild) {
    LogCapture log;
    rs->Records().GetByName("EURUSD").SourceMappings().GetByName("S1").Properties().SetPropertyString(
        cfg::CSourceMapping::Record, "GBP=", true);
    out.Complete();
    Update(7, "GBP=", 0, "1.35");
    Update(7, "EUR=", 0, "1.15");
    EXPECT_EQ("1.35", out.Text("Quotes", "EURUSD", "BID"));
    EXPECT_EQ("1.35", out.Text("Quotes", "GBPUSD", "BID"));
    EXPECT_EQ(0, log.Count(btl::LOG_LEVEL_WARN, "rebuilt"));
}

struct Change {
    const char* name;
    std::function<void(cfg::CRecordSet&, cfg::CHandler&)> apply;
    const char* warning;  // part of the rebuild warning
    const char* set;      // where GBP= of Prices lands afterwards ("" for nowhere)
    const char* record;
    const char* field;
};

TEST_F(Reconfiguration, ChangesThatCannotBeFollowedRebuildTheRecordSetAndKeepTheHandlerRunning) {
    const Change changes[] = {
        {"rename source",
         [](cfg::CRecordSet& r, cfg::CHandler&) {
             r.Sources().Rename("S1", "S2");
             r.Records().GetByName("EURUSD").SourceMappings().Rename("S1", "S2");
             r.Records().GetByName("GBPUSD").SourceMappings().Rename("S1", "S2");
             for (const char* f : {"BID", "ASK"})
                 r.Fields().GetByName(f).Properties().SetPropertyString(cfg::CField::Source, "S2",
                                                                        true);
         },
         "the renaming of source [S1] to [S2]", "Quotes", "GBPUSD", "BID"},
        {"remove source mapping",
         [](cfg::CRecordSet& r, cfg::CHandler&) {
             r.Records().GetByName("EURUSD").SourceMappings().Remove("S2");
         },
         "the removal of source mapping [S2] of record [EURUSD]", "Quotes", "GBPUSD", "BID"},
        {"rename record set",
         [](cfg::CRecordSet&, cfg::CHandler& h) { h.RecordSets().Rename("Quotes", "Quotes2"); },
         "the renaming of the record set from [Quotes]", "Quotes2", "GBPUSD", "BID"},
        {"rename record",
         [](cfg::CRecordSet& r, cfg::CHandler&) { r.Records().Rename("GBPUSD", "GBPUSD2"); },
         "the renaming of record [GBPUSD] to [GBPUSD2]", "Quotes2", "GBPUSD2", "BID"},
        {"rename field",
         [](cfg::CRecordSet& r, cfg::CHandler&) { r.Fields().Rename("BID", "BID2"); },
         "the renaming of field [BID] to [BID2]", "Quotes2", "GBPUSD2", "BID2"},
        {"remove source",
         [](cfg::CRecordSet& r, cfg::CHandler&) { r.Sources().Remove("S2"); },
         "the removal of source [S2]", "", "", ""},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        cfg::CRecordSet& current = *out.handler->RecordSets().begin();
        c.apply(current, *out.handler);
        out.Complete();
        out.engine->OnTick();
        EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_WARN, c.warning));
        EXPECT_EQ(0, log.Count(btl::LOG_LEVEL_FATAL, ""));
        const std::string value = std::string("9.") + c.name;
        Update(7, "GBP=", 0, value);
        if (*c.set != 0) {
            EXPECT_EQ(value, out.Text(c.set, c.record, c.field));
        }
    }
}

TEST_F(Reconfiguration, ASourcePointedElsewhereIsReplayedAtOnceAndFollowsItsNewRecordSet) {
    LogCapture log;
    rs->Sources().GetByName("S1").Properties().SetPropertyString(cfg::CSource::RecordSet, "Other",
                                                                 true);
    out.Complete();
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_WARN,
                           "a change of the handler or record set of source [S1]"));
    // Replayed from what the source side holds, before any new update arrives.
    EXPECT_EQ("2.10", out.Text("Quotes", "EURUSD", "BID"));
    EXPECT_EQ("2.11", out.Text("Quotes", "EURUSD", "ASK"));

    Update(7, "EUR=", 0, "1.99");
    EXPECT_EQ("2.10", out.Text("Quotes", "EURUSD", "BID"));
    Update(9, "EUR=", 1, "2.20");
    EXPECT_EQ("2.20", out.Text("Quotes", "EURUSD", "BID"));
    out.engine->OnTick();
    // Nothing maps Prices any more: the source side forgot it at the end of the transaction.
    EXPECT_EQ(nullptr, out.engine->GetSourceRecordSets().Find(c_inputId, 7));
}

TEST_F(Reconfiguration, ARemovedRecordSetStopsMappingAndIsDestroyedOnTheTick) {
    out.handler->RecordSets().Remove("Quotes");
    out.Complete();
    out.engine->OnTick();
    Update(7, "EUR=", 0, "1.50");
    EXPECT_EQ(nullptr, out.engine->GetSourceRecordSets().Find(c_inputId, 7));
    // Added again, it maps from the start.
    rs = &out.AddRecordSet("Quotes", false);
    OutputHandler::AddSource(*rs, "S1", "In", "Other");
    OutputHandler::AddField(*rs, "BID", "S1", "BID");
    OutputHandler::AddRecord(*rs, "EURUSD", "S1", "EUR=");
    out.Complete();
    Update(9, "EUR=", 1, "2.30");
    EXPECT_EQ("2.30", out.Text("Quotes", "EURUSD", "BID"));
}

}  // namespace
