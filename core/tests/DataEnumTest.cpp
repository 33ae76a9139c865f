#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <string>
#include <vector>

using namespace nvldata;
using namespace nvldata::testing;
using Strings = std::vector<std::string>;

namespace {

struct Recorder : IDataEnum {
    Strings calls;
    void OnHandler(CHandler& h) override { calls.push_back("H " + h.GetName()); }
    void OnRecordSet(CHandler& h, CRecordSet& rs) override {
        calls.push_back("RS " + h.GetName() + "/" + rs.GetName());
    }
    void OnFieldDef(CHandler&, CRecordSet& rs, CFieldDef& fd) override {
        calls.push_back("FD " + rs.GetName() + "/" + fd.GetName());
    }
    void OnRecord(CHandler&, CRecordSet& rs, CRecord& r) override {
        calls.push_back("R " + rs.GetName() + "/" + r.GetName());
    }
    void OnField(CHandler&, CRecordSet&, CRecord& r, CFieldDef& fd, CField& f) override {
        calls.push_back("F " + r.GetName() + "/" + fd.GetName() + "=" +
                        f.GetValue(0).GetRawString());
    }
};

void SetIds(nvlcmn::TPropertySet<CRecord, unsigned>& props, std::vector<std::int32_t> ids) {
    props.SetPropertyArray(CRecord::prop_InterestedHandlers, ids.data(), ids.size(), true);
}
void SetIds(nvlcmn::TPropertySet<CFieldDef, unsigned>& props, std::vector<std::int32_t> ids) {
    props.SetPropertyArray(CFieldDef::prop_InterestedHandlers, ids.data(), ids.size(), true);
}

// Handlers B (partition 2) and A (no partition); A has record sets X (partition 1) and W
// (partition 3); X has fields Z, Y (created in that order) and records R2, R1.
class DataEnumTest : public ::testing::Test {
protected:
    DataEnumTest() {
        CHandler& b = data.Handlers().Add("B");
        b.Properties().SetPropertyLong(CHandler::prop_Partition, 2, true);
        b.RecordSets().Add("X");
        CHandler& a = data.Handlers().Add("A");
        a.AllocateLayer("L");
        x = &a.RecordSets().Add("X");
        x->Properties().SetPropertyLong(CRecordSet::prop_Partition, 1, true);
        x->Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, true, true);
        a.RecordSets().Add("W").Properties().SetPropertyLong(CRecordSet::prop_Partition, 3, true);
        x->FieldDefs().Add("Z");
        x->FieldDefs().Add("Y");
        x->Records().Add("R2").GetField("Z").SetValueLong(0, 2);
        x->Records().Add("R1").GetField("Y").SetValueLong(0, 1);
    }
    Strings Walk(CDataEnumParams::EType type, const std::string& handler = "",
                 const std::string& recordSet = "", const std::string& record = "") {
        Recorder recorder;
        CDataEnumParams params(recorder);
        params.SetType(type);
        params.SetHandler(handler);
        params.SetRecordSet(recordSet);
        params.SetRecord(record);
        params.SetRTGID(rtgid);
        for (std::int32_t p : partitions) params.Partitions().insert(p);
        data.Enumerate(params);
        return recorder.calls;
    }
    CData data{true};
    CRecordSet* x = nullptr;
    std::int32_t rtgid = -1;
    std::vector<std::int32_t> partitions;
};

TEST_F(DataEnumTest, HandlersAndRecordsInNameOrder) {
    EXPECT_EQ(Walk(CDataEnumParams::enum_Handlers), (Strings{"H A", "H B"}));
    EXPECT_EQ(Walk(CDataEnumParams::enum_AllRecords),
              (Strings{"H A", "RS A/W", "RS A/X", "R X/R1", "R X/R2", "H B", "RS B/X"}));
    EXPECT_EQ(Walk(CDataEnumParams::enum_HandlerRecords, "A"),
              (Strings{"RS A/W", "RS A/X", "R X/R1", "R X/R2"}));
    EXPECT_EQ(Walk(CDataEnumParams::enum_HandlerRecordSets, "A"), (Strings{"RS A/W", "RS A/X"}));
    EXPECT_EQ(Walk(CDataEnumParams::enum_RecordSetRecords, "A", "X"),
              (Strings{"R X/R1", "R X/R2"}));
}

