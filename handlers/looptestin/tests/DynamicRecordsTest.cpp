// The shape generators on a real data model: dynamic records and field definitions come and go
// where the record set allows them, the test chain is written once, and link names are
// customised.

#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include "DynamicRecords.h"
#include "TestModel.h"
#include "UpdateGenerators.h"

namespace {

using looptest::CShapeState;
using looptest::testing::TestModel;

void AllowDynamic(TestModel& model, nvldata::CRecordSet& recordSet, bool records, bool fields,
                  std::int32_t maximum = -1) {
    nvldata::CScopedDataXact scope(model.data, nvldata::CDataXactInfo::type_ConfigChange);
    auto& properties = recordSet.Properties();
    properties.SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, records, true);
    if (fields) properties.SetPropertyBool(nvldata::CRecordSet::prop_DynamicFields, true, true);
    if (maximum >= 0) {
        properties.SetPropertyLong(nvldata::CRecordSet::prop_MaxDynamicRecords, maximum, true);
    }
}

TEST(DynamicRecords, FirstRunAddsFiftyOneRecordsNamedInOrder) {
    TestModel model;
    nvldata::CRecordSet& recordSet = model.AddRecordSet("Dyn", {{"BID"}}, {});
    AllowDynamic(model, recordSet, true, false);
    CShapeState state;
    looptest::RunDynamicAdds(model.data, "H", state);
    EXPECT_EQ(51, state.dynamicRecordNumber);
    EXPECT_FALSE(state.firstRun);
    EXPECT_NE(nullptr, recordSet.Records().FindByName("DynRec51"));
    // Removals of the first record happen at random in between, never more than the adds.
    EXPECT_GE(recordSet.Records().size(), 1u);
    EXPECT_LE(recordSet.Records().size(), 51u);
    looptest::RunDynamicAdds(model.data, "H", state);
    EXPECT_EQ(52, state.dynamicRecordNumber);
    EXPECT_NE(nullptr, recordSet.Records().FindByName("DynRec52"));
}

TEST(DynamicRecords, TheMaximumStopsAddsAndFieldDefinitionsChangeOnlyWhereAllowed) {
    TestModel model;
    nvldata::CRecordSet& capped = model.AddRecordSet("Capped", {{"BID"}}, {});
    AllowDynamic(model, capped, true, true, 3);
    nvldata::CRecordSet& fixed = model.AddRecordSet("Fixed", {{"ASK"}}, {"R1"});
    AllowDynamic(model, fixed, false, false);
    CShapeState state;
    for (int run = 0; run < 5; ++run) looptest::RunDynamicAdds(model.data, "H", state);
    EXPECT_LE(capped.Records().size(), 3u);
    EXPECT_GT(state.dynamicFieldNumber, 0);
    for (const nvldata::CFieldDef& fieldDef : capped.FieldDefs()) {
        if (fieldDef.GetName().rfind("DynFld", 0) != 0) continue;
        EXPECT_FALSE(fieldDef.Properties().GetPropertyBool(nvldata::CFieldDef::prop_PadToLength));
        EXPECT_FALSE(fieldDef.Properties().GetPropertyBool(nvldata::CFieldDef::prop_Calculated));
    }
    // The generators write the dynamic records and fields like any other.
    looptest::CGeneratorState generatorState;
    looptest::InternationalUpdateAll pass(model.data, model.layer1, 1, generatorState);
    EXPECT_NO_THROW(pass.Run());

    // No dynamic records and no dynamic fields: untouched.
    EXPECT_EQ(1u, fixed.Records().size());
    EXPECT_EQ(1u, fixed.FieldDefs().size());
    EXPECT_NE(nullptr, fixed.FieldDefs().FindByName("ASK"));
}

TEST(DynamicRecords, ChainRecordSetsAreLeftAloneAndAMissingFlagFailsTheRunWithALogLine) {
    plexaro::testing::LogCapture log;
    TestModel model;
    nvldata::CRecordSet& chain = model.AddRecordSet("CHAIN", {{"BID"}}, {"R1"});
    AllowDynamic(model, chain, true, true);
    CShapeState state;
    looptest::RunDynamicAdds(model.data, "H", state);
    EXPECT_EQ(0, state.dynamicRecordNumber);
    EXPECT_EQ(1u, chain.Records().size());

    model.AddRecordSet("NoFlag", {{"BID"}}, {"R1"});
    looptest::RunDynamicAdds(model.data, "H", state);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Failed to generate dynamic adds - "));
}

std::vector<looptest::testing::FieldShape> ChainFields() {
    std::vector<looptest::testing::FieldShape> fields;
    for (int link = 1; link <= 14; ++link) fields.push_back({"LINK_" + std::to_string(link), 20});
    fields.push_back({"NEXT_LR", 20});
    return fields;
}

TEST(TestChain, WritesEachRecordOnceItExistsAndLinksThemInOrder) {
    TestModel model;
    CShapeState state;
    looptest::BuildTestChain(model.data, model.handler, model.layer1, state);  // no record set
    EXPECT_EQ(0, state.chainPosition);

    nvldata::CRecordSet& chain = model.AddRecordSet("Chain:CHAIN", ChainFields(), {"TestChain"});
    looptest::BuildTestChain(model.data, model.handler, model.layer1, state);
    EXPECT_EQ(1, state.chainPosition);
    EXPECT_EQ("ChainRec1", model.Text("Chain:CHAIN", "TestChain", "LINK_1"));
    EXPECT_EQ("ChainRec14", model.Text("Chain:CHAIN", "TestChain", "LINK_14"));
    EXPECT_EQ("1#TestChain", model.Text("Chain:CHAIN", "TestChain", "NEXT_LR"));

    {
        nvldata::CScopedDataXact scope(model.data, nvldata::CDataXactInfo::type_ConfigChange);
        chain.Records().Add("1#TestChain");
        chain.Records().Add("2#TestChain");
    }
    looptest::BuildTestChain(model.data, model.handler, model.layer1, state);
    EXPECT_EQ(3, state.chainPosition);
    EXPECT_EQ("ChainRec15", model.Text("Chain:CHAIN", "1#TestChain", "LINK_1"));
    EXPECT_EQ("2#TestChain", model.Text("Chain:CHAIN", "1#TestChain", "NEXT_LR"));
    EXPECT_EQ("ChainRec42", model.Text("Chain:CHAIN", "2#TestChain", "LINK_14"));
    EXPECT_TRUE(model.Value("Chain:CHAIN", "2#TestChain", "NEXT_LR").IsNull());
    EXPECT_FALSE(model.data.IsXactInProgress());
}

TEST(TestChain, LinkNamesGetThePrefix) {
    std::string name = "ChainRec7";
    looptest::CustomiseLinkRecordName(name);
    EXPECT_EQ("Prefix.ChainRec7", name);
}

}  // namespace
