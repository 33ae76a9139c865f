// The conflating update tracker on a live data model: what it marks, how it conflates, what a
// collection pass drains, and how it follows schema changes.

#include <PlexaroCore/UpdateTracker.h>

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

namespace {

using nvldata::CDataXactInfo;
using nvldata::CRecord;
using nvldata::CScopedDataXact;
using nvldata::CValue;
using nvldata::testing::SmallModel;
using nvldata::utils::CUpdateTracker;

// Collects what a tracker enumerates: "fid=value" or "fid=value[from,to)".
struct Collector : nvldata::utils::IUpdateTrackerFieldEnum {
    void OnUTEField(CRecord&, std::uint64_t fid, const CValue& value) override {
        fields.push_back(std::to_string(fid) + "=" + value.GetRawString());
    }
    void OnUTEFieldPartial(CRecord&, std::uint64_t fid, const CValue& value, std::uint64_t from,
                           std::uint64_t to) override {
        fields.push_back(std::to_string(fid) + "=" + value.GetRawString() + "[" +
                         std::to_string(from) + "," + std::to_string(to) + ")");
    }
    std::vector<std::string> fields;
};

struct AvailabilitySink : nvldata::utils::IUpdateTrackerRecordAvailable {
    void OnRecordAvailable(CRecord& record) override { events.push_back("+" + record.GetName()); }
    void OnRecordUnavailable(CRecord& record) override { events.push_back("-" + record.GetName()); }
    void OnTrackerReset() override { events.push_back("reset"); }
    std::vector<std::string> events;
};

struct TrackedModel : SmallModel {
    TrackedModel() {
        for (int k = 0; k < 6; ++k) AddField("F" + std::to_string(k));
    }
    // One collection pass: every dirty record with its fields, in order.
    std::vector<std::string> Drain(CUpdateTracker& tracker) {
        std::vector<std::string> out;
        while (!tracker.IsEmpty()) {
            Collector collector;
            const std::string name = tracker.GetFirst()->GetName();
            tracker.EnumerateFirstFields(collector);
            tracker.PopFirst();
            std::string line = name + ":";
            for (const std::string& field : collector.fields) line += " " + field;
            out.push_back(line);
        }
        return out;
    }
};

TEST(UpdateTracker, DrainsExactlyTheFieldsChangedSinceTheLastPass) {
    TrackedModel model;
    CRecord& r = model.AddRecord("R");
    CRecord& s = model.AddRecord("S");
    AvailabilitySink sink;
    CUpdateTracker tracker(model.handler, 0, &sink);
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(3).SetValueLong(0, 1);
        s.GetField(1).SetValueLong(0, 7);
        r.GetField(3).SetValueLong(0, 2);
        r.GetField(5).SetValueLong(0, 3);
        r.GetField(4).SetValueLong(1, 99);  // another layer
    }
    EXPECT_EQ(tracker.GetRecordCount(), 2u);
    EXPECT_TRUE(tracker.IsRecordFieldDirty(&r, 3));
    EXPECT_TRUE(tracker.IsRecordFieldDirty(&r, "F5"));
    EXPECT_FALSE(tracker.IsRecordFieldDirty(&r, "F4"));
    EXPECT_FALSE(tracker.IsRecordFieldDirty(&r, "nothing"));
    EXPECT_FALSE(tracker.IsRecordFieldDirty(nullptr, "F3"));
    EXPECT_EQ(model.Drain(tracker), (std::vector<std::string>{"R: 3=2 5=3", "S: 1=7"}));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"+R", "+S", "-R", "-S"}));

    r.GetField(0).SetValueLong(0, 10);
    EXPECT_EQ(model.Drain(tracker), (std::vector<std::string>{"R: 0=10"}));
    EXPECT_TRUE(model.Drain(tracker).empty());
}

TEST(UpdateTracker, PartialRangesWidenUntilAWholeUpdate) {
    TrackedModel model;
    CRecord& r = model.AddRecord("R");
    CUpdateTracker tracker(model.handler, 0);
    nvldata::CField& text = r.GetField(2);
    text.SetValueString(0, std::string(30, '.'), CValue::orh_ASCII);
    tracker.PopFirst();
    text.SetValuePartial(0, std::string(10, 'a'), 10, 0, CValue::orh_ASCII);
    text.SetValuePartial(0, std::string(7, 'b'), 5, 0, CValue::orh_ASCII);
    Collector collector;
    tracker.EnumerateRecordFields(&r, collector);
    EXPECT_EQ(collector.fields, std::vector<std::string>{"2=.....bbbbbbbaaaaaaaa..........[5,20)"});
    text.SetValueString(0, "whole", CValue::orh_ASCII);
    text.SetValuePartial(0, "W", 0, 0, CValue::orh_ASCII);
    collector.fields.clear();
    tracker.EnumerateRecordFields(&r, collector);
    EXPECT_EQ(collector.fields, std::vector<std::string>{"2=Whole"});
}

TEST(UpdateTracker, TransactionTypesMergeUpwards) {
    TrackedModel model;
    CRecord& r = model.AddRecord("R");
    CUpdateTracker tracker(model.handler, 0);
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(0).SetValueLong(0, 1);
    }
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataImage);
        r.GetField(1).SetValueLong(0, 1);
    }
    {
        CScopedDataXact scope(model.data, CDataXactInfo::type_DataUpdate);
        r.GetField(2).SetValueLong(0, 1);
    }
    CDataXactInfo::EXactType type = CDataXactInfo::type_Unknown;
    ASSERT_TRUE(tracker.GetTransactionType(&r, type));
    EXPECT_EQ(type, CDataXactInfo::type_DataImage);
    tracker.PopFirst();
    ASSERT_TRUE(tracker.GetTransactionType(&r, type));
    EXPECT_EQ(type, CDataXactInfo::type_NoTransaction);
    EXPECT_FALSE(tracker.GetTransactionType(nullptr, type));
}

