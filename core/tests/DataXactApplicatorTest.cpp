// The data transaction applicator: a whole handler image read back from its stream form
// rebuilds the source model; a golden update stream changes the values it names; replacing
// handlers, closing levels and every structural fault behave as the replay demands.

#include <PlexaroCore/DataXactApplicator.h>

#include <PlexaroCoreTesting/ModelReplica.h>

#include <Brantel/BTLBinaryStream.h>
#include <PlexaroCore/RoutingFrame.h>

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"
#include "WireTestSupport.h"

namespace {

using nvldata::CData;
using nvldata::CDataXact;
using nvldata::CDataXactApplicator;
using nvldata::CDataXactApplyException;
using nvldata::CDataXactInfo;
using nvldata::CRecordSet;
using nvldata::CValue;
using nvldata::testing::Bytes;
using nvldata::testing::RecordingListener;

Bytes Raw(const CDataXact& xact) {
    return nvldata::testing::Written([&](btl::IBTLOutStream& out) {
        nvlipcrt::CRoutingFrame frame;
        xact.Stream(out, frame);
    });
}

// Reads `bytes` as a transaction and replays it onto `data` inside one model transaction.
void Replay(const Bytes& bytes, CData& data, bool image) {
    CDataXact xact;
    btl::BTLBinaryMemoryReader memory(bytes.data(), bytes.size());
    btl::BTLBinaryInStream in(&memory);
    xact.Stream(in);
    data.XactBegin(image ? CDataXactInfo::type_DataImage : CDataXactInfo::type_DataUpdate, nullptr,
                   0);
    CDataXactApplicator applicator(data, image, false);
    try {
        xact.Apply(&applicator, false);
    } catch (...) {
        data.XactEnd();
        throw;
    }
    data.XactEnd();
}

void Apply(const CDataXact& xact, CData& data, bool image = false, bool clear = false) {
    CDataXactApplicator applicator(data, image, clear);
    xact.Apply(&applicator, false);
}

// A handler "Src" with two record sets (IDs 4 and 5), three fields and two layers.
void BuildSource(CData& data) {
    auto& handler = data.Handlers().Add("Src");
    handler.Properties().SetPropertyLong(nvldata::CHandler::prop_LayerCount, 2, true);
    for (const char* name : {"Quotes", "Trades"}) {
        CRecordSet& rs = handler.RecordSets().Add(name);
        rs.Properties().SetPropertyLong(CRecordSet::prop_RecordSetId, name[0] == 'Q' ? 4 : 5, true);
        rs.Properties().SetPropertyString(CRecordSet::prop_Comment, std::string("of ") + name,
                                          true);
        for (const char* field : {"BID", "ASK", "NAME"}) rs.FieldDefs().Add(field);
        for (const char* recordName : {"R1", "R2"}) {
            auto& record = rs.Records().Add(recordName);
            record.GetField(0).SetValue(0, CValue(101));
            record.GetField(1).SetValue(1, CValue(2.5));
            record.GetField(2).SetValue(0, CValue(std::string("abc"), CValue::orh_ASCII));
        }
    }
}

TEST(DataXactApplicator, AnImageReadFromItsStreamRebuildsTheSourceModel) {
    CData source(true);
    BuildSource(source);
    CDataXact image;
    nvldata::testing::BuildHandlerImage(source.Handlers().GetByName("Src"), image);

    CData replica(false);
    Replay(Raw(image), replica, true);
    EXPECT_EQ(nvldata::testing::DumpModel(replica), nvldata::testing::DumpModel(source));

    // The same image again replaces the handler instead of failing.
    RecordingListener listener;
    listener.Attach(replica.GetChangeNotifier());
    Replay(Raw(image), replica, true);
    EXPECT_EQ(listener.Only("remove handler").size(), 1u);
    EXPECT_EQ(nvldata::testing::DumpModel(replica), nvldata::testing::DumpModel(source));
    listener.Detach(replica.GetChangeNotifier());

    // As an update the handler's add fails with the container's own exception.
    CData other(false);
    Replay(Raw(image), other, true);
    try {
        Replay(Raw(image), other, false);
        FAIL() << "expected CAlreadyExistsException";
    } catch (const nvlcmn::CAlreadyExistsException& e) {
        EXPECT_STREQ(e.what(), "CAlreadyExistsException: Src");
    }
}

TEST(DataXactApplicator, AGoldenUpdateChangesTheValuesItNames) {
    CData source(true);
    BuildSource(source);
    CDataXact image;
    nvldata::testing::BuildHandlerImage(source.Handlers().GetByName("Src"), image);
    CData replica(false);
    Replay(Raw(image), replica, true);

    // Edit handler "Src", record set ID 5, record "R2"; fid 0 layer 0 = long 7 at time 0.
    const Bytes golden = {
        0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0, 'S', 'r', 'c',  //
        0x03, 0, 0, 0, 0x02, 0, 0, 0, 0x05, 0, 0, 0,                 //
        0x02, 0, 0, 0, 0x04, 0, 0, 0, 0x02, 0, 0, 0, 'R', '2',       //
    };
    CDataXact update;
    const CValue seven(7);
    update.BeginEdit(CDataXact::ent_Handler, "Src");
    update.BeginEdit(CDataXact::ent_RecordSet, 5);
    update.BeginEdit(CDataXact::ent_Record, "R2");
    update.UpdateField(0, 0, seven);
    update.EndEdit(CDataXact::ent_Record);
    update.EndEdit(CDataXact::ent_RecordSet);
    update.EndEdit(CDataXact::ent_Handler);
    const Bytes bytes = Raw(update);
    ASSERT_GE(bytes.size(), golden.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(golden.size())),
              golden);

