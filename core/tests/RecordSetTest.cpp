#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <set>
#include <string>
#include <vector>

using namespace nvldata;
using namespace nvldata::testing;
using Strings = std::vector<std::string>;
using Ids = std::set<std::int32_t>;

namespace {

void SetInterest(nvlcmn::TPropertySet<CFieldDef, unsigned>& props, std::vector<std::int32_t> ids) {
    props.SetPropertyArray(CFieldDef::prop_InterestedHandlers, ids.data(), ids.size(), true);
}

TEST(RecordSet, RemovingAFieldDefinitionRenumbersTheLaterOnes) {
    SmallModel m;
    CFieldDef& p = m.AddField("P");
    CFieldDef& q = m.AddField("Q");
    CFieldDef& r = m.AddField("R");
    EXPECT_EQ(p.GetID(), 0u);
    EXPECT_EQ(q.GetID(), 1u);
    EXPECT_EQ(r.GetID(), 2u);
    EXPECT_EQ(r.Properties().GetPropertyLong(CFieldDef::prop_MasterId), 2);
    CRecord& rec = m.AddRecord("X");
    rec.GetField("R").SetValueLong(0, 42);

    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier());
    m.recordSet.FieldDefs().Remove("Q");
    EXPECT_EQ(root.events, (Strings{"remove fd Q", "edit fd R 2"}));
    EXPECT_EQ(r.GetID(), 1u);
    EXPECT_EQ(r.Properties().GetPropertyLong(CFieldDef::prop_MasterId), 1);
    EXPECT_EQ(m.recordSet.GetFieldDefCount(), 2u);
    EXPECT_EQ(&m.recordSet.GetFieldDef(1), &r);
    ASSERT_EQ(rec.GetFieldCount(), 2u);
    EXPECT_EQ(rec.GetField(1).GetFID(), 1u);
    EXPECT_EQ(rec.GetField(1).GetValue(0).GetLong(), 42);
    EXPECT_EQ(ExceptionText<CInvalidFieldDefException>([&] { m.recordSet.GetFieldDef(2); }),
              "Invalid field definition requested: FID [2] is invalid in Handler:[H], "
              "RecordSet:[RS]");
}

TEST(RecordSet, FieldIdAllocationRefusesMisuse) {
    SmallModel m;
    CFieldDef& p = m.AddField("P");
    EXPECT_EQ(ExceptionText<CFieldDefTamperException>([&] { m.recordSet.AllocFieldDefID_(p); }),
              "Illegal call made to CRecordSet::AllocFieldDefID_");
    CRecordSet& other = m.handler.RecordSets().Add("O");
    EXPECT_THROW(other.DeallocFieldDefID_(p), CFieldDefTamperException);
}

TEST(RecordSet, ReplicaReportsMasterIdMismatch) {
    LogCapture log;
    CData data(false);
    CHandler& h = data.Handlers().Add("H");
    h.AllocateLayer("L");
    CRecordSet& rs = h.RecordSets().Add("RS");
    for (const char* name : {"A", "B", "C", "D", "E"}) rs.FieldDefs().Add(name);
    CFieldDef& e = rs.FieldDefs().GetByName("E");
    e.Properties().SetPropertyLong(CFieldDef::prop_MasterId, 4, true);
    EXPECT_TRUE(log.At(btl::LOG_LEVEL_ERROR).empty());
    e.Properties().SetPropertyLong(CFieldDef::prop_MasterId, 5, true);
    EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR),
              Strings{"LOGIC ERROR: Handler [H], Record Set [RS], Field [E] with FID [4] has "
                      "Master ID of [5]. Please contact technical support immediately."});
}

TEST(RecordSet, InterestOfFieldDefinitionsDependsOnHandlerKind) {
    SmallModel m;  // prop_Type 0: an input handler; static fields
    CFieldDef& fixed = m.AddField("F");
    EXPECT_FALSE(fixed.Properties().IsPropertyNull(CFieldDef::prop_InterestedHandlers));
    EXPECT_FALSE(fixed.IsInterestedHandler(5));

    m.recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, true, true);
    CFieldDef& dynamic = m.AddField("D");
    EXPECT_TRUE(dynamic.Properties().IsPropertyNull(CFieldDef::prop_InterestedHandlers));
    EXPECT_TRUE(dynamic.IsInterestedHandler(5));

    CData data(true);
    CHandler& out = data.Handlers().Add("OUT");
    out.Properties().SetPropertyLong(CHandler::prop_Type, 2, true);
    CFieldDef& outField = out.RecordSets().Add("RS").FieldDefs().Add("F");
    EXPECT_TRUE(outField.IsInterestedHandler(5));
}