TEST(UpdateTracker, FilterKeepsRecordsClean) {
    struct OnlyF0 : nvldata::utils::IUpdateTrackerFilter {
        bool IsTracked(CRecord&, const nvldata::CFieldDef& fieldDef) override {
            return fieldDef.GetName() == "F0";
        }
    } filter;
    TrackedModel model;
    CRecord& r = model.AddRecord("R");
    CUpdateTracker tracker(model.handler, 0, nullptr, true, &filter);
    r.GetField(1).SetValueLong(0, 1);
    EXPECT_TRUE(tracker.IsEmpty());
    r.GetField(0).SetValueLong(0, 1);
    EXPECT_EQ(model.Drain(tracker), std::vector<std::string>{"R: 0=1"});
}

TEST(UpdateTracker, RemovalsCleanRecordsAndTellTheSink) {
    TrackedModel model;
    AvailabilitySink sink;
    CUpdateTracker tracker(model.handler, 0, &sink);
    CRecord& a = model.AddRecord("A");
    CRecord& b = model.AddRecord("B");
    model.AddRecord("C");
    a.GetField(0).SetValueLong(0, 1);
    b.GetField(0).SetValueLong(0, 1);
    model.recordSet.Records().Remove("C");  // clean record: told anyway
    model.recordSet.Records().Remove("A");
    EXPECT_EQ(tracker.GetRecordCount(), 1u);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"+A", "+B", "-C", "-A"}));

    sink.events.clear();
    nvldata::CRecordSet& other = model.handler.RecordSets().Add("Other");
    other.FieldDefs().Add("X");
    CRecord& o = other.Records().Add("O");
    o.GetField(0).SetValueLong(0, 5);
    model.handler.RecordSets().Remove("RS");
    EXPECT_EQ(tracker.GetRecordCount(), 1u);
    EXPECT_EQ(tracker.GetFirst(), &o);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"+O", "-B"}));
}

TEST(UpdateTracker, FieldDefinitionRemovalShiftsDirtyBits) {
    TrackedModel model;
    CRecord& r = model.AddRecord("R");
    CUpdateTracker tracker(model.handler, 0);
    r.GetField(1).SetValueLong(0, 1);
    r.GetField(3).SetValueLong(0, 3);
    model.recordSet.FieldDefs().Remove("F2");
    EXPECT_TRUE(tracker.IsRecordFieldDirty(&r, 1));
    EXPECT_TRUE(tracker.IsRecordFieldDirty(&r, 2));
    EXPECT_FALSE(tracker.IsRecordFieldDirty(&r, 3));
    EXPECT_EQ(model.Drain(tracker), std::vector<std::string>{"R: 1=1 2=3"});
}

TEST(UpdateTracker, LayerCountAtOrBelowItsLayerResetsIt) {
    nvldata::CData data(true);
    nvldata::CHandler& handler = data.Handlers().Add("H");
    handler.AllocateLayer("a");
    handler.AllocateLayer("b");
    AvailabilitySink sink0;
    AvailabilitySink sink1;
    CUpdateTracker layer0(handler, 0, &sink0);
    CUpdateTracker layer1(handler, 1, &sink1);
    handler.Properties().SetPropertyLong(nvldata::CHandler::prop_LayerCount, 1, true);
    EXPECT_TRUE(sink0.events.empty());
    EXPECT_EQ(sink1.events, std::vector<std::string>{"reset"});
}

TEST(UpdateTracker, MarkingWithoutValues) {
    TrackedModel model;
    CRecord& r = model.AddRecord("R");
    CRecord& s = model.AddRecord("S");
    CUpdateTracker first(model.handler, 0);
    CUpdateTracker second(model.handler, 0, nullptr, false);
    r.GetField(4).SetValueLong(0, 4);
    EXPECT_TRUE(second.IsEmpty());  // listens to no values

    btl::BTLBitVec none(6, 0);
    second.MergeUpdatedFields(&s, none, CDataXactInfo::type_DataUpdate);
    EXPECT_TRUE(second.IsEmpty());
    btl::BTLBitVec bits(6, 0);
    bits.SetBit(1, 1);
    second.MergeUpdatedFields(&s, bits, CDataXactInfo::type_DataUpdate);
    second.MergeUpdatedFields(&s, first, &r);
    EXPECT_EQ(model.Drain(second), std::vector<std::string>{"S: 1= 4="});

    second.SetAllFieldsDirty(&r, CDataXactInfo::type_DataRefresh);
    CDataXactInfo::EXactType type = CDataXactInfo::type_Unknown;
    second.GetTransactionType(&r, type);
    EXPECT_EQ(type, CDataXactInfo::type_DataRefresh);
    EXPECT_EQ(second.GetBitVector(&r).Size(), 6u);
    EXPECT_TRUE(second.IsRecordFieldsDirty(&r, bits));
}

TEST(UpdateTracker, OutlivesItsHandler) {
    TrackedModel model;
    AvailabilitySink sink;
    auto tracker = std::make_unique<CUpdateTracker>(model.handler, 0, &sink);
    CRecord& r = model.AddRecord("R");
    r.GetField(0).SetValueLong(0, 1);
    model.data.Handlers().Remove("H");
    EXPECT_FALSE(tracker->IsRegistered());
    EXPECT_TRUE(tracker->IsEmpty());
    tracker.reset();
}

}  // namespace
