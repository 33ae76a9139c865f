#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <string>
#include <vector>

using namespace nvldata;
using namespace nvldata::testing;
using Strings = std::vector<std::string>;

namespace {

// The whole life of a model seen by one root listener: a handler with two layers, a record
// set, field definitions and records, values written on both layers in one transaction.
TEST(DataChangeNotifier, ScenarioGivesTheEventsInTransactionOrder) {
    CData data(true);
    RecordingListener root;
    root.Attach(data.GetChangeNotifier(), {0, 1});

    CHandler& handler = data.Handlers().Add("H");
    handler.AllocateLayer("Outgoing Data");
    handler.AllocateLayer("Incoming Data");
    CRecordSet& rs = handler.RecordSets().Add("RS");
    rs.Properties().SetPropertyBool(CRecordSet::prop_DynamicRecords, true, true);
    rs.FieldDefs().Add("BID");
    rs.FieldDefs().Add("ASK");
    CRecord& r1 = rs.Records().Add("R1");
    CRecord& r2 = rs.Records().Add("R2");
    EXPECT_EQ(root.events, (Strings{
                               "add handler H",
                               "edit handler H 3",
                               "edit handler H 7",
                               "edit handler H 3",
                               "edit handler H 7",
                               "add rs H/RS",
                               "edit rs H/RS 1",
                               "edit rs H/RS 3",
                               "edit rs H/RS 8",
                               "edit rs H/RS 2",
                               "add fd RS/BID",
                               "add fd RS/ASK",
                               "add record H/RS/R1",
                               "edit record R1 1",
                               "edit record R1 4",
                               "add record H/RS/R2",
                               "edit record R2 1",
                               "edit record R2 4",
                           }));
    root.events.clear();

    {
        CScopedDataXact xact(data, CDataXactInfo::type_DataUpdate);
        r1.GetField("BID").SetValueLong(0, 10);
        r1.GetField("ASK").SetValueLong(0, 11);
        r1.GetField("BID").SetValueLong(1, 9);  // layer 1: no bracket
        r2.GetField("BID").SetValueLong(0, 20);
        r1.GetField("ASK").SetValueLong(0, 12);
    }
    EXPECT_EQ(root.events, (Strings{
                               "xact begin",
                               "begin R1",
                               "update R1 BID 0 = 10",
                               "update R1 ASK 0 = 11",
                               "update R1 BID 1 = 9",
                               "end R1",
                               "begin R2",
                               "update R2 BID 0 = 20",
                               "end R2",
                               "begin R1",
                               "update R1 ASK 0 = 12",
                               "xact ending",
                               "end R1",
                               "xact finalise",
                               "xact ended (ending)",
                           }));
    EXPECT_FALSE(data.IsXactInProgress());
    EXPECT_FALSE(data.IsXactEndNotifyInProgress());
    EXPECT_EQ(data.GetXactInfo().GetType(), CDataXactInfo::type_NoTransaction);
    root.Detach(data.GetChangeNotifier(), {0, 1});
}

TEST(DataChangeNotifier, RegistrationIsOncePerListAndLayersStopAtSeven) {
    CDataChangeNotifier notifier(true);
    RecordingListener a;
    notifier.RegisterSchema(a);
    notifier.RegisterSchema(a);
    notifier.DeregisterSchema(a);
    RecordingListener unknown;
    notifier.DeregisterSchema(unknown);
    notifier.DeregisterXact(unknown);
    CData data(true);
    notifier.OnAdd(data.Handlers().Add("H"));
    EXPECT_TRUE(a.events.empty());  // one registration, one removal

    EXPECT_EQ(
        ExceptionText<CMaxLayerCountExceededException>([&] { notifier.RegisterValues(a, 8); }),
        "Maximum layer count exceeded");
    EXPECT_THROW(notifier.DeregisterValues(a, 8), CMaxLayerCountExceededException);
    EXPECT_NO_THROW(notifier.RegisterValues(a, 7));
}

TEST(DataChangeNotifier, AddsAnnounceTheirPropertiesToEachLevel) {
    SmallModel m;
    RecordingListener root, handlerLevel, rsLevel;
    root.Attach(m.data.GetChangeNotifier());
    handlerLevel.Attach(m.handler.GetChangeNotifier());

    CRecordSet& rs = m.handler.RecordSets().Add("NEW");
    rs.GetChangeNotifier().RegisterSchema(rsLevel);
    // prop_RecordSetId, prop_DynamicFields and prop_CacheStatus have values at creation.
    const Strings expected{"add rs H/NEW", "edit rs H/NEW 1", "edit rs H/NEW 3", "edit rs H/NEW 8"};
    EXPECT_EQ(root.events, expected);
    EXPECT_EQ(handlerLevel.events, expected);

    // Field definitions skip prop_PadToLength, prop_MasterId and prop_InterestedHandlers.
    root.events.clear();
    handlerLevel.events.clear();
    CFieldDef& fd = rs.FieldDefs().Add("F");
    fd.Properties().SetPropertyLong(CFieldDef::prop_Length, 5, true);
    EXPECT_EQ(root.events, (Strings{"add fd NEW/F", "edit fd F 0"}));
    EXPECT_EQ(rsLevel.events, (Strings{"add fd NEW/F", "edit fd F 0"}));
    EXPECT_EQ(handlerLevel.events, rsLevel.events);
}

// A listener that edits a record while its add is announced: the edit is reported once, by
// the trailing property edits.
struct EditingListener : RecordingListener {
    void OnRecordAdd(const CHandler& h, const CRecordSet& rs, CRecord& r) override {
        RecordingListener::OnRecordAdd(h, rs, r);
        r.Properties().SetPropertyLong(CRecord::prop_StatusId, 77, true);
    }
};

TEST(DataChangeNotifier, EditsDuringAnAddAreReportedOnce) {
    SmallModel m;
    EditingListener listener;
    m.data.GetChangeNotifier().RegisterSchema(listener);
    m.AddRecord("R");
    EXPECT_EQ(listener.events, (Strings{"add record H/RS/R", "edit record R 1", "edit record R 2",
                                        "edit record R 4"}));
    m.data.GetChangeNotifier().DeregisterSchema(listener);
}

TEST(DataChangeNotifier, DynamicRecordLimitRefusesSilently) {
    SmallModel m;
    m.recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicRecords, true, true);
    m.recordSet.Properties().SetPropertyLong(CRecordSet::prop_MaxDynamicRecords, 2, true);
    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier());
    m.AddRecord("A");
    m.AddRecord("B");
    root.events.clear();
    EXPECT_EQ(ExceptionText<nvlcmn::CAddRefusedException>([&] { m.AddRecord("C"); }),
              "CAddRefusedException: C");
    EXPECT_TRUE(root.events.empty());
    EXPECT_EQ(m.recordSet.Records().GetCount(), 2u);
    EXPECT_EQ(m.recordSet.Records().FindByName("C"), nullptr);
}

