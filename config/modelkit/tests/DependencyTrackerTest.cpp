// The dependency tracker over a configuration that keeps previous values: renames and removals
// of input items reach the output items that name them, one observer bracket per cascade.
#include <ConfigModelKit/DependencyTracker.h>

#include <PlexaroCore/ContainerExceptions.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModelKitTestSupport.h"

using namespace modelkittest;

namespace {

struct CountingObserver : ITrackerObserver {
    void OnDependentChangesBegin() override { ++begins; }
    void OnDependentChangesEnd() override { ++ends; }
    int begins = 0;
    int ends = 0;
};

// IN (input) with Q (fields BID, ASK; records X1, X2) and dynamic DQ (fields NAME, BID);
// OUT (output) with P fed by S1 from IN/Q (field BID from BID; Y1 maps X1, Y2 maps X2) and DP
// fed by S2 from IN/DQ, naming its records by NAME.
struct Tracked {
    Tracked() : config_(true) {
        H& in = AddHandler(config_, "IN", "TIN", 0x1, 1);
        RS& q = AddRecordSet(in, "Q");
        AddField(q, "BID");
        AddField(q, "ASK");
        AddRecord(q, "X1");
        AddRecord(q, "X2");
        RS& dq = AddRecordSet(in, "DQ");
        dq.Properties().SetBool(RS::DynRecdBased, true, false);
        AddField(dq, "NAME");
        AddField(dq, "BID");
        AddHandler(config_, "IN2", "TIN", 0x1, 3);
        H& out = AddHandler(config_, "OUT", "TOUT", 0x2, 2);
        RS& p = AddRecordSet(out, "P");
        AddSource(p, "S1", "IN", "Q");
        F& bid = AddField(p, "BID");
        bid.Properties().SetString(F::Source, "S1", false);
        bid.Properties().SetString(F::SourceField, "BID", false);
        AddMapping(AddRecord(p, "Y1"), "S1", "X1");
        AddMapping(AddRecord(p, "Y2"), "S1", "X2");
        RS& dp = AddRecordSet(out, "DP");
        dp.Properties().SetBool(RS::DynRecdBased, true, false);
        dp.Properties().SetString(RS::DRNameSourceField, "NAME", false);
        AddSource(dp, "S2", "IN", "DQ").Properties().SetString(S::DRNameSourceField, "NAME", false);
        tracker_.Start(&config_, &observer_);
    }
    ~Tracked() { tracker_.Stop(); }

    H& Handler(const char* name) { return config_.Handlers().GetByName(name); }
    RS& Set(const char* handler, const char* name) {
        return Handler(handler).RecordSets().GetByName(name);
    }
    S& Source(const char* recordSet, const char* name) {
        return Set("OUT", recordSet).Sources().GetByName(name);
    }
    F& OutField() { return Set("OUT", "P").Fields().GetByName("BID"); }
    R* OutRecord(const char* name) { return Set("OUT", "P").Records().FindByName(name); }
    template <class T>
    static std::string Text(T& item, unsigned int id) {
        const auto& p = item.Properties();
        return p.IsPropertyNull(id) ? "<null>" : p.GetPropertyString(id);
    }
    std::string Mapping(const char* record, const char* source = "S1") {
        R* r = OutRecord(record);
        if (r == nullptr) return "<no record>";
        SM* m = r->SourceMappings().FindByName(source);
        return m == nullptr ? "<no mapping>" : Text(*m, SM::Record);
    }
    std::vector<std::string> Destinations(const char* inputRecord) {
        std::vector<const nvlcfg::CRecord*> records;
        tracker_.GetDestinationRecords(Set("IN", "Q").Records().GetByName(inputRecord), records);
        std::vector<std::string> names;
        for (const nvlcfg::CRecord* r : records) names.push_back(r->GetName());
        return names;
    }