TEST(RecordSet, InterestSetIsTheUnionOfFieldDefinitionsUntilSetItself) {
    SmallModel m;
    m.recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, true, true);
    SetInterest(m.AddField("A").Properties(), {3});
    SetInterest(m.AddField("B").Properties(), {7, 3});
    m.AddField("N");  // null: adds nothing
    EXPECT_EQ(m.recordSet.GetIntHands(), (Ids{3, 7}));
    EXPECT_TRUE(m.recordSet.HasInterestedHandlers());
    SetInterest(m.recordSet.FieldDefs().GetByName("N").Properties(), {9});
    EXPECT_EQ(m.recordSet.GetIntHands(), (Ids{3, 7, 9}));
    EXPECT_TRUE(m.recordSet.IsInterestedHandler(9));

    const std::int32_t own[] = {1};
    m.recordSet.Properties().SetPropertyArray(CRecordSet::prop_InterestedHandlers, own, 1, true);
    EXPECT_EQ(m.recordSet.GetIntHands(), Ids{1});
    SetInterest(m.recordSet.FieldDefs().GetByName("A").Properties(), {4});
    EXPECT_EQ(m.recordSet.GetIntHands(), Ids{1});
    CFieldDef& b = m.recordSet.FieldDefs().GetByName("B");
    EXPECT_TRUE(b.IsInterestedHandlerCheckingRS(7));
    EXPECT_TRUE(m.recordSet.FieldDefs().GetByName("N").IsInterestedHandlerCheckingRS(9));
}

TEST(RecordSet, DynamicRecordAdmission) {
    SmallModel m;
    EXPECT_THROW(m.recordSet.IsDynamicRecordAddAllowed(), nvlcmn::CNullPropValue);
    m.recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicRecords, true, true);
    EXPECT_TRUE(m.recordSet.IsDynamicRecordAddAllowed());
    m.recordSet.Properties().SetPropertyLong(CRecordSet::prop_MaxDynamicRecords, 2, true);
    EXPECT_TRUE(m.recordSet.IsDynamicRecordAddAllowed());
    m.AddRecord("A");
    EXPECT_TRUE(m.recordSet.IsDynamicRecordAddAllowed());
    m.AddRecord("B");
    EXPECT_FALSE(m.recordSet.IsDynamicRecordAddAllowed());
    m.recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicRecords, false, true);
    EXPECT_FALSE(m.recordSet.IsDynamicRecordAddAllowed());
}

TEST(RecordSet, UnidentifiedRecordsAreSilentUntilIdentified) {
    SmallModel m;
    m.AddField("F");
    m.AddField("G");
    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier(), {0, 1});
    CRecord& u = m.recordSet.CreateUnidentifiedRecord(false);
    u.GetField("F").SetValueLong(1, 5);
    u.Properties().SetPropertyLong(CRecord::prop_StatusId, 3, true);
    EXPECT_TRUE(root.events.empty());

    m.recordSet.IdentifyUnidentifiedRecord(u, "U", false);
    EXPECT_EQ(&m.recordSet.Records().GetByName("U"), &u);
    EXPECT_EQ(root.events, (Strings{"add record H/RS/U", "edit record U 1", "edit record U 2",
                                    "edit record U 4", "update U F 1 = 5"}));

    EXPECT_EQ(ExceptionText<CRecordNotUnidentifiedException>(
                  [&] { m.recordSet.IdentifyUnidentifiedRecord(u, "V", false); }),
              "Attempt to perform Unidentified Record operation on Identified Record: U");
    EXPECT_THROW(m.recordSet.DestroyUnidentifiedRecord(u), CRecordNotUnidentifiedException);
}

TEST(RecordSet, FailedIdentificationLeavesTheRecordUnidentified) {
    SmallModel m;
    m.AddField("F");
    m.AddRecord("TAKEN");
    CRecord& u = m.recordSet.CreateUnidentifiedRecord(false);
    EXPECT_EQ(ExceptionText<nvlcmn::CAlreadyExistsException>(
                  [&] { m.recordSet.IdentifyUnidentifiedRecord(u, "TAKEN", false); }),
              "CAlreadyExistsException: TAKEN");
    EXPECT_EQ(u.GetName(), "");

    CRecord& single = m.recordSet.CreateUnidentifiedRecord(true);
    EXPECT_EQ(single.GetLayerCount(), 1u);
    EXPECT_EQ(ExceptionText<CCantIdentifySingleLayerUnidentifiedRecordException>(
                  [&] { m.recordSet.IdentifyUnidentifiedRecord(single, "S", false); }),
              "Single-layer unidentified records may not be identified");

    CRecordSet& other = m.handler.RecordSets().Add("OTHER");
    EXPECT_EQ(ExceptionText<CUnidentifiedRecordUnknownException>(
                  [&] { other.IdentifyUnidentifiedRecord(u, "Z", false); }),
              "Unidentified Record is unknown by record set: OTHER");
    EXPECT_THROW(other.DestroyUnidentifiedRecord(u), CUnidentifiedRecordUnknownException);
    m.recordSet.DestroyUnidentifiedRecord(u);
    m.recordSet.DestroyUnidentifiedRecord(single);
}