TEST_F(DataEnumTest, FieldDefinitionsInFieldIdOrder) {
    EXPECT_EQ(Walk(CDataEnumParams::enum_RecordSetFieldDefs, "A", "X"),
              (Strings{"FD X/Z", "FD X/Y"}));
    EXPECT_EQ(Walk(CDataEnumParams::enum_RecordFields, "A", "X", "R2"),
              (Strings{"F R2/Z=2", "F R2/Y="}));
    EXPECT_EQ(ExceptionText<nvlcmn::CNotFoundException>(
                  [&] { Walk(CDataEnumParams::enum_RecordFields, "A", "X", "NONE"); }),
              "CNotFoundException: NONE");
}

TEST_F(DataEnumTest, MissingNamesThrowBeforeAnyCallback) {
    Recorder recorder;
    CDataEnumParams params(recorder);
    params.SetType(CDataEnumParams::enum_HandlerRecordSets);
    params.SetHandler("NOPE");
    EXPECT_THROW(data.Enumerate(params), nvlcmn::CNotFoundException);
    EXPECT_TRUE(recorder.calls.empty());
    params.SetType(CDataEnumParams::enum_RecordSetRecords);
    params.SetHandler("A");
    params.SetRecordSet("NOPE");
    EXPECT_EQ(ExceptionText<nvlcmn::CNotFoundException>([&] { data.Enumerate(params); }),
              "CNotFoundException: NOPE");
}

TEST_F(DataEnumTest, OtherTypesWalkNothing) {
    EXPECT_TRUE(Walk(static_cast<CDataEnumParams::EType>(9)).empty());
    EXPECT_TRUE(Walk(static_cast<CDataEnumParams::EType>(-1)).empty());
}

TEST_F(DataEnumTest, InterestedHandlerWalk) {
    rtgid = 9;
    // Interest: the record set through its field definitions; Y for 9, Z for 3.
    SetIds(x->FieldDefs().GetByName("Y").Properties(), {9});
    SetIds(x->FieldDefs().GetByName("Z").Properties(), {3});
    SetIds(x->Records().GetByName("R1").Properties(), {3, 9});  // restricted, includes 9
    CRecord& r3 = x->Records().Add("R3");
    SetIds(r3.Properties(), {4});  // restricted, not 9
    // R2 keeps a null interest array: open to all.
    EXPECT_EQ(Walk(CDataEnumParams::enum_InterestedHandler, "A"),
              (Strings{"RS A/X", "FD X/Z", "FD X/Y", "F R1/Y=1", "R X/R2", "F R2/Y="}));

    rtgid = 5;
    EXPECT_TRUE(Walk(CDataEnumParams::enum_InterestedHandler, "A").empty());

    // With a record set name every handler visited must have it.
    rtgid = 9;
    EXPECT_EQ(Walk(CDataEnumParams::enum_InterestedHandler, "A", "X").front(), "RS A/X");
    EXPECT_THROW(Walk(CDataEnumParams::enum_InterestedHandler, "", "W"),
                 nvlcmn::CNotFoundException);
}

TEST_F(DataEnumTest, PartitionWalk) {
    partitions = {1};
    EXPECT_EQ(Walk(CDataEnumParams::enum_Partitions),
              (Strings{"H A", "RS A/X", "FD X/Z", "FD X/Y", "R X/R1", "R X/R2"}));
    partitions = {2, 3};
    EXPECT_EQ(Walk(CDataEnumParams::enum_Partitions), (Strings{"H A", "RS A/W", "H B", "RS B/X"}));
}

TEST(DataEnumParams, CopiesKeepEverythingAndTheCallback) {
    struct : IDataEnum {
        void OnHandler(CHandler&) override {}
        void OnRecordSet(CHandler&, CRecordSet&) override {}
        void OnFieldDef(CHandler&, CRecordSet&, CFieldDef&) override {}
        void OnRecord(CHandler&, CRecordSet&, CRecord&) override {}
        void OnField(CHandler&, CRecordSet&, CRecord&, CFieldDef&, CField&) override {}
    } callback;
    CDataEnumParams params(callback);
    params.SetType(CDataEnumParams::enum_Partitions);
    params.SetHandler("H");
    params.SetRTGID(4);
    params.Partitions().insert(7);
    const CDataEnumParams copy(params);
    EXPECT_EQ(copy.GetType(), CDataEnumParams::enum_Partitions);
    EXPECT_EQ(copy.GetHandler(), "H");
    EXPECT_EQ(copy.GetRTGID(), 4);
    EXPECT_TRUE(copy.PartitionsContain(7));
    EXPECT_EQ(&copy.GetIDataEnum(), &callback);
}

}  // namespace