    nvlcfg::CConfig config_;
    CountingObserver observer_;
    CDependencyTracker tracker_;
};

class DependencyTrackerTest : public ::testing::Test, public Tracked {};

TEST_F(DependencyTrackerTest, RenamesOfInputItemsAreFollowed) {
    Handler("IN").GetParent().Handlers().Rename("IN", "INX");
    EXPECT_EQ(Text(Source("P", "S1"), S::Handler), "INX");
    EXPECT_EQ(Text(Source("DP", "S2"), S::Handler), "INX");
    EXPECT_EQ(observer_.begins, 1);

    Handler("INX").RecordSets().Rename("Q", "Q2");
    EXPECT_EQ(Text(Source("P", "S1"), S::RecordSet), "Q2");
    Set("INX", "Q2").Records().Rename("X1", "X9");
    EXPECT_EQ(Mapping("Y1"), "X9");
    EXPECT_EQ(Mapping("Y2"), "X2");
    Set("INX", "Q2").Fields().Rename("BID", "BID2");
    EXPECT_EQ(Text(OutField(), F::SourceField), "BID2");
    Set("INX", "DQ").Fields().Rename("NAME", "NM");
    EXPECT_EQ(Text(Source("DP", "S2"), S::DRNameSourceField), "NM");
    EXPECT_EQ(Text(Set("OUT", "DP"), RS::DRNameSourceField), "NM");
    // One bracket per listener that answers: both the source and the field listener answer the
    // naming field's rename.
    EXPECT_EQ(observer_.begins, 6);
    EXPECT_EQ(observer_.ends, 6);

    // Output items are not followed.
    Handler("OUT").GetParent().Handlers().Rename("OUT", "OUTX");
    Set("OUTX", "P").Records().Rename("Y1", "Y9");
    EXPECT_EQ(observer_.begins, 6);
    EXPECT_EQ(Text(Set("OUTX", "P").Records().GetByName("Y9").SourceMappings().GetByName("S1"),
                   SM::Record),
              "X9");
}

TEST_F(DependencyTrackerTest, SourceChangesReachMappingsAndFields) {
    struct Case {
        const char* name;
        std::function<void(Tracked&)> change;
        std::function<void(Tracked&)> check;
    } cases[] = {
        {"source renamed", [](Tracked& t) { t.Set("OUT", "P").Sources().Rename("S1", "S9"); },
         [](Tracked& t) {
             EXPECT_EQ(t.Mapping("Y1", "S9"), "X1");
             EXPECT_EQ(t.Mapping("Y2", "S9"), "X2");
             EXPECT_EQ(Text(t.OutField(), F::Source), "S9");
             EXPECT_EQ(t.Destinations("X1"), std::vector<std::string>{"Y1"});
         }},
        {"source removed", [](Tracked& t) { t.Set("OUT", "P").Sources().Remove("S1"); },
         [](Tracked& t) {
             EXPECT_EQ(t.Mapping("Y1"), "<no mapping>");
             EXPECT_EQ(t.Mapping("Y2"), "<no mapping>");
             EXPECT_EQ(Text(t.OutField(), F::Source), "<null>");
             EXPECT_EQ(Text(t.OutField(), F::SourceField), "<null>");
             EXPECT_TRUE(t.Destinations("X1").empty());
         }},
        {"source pointed at another handler",
         [](Tracked& t) { t.Source("P", "S1").Properties().SetString(S::Handler, "IN2", true); },
         [](Tracked& t) {
             EXPECT_EQ(Text(t.Source("P", "S1"), S::RecordSet), "<null>");
             EXPECT_EQ(t.Mapping("Y1"), "<null>");
             EXPECT_EQ(Text(t.OutField(), F::Source), "S1");
             EXPECT_EQ(Text(t.OutField(), F::SourceField), "<null>");
             EXPECT_TRUE(t.Destinations("X1").empty());
         }},
        {"naming source pointed at another record set",
         [](Tracked& t) { t.Source("DP", "S2").Properties().SetString(S::RecordSet, "Q", true); },
         [](Tracked& t) {
             EXPECT_EQ(Text(t.Source("DP", "S2"), S::DRNameSourceField), "<null>");
             EXPECT_EQ(Text(t.Set("OUT", "DP"), RS::DRNameSourceField), "NAME");
         }},
        {"input record removed", [](Tracked& t) { t.Set("IN", "Q").Records().Remove("X1"); },
         [](Tracked& t) {
             EXPECT_EQ(t.Mapping("Y1"), "<null>");
             EXPECT_EQ(t.Mapping("Y2"), "X2");
         }},
        {"input record removed with its related records",
         [](Tracked& t) {
             t.tracker_.RemoveRelatedRecords = true;
             t.Set("IN", "Q").Records().Remove("X1");
             t.tracker_.RemoveRelatedRecords = false;
         },
         [](Tracked& t) {
             EXPECT_EQ(t.OutRecord("Y1"), nullptr);
             EXPECT_EQ(t.Mapping("Y2"), "X2");
         }},
        {"input field removed", [](Tracked& t) { t.Set("IN", "Q").Fields().Remove("BID"); },
         [](Tracked& t) {
             EXPECT_EQ(Text(t.OutField(), F::SourceField), "<null>");
             EXPECT_EQ(Text(t.OutField(), F::Source), "S1");
         }},
        {"naming field removed", [](Tracked& t) { t.Set("IN", "DQ").Fields().Remove("NAME"); },
         [](Tracked& t) {
             EXPECT_EQ(Text(t.Source("DP", "S2"), S::DRNameSourceField), "<null>");
             EXPECT_EQ(Text(t.Set("OUT", "DP"), RS::DRNameSourceField), "<null>");
         }},
        {"input record set removed", [](Tracked& t) { t.Handler("IN").RecordSets().Remove("DQ"); },
         [](Tracked& t) {
             EXPECT_EQ(Text(t.Source("DP", "S2"), S::RecordSet), "<null>");
             EXPECT_EQ(Text(t.Source("DP", "S2"), S::DRNameSourceField), "<null>");
             EXPECT_EQ(Text(t.Set("OUT", "DP"), RS::DRNameSourceField), "NAME");
         }},
        {"input handler removed", [](Tracked& t) { t.config_.Handlers().Remove("IN"); },
         [](Tracked& t) {
             EXPECT_EQ(Text(t.Source("P", "S1"), S::Handler), "<null>");
             EXPECT_EQ(Text(t.Source("P", "S1"), S::RecordSet), "<null>");
             EXPECT_EQ(t.Mapping("Y1"), "<null>");
             EXPECT_EQ(Text(t.OutField(), F::SourceField), "<null>");
         }},
        {"output record set removed, then its input record",
         [](Tracked& t) {
             t.Handler("OUT").RecordSets().Remove("P");
             t.Set("IN", "Q").Records().Remove("X1");
         },
         [](Tracked& t) { EXPECT_EQ(t.Handler("OUT").RecordSets().GetCount(), 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracked fresh;  // a configuration of its own for each case
        Tracked* t = &fresh;
        c.change(*t);
        c.check(*t);
        EXPECT_GE(t->observer_.begins, 1);
        EXPECT_EQ(t->observer_.begins, t->observer_.ends);
        EXPECT_EQ(t->tracker_.GetCascadeDepth(), 0u);
    }
}

TEST_F(DependencyTrackerTest, DestinationRecordsAndRestarts) {
    EXPECT_EQ(Destinations("X1"), std::vector<std::string>{"Y1"});
    AddMapping(*OutRecord("Y2"), "S9", "X1");  // names no source: not tracked
    EXPECT_EQ(Destinations("X2"), std::vector<std::string>{"Y2"});
    tracker_.Start(&config_, &observer_);  // without Stop: every entry twice
    EXPECT_EQ(Destinations("X1"), (std::vector<std::string>{"Y1", "Y1"}));
    tracker_.Stop();
    tracker_.Stop();
    EXPECT_TRUE(Destinations("X1").empty());
    Set("IN", "Q").Records().Rename("X1", "X7");  // stopped: nothing follows
    EXPECT_EQ(Mapping("Y1"), "X1");
    tracker_.Start(&config_, &observer_);
    Mapping("Y1");
    OutRecord("Y1")->SourceMappings().GetByName("S1").Properties().SetString(SM::Record, "X7",
                                                                             true);
    EXPECT_EQ(Destinations("X7"), std::vector<std::string>{"Y1"});
}

TEST_F(DependencyTrackerTest, FailedCascadeClosesItsBracketAndReachesTheCaller) {
    AddMapping(*OutRecord("Y1"), "S9", "X1");
    EXPECT_THROW(Set("OUT", "P").Sources().Rename("S1", "S9"), nvlcmn::CAlreadyExistsException);
    EXPECT_EQ(tracker_.GetCascadeDepth(), 0u);
    EXPECT_EQ(observer_.begins, 1);
    EXPECT_EQ(observer_.ends, 1);
}

}  // namespace