TEST(DataChangeNotifier, RecordSetListenersHearOnlyTheirRecordSet) {
    SmallModel m;
    CRecordSet& other = m.handler.RecordSets().Add("OTHER");
    m.AddField("F");
    other.FieldDefs().Add("F");
    RecordingListener root, mine;
    root.Attach(m.data.GetChangeNotifier());
    m.recordSet.GetChangeNotifier().RegisterValues(mine, 0);
    m.AddRecord("R").GetField("F").SetValueLong(0, 1);
    other.Records().Add("S").GetField("F").SetValueLong(0, 2);
    EXPECT_EQ(mine.events, (Strings{"update R F 0 = 1"}));  // no bracket below the root
    EXPECT_EQ(root.Only("update"), (Strings{"update R F 0 = 1", "update S F 0 = 2"}));
}

TEST(DataChangeNotifier, RemovingTheOpenRecordClosesItsBracketFirst) {
    SmallModel m;
    m.AddField("F");
    m.data.EnableDeferredDeletion(false);
    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier());
    {
        CScopedDataXact xact(m.data, CDataXactInfo::type_DataUpdate);
        m.AddRecord("R").GetField("F").SetValueLong(0, 1);
        m.recordSet.Records().Remove("R");  // deleted at once
    }
    EXPECT_EQ(root.Only("end R"), Strings{"end R"});
    const Strings tail(root.events.end() - 5, root.events.end());
    EXPECT_EQ(tail, (Strings{"end R", "remove record R", "xact ending", "xact finalise",
                             "xact ended (ending)"}));
}

TEST(DataChangeNotifier, DestroyingAnUnidentifiedRecordClosesItsBracket) {
    SmallModel m;
    m.AddField("T");
    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier());
    {
        CScopedDataXact xact(m.data, CDataXactInfo::type_DataUpdate);
        CRecord& u = m.recordSet.CreateUnidentifiedRecord(false);
        u.GetField("T").SetValuePartial(0, "ab", 0, 0, CValue::orh_ASCII);  // not yet a string
        u.GetField("T").SetValuePartial(0, "c", 1, 0, CValue::orh_ASCII);   // reported
        m.recordSet.DestroyUnidentifiedRecord(u);
    }
    EXPECT_EQ(root.events, (Strings{"xact begin", "begin ", "partial  T 0 1-2", "end ",
                                    "xact ending", "xact finalise", "xact ended (ending)"}));
}

