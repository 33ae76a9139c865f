#include <PlexaroClassicAdapter/HXBGHandler.h>
#include <PlexaroClassicAdapter/VSTypes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nvlclassic {
namespace {

struct SplitCase {
    const char* name;
    bool dynamic;
    bool splits;
    const char* recordSet;
    const char* record;
};

TEST(DynamicRecordName, TestAndSplitFollowTheRules) {
    const std::vector<SplitCase> cases = {
        {"#DR/PRICES/ABC/1", true, true, "PRICES", "ABC/1"},
        {"#DR/A/B", true, true, "A", "B"},
        {"#DR/", false, false, "", ""},
        {"#DR/X", true, false, "", ""},
        {"#DR//X", true, false, "", ""},
        {"#DR/X/", true, false, "X", ""},
        {"#dr/A/B", false, false, "", ""},
        {"#DR", false, false, "", ""},
        {"", false, false, "", ""},
        {"PRICES/ABC", false, false, "", ""},
        {"#DR/A//", true, true, "A", "/"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DRIsDynamicRecord(c.name), c.dynamic);
        qz::QZString record("old");
        qz::QZString recordSet("old");
        EXPECT_EQ(DRDecomposeDynamicRecordName(c.name, record, recordSet), c.splits);
        EXPECT_STREQ(recordSet.data(), c.recordSet);
        EXPECT_STREQ(record.data(), c.record);
    }
    EXPECT_FALSE(DRIsDynamicRecord(nullptr));
}

TEST(DynamicRecordName, ComposeIsTheInverseOfSplit) {
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"PRICES", "ABC/1"}, {"R", "x"}, {"RATES", "EUR GBP"}, {"S", "/lead"}};
    for (const auto& [set, rec] : pairs) {
        qz::QZString name;
        DRComposeDynamicRecordName(set, rec, name);
        EXPECT_EQ(std::string(name.data()), std::string("#DR/") + set + "/" + rec);
        qz::QZString record;
        qz::QZString recordSet;
        ASSERT_TRUE(DRDecomposeDynamicRecordName(name, record, recordSet));
        EXPECT_STREQ(recordSet.data(), set);
        EXPECT_STREQ(record.data(), rec);
    }
    qz::QZString unchecked;
    DRComposeDynamicRecordName("", "", unchecked);
    EXPECT_STREQ(unchecked.data(), "#DR//");
}

TEST(ControlFields, OnlyTheFourExactNamesAreControlFields) {
    for (const char* name :
         {"DYN_REC_NAME", "CTL_REC_SUSPEND", "DYN_REC_INDEX", "CTL_UPDATE_SEQUENCE_NUM"}) {
        EXPECT_EQ(CHXBGHandler::IsCtlFld(name), 1) << name;
    }
    for (const char* name : {"DYN_REC_NAMEX", "dyn_rec_name", "DYN_REC", "", "BID"}) {
        EXPECT_EQ(CHXBGHandler::IsCtlFld(name), 0) << name;
    }
    EXPECT_EQ(CHXBGHandler::IsCtlFld(nullptr), 0);
}

TEST(VSRecordData, NameFieldComesFirstAndCopiesAreIndependent) {
    auto names = [](const CVSRecordData& data) {
        std::vector<std::string> out;
        auto it = data.GetVSFieldDataIter();
        while (CVSFieldData* f = it()) out.push_back(f->GetName());
        return out;
    };
    CVSRecordData data("#DR/RATES/ABC", nullptr, 0, 0, nullptr);
    EXPECT_EQ(data.IsSynthesizedRecName(), 1);
    EXPECT_STREQ(data.GetRecordSet(), "");
    data.AddFieldData(new CVSFieldData("BID", "1.5"));
    data.AddFieldData(new CVSFieldData("DYN_REC_NAME", "ABC"));
    data.AddFieldData(new CVSFieldData("ASK", "1.6", 2, 3));
    EXPECT_EQ(names(data), (std::vector<std::string>{"DYN_REC_NAME", "BID", "ASK"}));
    EXPECT_EQ(data.HasDynamicNameField(), 1);

    {
        CVSRecordData copy(data);
        EXPECT_EQ(names(copy), names(data));
    }
    EXPECT_EQ(names(data).size(), 3u);  // the copy's fields were its own

    CVSRecordData two("R", "S", 1, 1, nullptr);
    two.AddFieldData(new CVSFieldData("A", "1"));
    two.AddFieldData(new CVSFieldData("B", "2"));
    data = two;
    EXPECT_EQ(names(data), (std::vector<std::string>{"A", "B"}));
    EXPECT_STREQ(data.GetRecordSet(), "S");
    EXPECT_EQ(data.IsImage(), 1);
    data = data;
    EXPECT_EQ(data.GetFieldCount(), 2u);

    auto it = data.GetVSFieldDataIter();
    it();
    CVSFieldData* b = it();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->IsPartialVSUpdate(), 0);
    CVSFieldData partial("ASK", "xyz", 8, 3);
    EXPECT_EQ(partial.IsPartialVSUpdate(), 1);
    EXPECT_EQ(partial.GetStart(), 8u);
    EXPECT_EQ(partial.GetOrigReprHint(), nvldata::CValue::orh_ASCII);

    data.Reset("X", nullptr, 0, 0, nullptr);
    EXPECT_EQ(data.GetFieldCount(), 0u);
    EXPECT_EQ(data.HasDynamicNameField(), 0);
}

}  // namespace
}  // namespace nvlclassic