    Replay(bytes, replica, false);
    auto& handler = replica.Handlers().GetByName("Src");
    EXPECT_EQ(handler.GetRecordSet(5).Records().GetByName("R2").GetField(0).GetValue(0).GetLong(),
              7);
    EXPECT_EQ(handler.GetRecordSet(5).Records().GetByName("R1").GetField(0).GetValue(0).GetLong(),
              101);
    EXPECT_EQ(handler.GetRecordSet(4).Records().GetByName("R2").GetField(0).GetValue(0).GetLong(),
              101);
}

TEST(DataXactApplicator, ClosingLevelsAndAddressingByID) {
    CData data(false);
    CDataXactApplicator applicator(data, false, false);
    applicator.OnBeginAdd(CDataXact::ent_Handler, "H");
    applicator.OnEditPropertyLong(nvldata::CHandler::prop_LayerCount, 1);
    applicator.OnBeginAdd(CDataXact::ent_RecordSet, "RS");
    applicator.OnBeginAdd(CDataXact::ent_FieldDef, "F");
    applicator.OnEndEdit();
    EXPECT_EQ(applicator.GetLevel(), CDataXact::ent_RecordSet);
    EXPECT_EQ(applicator.GetCurrentFieldDef(), nullptr);
    applicator.OnBeginAdd(CDataXact::ent_Record, "R");
    applicator.OnUpdateField(0, 0, nullptr);
    applicator.OnEndEdit();
    EXPECT_EQ(applicator.GetLevel(), CDataXact::ent_RecordSet);
    EXPECT_NE(applicator.GetCurrentRecordSet(), nullptr);
    EXPECT_THROW(applicator.OnUpdateField(0, 0, nullptr), CDataXactApplyException);

    // Edit by ID of a record only changes the level; a property edit then needs a record.
    applicator.OnBeginEditById(CDataXact::ent_Record, 9);
    try {
        applicator.OnEditPropertyLong(0, 1);
        FAIL();
    } catch (const CDataXactApplyException& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid data transaction: Can't edit property for Record - no current "
                     "Record");
    }
    applicator.OnEndEdit();
    applicator.OnEndEdit();
    applicator.OnEndEdit();
    EXPECT_EQ(applicator.GetLevel(), CDataXact::ent_Data);
    EXPECT_EQ(applicator.GetCurrentHandler(), nullptr);

    // At level 0 properties are the model's own.
    applicator.OnEditPropertyString(CData::prop_Reserved1, "x");
    EXPECT_EQ(data.Properties().GetPropertyString(CData::prop_Reserved1), "x");
}