TEST(DataChangeNotifier, PartialUpdatesReachTheirLayerAsPartialOrWhole) {
    SmallModel m;
    m.AddField("T");
    CRecord& r = m.AddRecord("R");
    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier(), {0, 1});
    r.GetField("T").SetValuePartial(1, "abc", 0, 0, CValue::orh_ASCII);  // not yet a string
    r.GetField("T").SetValuePartial(1, "XY", 1, 0, CValue::orh_ASCII);
    EXPECT_EQ(root.events, (Strings{"update R T 1 = abc", "partial R T 1 1-3"}));
    EXPECT_EQ(r.GetField("T").GetValue(1).GetRawString(), "aXY");

    // A listener that keeps the default treats a partial update as a whole one.
    struct WholeOnly : IDataChangeValues {
        Strings seen;
        void OnFieldUpdate(const CRecordSet&, CRecord& rec, const CFieldDef& fd, const CField&,
                           std::uint64_t layer) override {
            seen.push_back(rec.GetName() + " " + fd.GetName() + " " + std::to_string(layer));
        }
    } whole;
    m.data.GetChangeNotifier().RegisterValues(whole, 1);
    r.GetField("T").SetValuePartial(1, "Z", 0, 0, CValue::orh_ASCII);
    EXPECT_EQ(whole.seen, Strings{"R T 1"});
    m.data.GetChangeNotifier().DeregisterValues(whole, 1);
}

TEST(DataChangeNotifier, RenamesAndRemovesReachEveryLevel) {
    SmallModel m;
    m.AddField("F");
    m.AddRecord("R");
    RecordingListener root, handlerLevel, rsLevel;
    root.Attach(m.data.GetChangeNotifier());
    m.handler.GetChangeNotifier().RegisterSchema(handlerLevel);
    m.recordSet.GetChangeNotifier().RegisterSchema(rsLevel);
    m.recordSet.Records().Rename("R", "S");
    m.recordSet.FieldDefs().Rename("F", "G");
    m.handler.RecordSets().Rename("RS", "RT");
    m.data.Handlers().Rename("H", "I");
    const Strings below{"rename record R->S", "rename fd F->G", "rename rs RS->RT"};
    EXPECT_EQ(rsLevel.events, below);
    Strings withHandler = below;
    withHandler.push_back("rename handler H->I");
    EXPECT_EQ(handlerLevel.events, withHandler);
    EXPECT_EQ(root.events, withHandler);

    m.recordSet.FieldDefs().Remove("G");
    m.data.Handlers().Remove("I");  // deleted at once, listeners included
    EXPECT_EQ(root.events.back(), "remove handler I");
    EXPECT_EQ(rsLevel.events.back(), "remove fd G");
}

TEST(DataChangeNotifier, ResyncComparesStringsByTheirFieldText) {
    SmallModel m;
    m.AddField("T").Properties().SetPropertyLong(CFieldDef::prop_Length, 4, true);
    CRecord& r = m.AddRecord("R");
    RecordingListener root;
    m.data.GetChangeNotifier().RegisterValues(root, 0);
    r.GetField("T").SetValueString("ABCD", CValue::orh_ASCII);
    {
        CScopedDataXact resync(m.data, CDataXactInfo::type_DataResync, false);
        r.GetField("T").SetValueString("ABCD", CValue::orh_ASCII);
        r.GetField("T").SetValueString("ABCDE", CValue::orh_ASCII);  // differs before the cut
    }
    EXPECT_EQ(root.Only("update"), (Strings{"update R T 0 = ABCD", "update R T 0 = ABCD"}));
    m.data.GetChangeNotifier().DeregisterValues(root, 0);
}

TEST(DataChangeNotifier, TransactionTypeNames) {
    EXPECT_STREQ(GetXactTypeName(CDataXactInfo::type_NoTransaction), "type_NoTransaction");
    EXPECT_STREQ(GetXactTypeName(CDataXactInfo::type_DataResync), "type_DataResync");
    EXPECT_STREQ(GetXactTypeName(static_cast<CDataXactInfo::EXactType>(9)), "type_???");
    EXPECT_STREQ(CDataModelException().what(), "CDataModelException");
}

}  // namespace