TEST(RecordSet, IdentificationReplacesOnlyDeletedRecords) {
    SmallModel m;
    m.AddField("F");
    CRecord& live = m.AddRecord("LIVE");
    CRecord& gone = m.AddRecord("GONE");
    gone.Properties().SetPropertyBool(CRecord::prop_Deleted, true, true);
    CRecord& a = m.recordSet.CreateUnidentifiedRecord(false);
    EXPECT_THROW(m.recordSet.IdentifyUnidentifiedRecord(a, "LIVE", true),
                 nvlcmn::CAlreadyExistsException);
    EXPECT_EQ(&m.recordSet.Records().GetByName("LIVE"), &live);
    m.recordSet.IdentifyUnidentifiedRecord(a, "GONE", true);
    EXPECT_EQ(&m.recordSet.Records().GetByName("GONE"), &a);
}

TEST(RecordSet, UnidentifyCopiesTheLayerAndRemovesTheRecord) {
    SmallModel m;
    m.AddField("F");
    CRecord& r = m.AddRecord("R");
    r.GetField("F").SetValueLong(1, 9);
    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier());
    CRecord& copy = m.recordSet.UnidentifyIdentifiedRecord(r, 1);
    EXPECT_EQ(copy.GetName(), "");
    EXPECT_EQ(copy.GetField("F").GetValue(1).GetLong(), 9);
    EXPECT_EQ(m.recordSet.Records().FindByName("R"), nullptr);
    EXPECT_EQ(root.events, Strings{"remove record R"});
    EXPECT_EQ(ExceptionText<CRecordNotIdentifiedException>(
                  [&] { m.recordSet.UnidentifyIdentifiedRecord(copy, 0); }),
              "Attempt to make Unidentified Record Unidentified (illegal Unidentified Record "
              "operation): ");
}

TEST(RecordSet, UnreferencedDynamicFieldDefinitionsAreRemoved) {
    LogCapture log;
    SmallModel m;
    m.AddField("USED");
    m.AddField("UNUSED");
    m.AddRecord("R").GetField("USED").SetValueLong(0, 1);
    m.recordSet.IdentifyAndRemoveUnreferencedFieldDefs(0);  // static fields: nothing
    EXPECT_EQ(m.recordSet.GetFieldDefCount(), 2u);

    m.recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, true, true);
    RecordingListener root;
    root.Attach(m.data.GetChangeNotifier());
    m.recordSet.IdentifyAndRemoveUnreferencedFieldDefs(0);
    EXPECT_EQ(m.recordSet.GetFieldDefCount(), 1u);
    EXPECT_EQ(root.events, (Strings{"xact begin", "remove fd UNUSED", "xact ending",
                                    "xact finalise", "xact ended (ending)"}));
    EXPECT_EQ(log.At(btl::LOG_LEVEL_INFO),
              Strings{"Field definition for Field [UNUSED] in Record Set [RS] is no longer "
                      "referenced and will be removed"});
}

TEST(RecordSet, DeferredAddsAreDeliveredOnce) {
    SmallModel m;
    CRecord& a = m.AddRecord("A");
    CRecord& b = m.AddRecord("B");
    CDataRecordAddDelayer delayer;
    EXPECT_TRUE(delayer.DeferAdd(a));
    EXPECT_TRUE(delayer.DeferAdd(a));
    EXPECT_TRUE(delayer.DeferAdd(b));
    delayer.RemoveDeferAdd(b);

    struct Redeferring : RecordingListener {
        CDataRecordAddDelayer* delayer = nullptr;
        bool deferredDuringDelivery = true;
        void OnRecordAdd(const CHandler& h, const CRecordSet& rs, CRecord& r) override {
            RecordingListener::OnRecordAdd(h, rs, r);
            deferredDuringDelivery = delayer->DeferAdd(r);
        }
    } listener;
    listener.delayer = &delayer;
    delayer.DoDeferredAdds(&listener);
    EXPECT_EQ(listener.events, Strings{"add record H/RS/A"});
    EXPECT_FALSE(listener.deferredDuringDelivery);
    listener.events.clear();
    delayer.DoDeferredAdds(&listener);
    EXPECT_TRUE(listener.events.empty());
}

TEST(RecordSet, DeferredAddFailuresAreLoggedAndEndTheDelivery) {
    LogCapture log;
    SmallModel m;
    CDataRecordAddDelayer delayer;
    delayer.DeferAdd(m.AddRecord("A"));
    delayer.DeferAdd(m.AddRecord("B"));
    struct Throwing : RecordingListener {
        void OnRecordAdd(const CHandler&, const CRecordSet&, CRecord&) override {
            events.push_back("called");
            throw std::runtime_error("boom");
        }
    } listener;
    delayer.DoDeferredAdds(&listener);
    EXPECT_EQ(listener.events, Strings{"called"});
    EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR),
              Strings{"Exception while adding deferred Data Model records: boom"});
    delayer.DoDeferredAdds(&listener);
    EXPECT_EQ(listener.events.size(), 1u);
}

}  // namespace