TEST(DataXactApplicator, StructuralFaultsNameWhatIsMissing) {
    struct Case {
        const char* expected;
        void (*op)(CDataXactApplicator&);
    };
    const Case cases[] = {
        {"Invalid data transaction: Can't add RecordSet [RS] outside Handler",
         [](CDataXactApplicator& a) { a.OnBeginAdd(CDataXact::ent_RecordSet, "RS"); }},
        {"Invalid data transaction: Can't add Record [R] outside RecordSet",
         [](CDataXactApplicator& a) { a.OnBeginAdd(CDataXact::ent_Record, "R"); }},
        {"Invalid data transaction: Can't edit FieldDef [F] outside RecordSet",
         [](CDataXactApplicator& a) { a.OnBeginEditByName(CDataXact::ent_FieldDef, "F"); }},
        {"Invalid data transaction: Can't remove RecordSet [RS] outside Handler",
         [](CDataXactApplicator& a) { a.OnRemove(CDataXact::ent_RecordSet, "RS"); }},
        {"Invalid data transaction: Can't edit RecordSet [ID 12] outside Handler",
         [](CDataXactApplicator& a) { a.OnBeginEditById(CDataXact::ent_RecordSet, 12); }},
        {"Invalid data transaction: Can't update post user for FID [3] - no current record",
         [](CDataXactApplicator& a) { a.OnUpdatePostUser(3, 0, 1, 2); }},
        {"Invalid data transaction: Can't reset post user for FID [4] - no current record",
         [](CDataXactApplicator& a) { a.OnResetPostUser(4, 0); }},
        {"Invalid data transaction: Can't update value for FID [5] - no current record",
         [](CDataXactApplicator& a) {
             a.OnUpdateFieldPartial(5, 0, "x", 0, 0, CValue::EOrigReprHint(1));
         }},
        {"Invalid data transaction: Can't edit property for Handler - no current Handler",
         [](CDataXactApplicator& a) {
             a.OnBeginEditById(CDataXact::ent_Handler, 1);
             a.OnEditPropertyNull(0);
         }},
    };
    for (const Case& c : cases) {
        CData data(false);
        CDataXactApplicator applicator(data, false, false);
        try {
            c.op(applicator);
            ADD_FAILURE() << "no exception for " << c.expected;
        } catch (const CDataXactApplyException& e) {
            EXPECT_STREQ(e.what(), c.expected);
        }
    }

    CData data(false);
    CDataXactApplicator applicator(data, false, false);
    applicator.OnBeginAdd(CDataXact::ent_Handler, "H");
    applicator.OnBeginAdd(CDataXact::ent_RecordSet, "RS");
    try {
        applicator.OnRemove(CDataXact::ent_Record, "Nope");
        FAIL();
    } catch (const nvlcmn::CNotFoundException& e) {
        EXPECT_STREQ(e.what(), "CNotFoundException: Nope");
    }
    EXPECT_THROW(applicator.OnBeginAdd(CDataXact::ent_RecordSet, "RS"),
                 nvlcmn::CAlreadyExistsException);
}

TEST(DataXactApplicator, PartialUpdatesPostUsersAndClearing) {
    CData data(false);
    CDataXactApplicator applicator(data, false, false);
    applicator.OnBeginAdd(CDataXact::ent_Handler, "H");
    applicator.OnEditPropertyLong(nvldata::CHandler::prop_LayerCount, 1);
    applicator.OnBeginAdd(CDataXact::ent_RecordSet, "RS");
    applicator.OnBeginAdd(CDataXact::ent_FieldDef, "A");
    applicator.OnEndEdit();
    applicator.OnBeginAdd(CDataXact::ent_FieldDef, "B");
    applicator.OnEndEdit();
    applicator.OnBeginAdd(CDataXact::ent_Record, "R");
    auto& field0 = applicator.GetCurrentRecord()->GetField(0);
    auto& field1 = applicator.GetCurrentRecord()->GetField(1);

    // Hint 1 on a null value is a QUTEX partial; another hint is a plain partial with its hint.
    applicator.OnUpdateFieldPartial(0, 0, "ab", 2, 0, CValue::EOrigReprHint(1));
    EXPECT_TRUE(field0.GetValue(0).HasQUTEX());
    applicator.OnUpdateFieldPartial(1, 0, "ab", 2, 0, CValue::orh_ASCII);
    EXPECT_FALSE(field1.GetValue(0).HasQUTEX());
    EXPECT_EQ(field1.GetValue(0).GetRawString(), "  ab");

    applicator.OnUpdatePostUser(1, 0, 17, 42);
    EXPECT_TRUE(field1.IsPostUserTracked(0));
    EXPECT_EQ(field1.GetPostUser(0).GetPostUserID(), 42u);
    applicator.OnResetPostUser(1, 0);
    EXPECT_FALSE(field1.IsPostUserTracked(0));

    // With clear-before-update the value is emptied first, which the listeners see as well.
    RecordingListener listener;
    listener.Attach(data.GetChangeNotifier());
    const CValue five(5);
    CDataXact xact;
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.BeginEdit(CDataXact::ent_RecordSet, "RS");
    xact.BeginEdit(CDataXact::ent_Record, "R");
    xact.UpdateField(1, 0, five);
    xact.EndEdit(CDataXact::ent_Record);
    xact.EndEdit(CDataXact::ent_RecordSet);
    xact.EndEdit(CDataXact::ent_Handler);
    Apply(xact, data);
    const auto once = listener.Only("update").size();
    Apply(xact, data, false, true);
    EXPECT_GT(listener.Only("update").size(), 2 * once);
    listener.Detach(data.GetChangeNotifier());
    EXPECT_EQ(field1.GetValue(0).GetLong(), 5);
}

}  // namespace
