#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <string>
#include <vector>

using namespace nvldata;
using namespace nvldata::testing;
using nvldata::utils::CUpdateTrackerRecordDetails;
using Strings = std::vector<std::string>;

namespace {

std::string Bits(const btl::BTLBitVec& bits) {
    std::string out;
    bits.Dump(out);
    return out;
}

struct FieldLog : utils::IUpdateTrackerFieldEnum, utils::IUpdateTrackerValuelessFieldEnum {
    Strings seen;
    void OnUTEField(CRecord&, std::uint64_t fid, const CValue& value) override {
        seen.push_back(std::to_string(fid) + "=" + value.GetRawString());
    }
    void OnUTEFieldPartial(CRecord&, std::uint64_t fid, const CValue& value, std::uint64_t from,
                           std::uint64_t to) override {
        seen.push_back(std::to_string(fid) + "=" + value.GetRawString() + " " +
                       std::to_string(from) + "-" + std::to_string(to));
    }
    void OnUTEValuelessField(CRecord&, std::uint64_t fid) override {
        seen.push_back(std::to_string(fid));
    }
    void OnUTEValuelessFieldPartial(CRecord&, std::uint64_t fid, std::uint64_t from,
                                    std::uint64_t to) override {
        seen.push_back(std::to_string(fid) + " " + std::to_string(from) + "-" + std::to_string(to));
    }
};

struct DetailsModel : SmallModel {
    DetailsModel() {
        for (const char* name : {"F0", "F1", "F2", "F3"}) AddField(name);
    }
};

TEST(UpdateTrackerRecordDetails, PartialRangesWidenUntilTheWholeFieldChanges) {
    DetailsModel m;
    CUpdateTrackerRecordDetails details;
    details.SetFieldDirtyPartial(m.recordSet, 2, 10, 20);
    details.SetFieldDirtyPartial(m.recordSet, 2, 5, 12);
    ASSERT_NE(details.GetPartialRanges(), nullptr);
    EXPECT_EQ((*details.GetPartialRanges())[2], CUpdateTrackerRecordDetails::Range(5, 20));
    details.SetFieldDirty(m.recordSet, 2);
    details.SetFieldDirtyPartial(m.recordSet, 2, 30, 40);
    EXPECT_EQ((*details.GetPartialRanges())[2], CUpdateTrackerRecordDetails::Range(0, 0));
    // Positions beyond 16 bits count as the whole field.
    details.SetFieldDirtyPartial(m.recordSet, 3, 10, 70000);
    EXPECT_EQ((*details.GetPartialRanges())[3], CUpdateTrackerRecordDetails::Range(0, 0));
    EXPECT_EQ(Bits(details.GetBitVec()), "0011");
}

TEST(UpdateTrackerRecordDetails, EnumeratesDirtyFieldsWithTheirValues) {
    DetailsModel m;
    CRecord& r = m.AddRecord("R");
    r.GetField(1).SetValueLong(0, 11);
    r.GetField(3).SetValuePartial(0, "abcdef", 0, 0, CValue::orh_ASCII);
    CUpdateTrackerRecordDetails details(&r);
    details.SetFieldDirty(m.recordSet, 1);
    details.SetFieldDirtyPartial(m.recordSet, 3, 2, 4);
    FieldLog log;
    details.EnumDirtyFields(r, 0, static_cast<utils::IUpdateTrackerFieldEnum&>(log));
    details.EnumDirtyFields(r, static_cast<utils::IUpdateTrackerValuelessFieldEnum&>(log));
    EXPECT_EQ(log.seen, (Strings{"1=11", "3=abcdef 2-4", "1", "3 2-4"}));
}

TEST(UpdateTrackerRecordDetails, MovingTakesTheListPlaceAndLeavesTheSourceClean) {
    DetailsModel m;
    CUpdateTrackerRecordDetails::List dirty;
    CUpdateTrackerRecordDetails a, b, c;
    dirty.pushBack(&a);
    dirty.pushBack(&b);
    dirty.pushBack(&c);
    b.SetFieldDirty(m.recordSet, 1);
    b.MergeXactType(CDataXactInfo::type_DataUpdate);
    b.MergeXactType(CDataXactInfo::type_DataImage);
    b.MergeXactType(CDataXactInfo::type_DataUpdate);
    CUpdateTrackerRecordDetails moved(std::move(b));
    EXPECT_TRUE(b.IsClean());
    EXPECT_EQ(b.GetXactType(), CDataXactInfo::type_NoTransaction);
    EXPECT_TRUE(moved.IsDirty());
    EXPECT_EQ(moved.GetXactType(), CDataXactInfo::type_DataImage);
    EXPECT_EQ(Bits(moved.GetBitVec()), "0100");
    std::vector<CUpdateTrackerRecordDetails*> order(dirty.begin(), dirty.end());
    EXPECT_EQ(order, (std::vector<CUpdateTrackerRecordDetails*>{&a, &moved, &c}));
    moved.ResetAndRemove(dirty);
    EXPECT_TRUE(moved.IsClean());
    EXPECT_EQ(dirty.size(), 2u);
}

TEST(UpdateTrackerRecordDetails, FieldIdShiftsMoveTheDirtyBits) {
    DetailsModel m;
    CUpdateTrackerRecordDetails::List dirty;
    CUpdateTrackerRecordDetails details;
    dirty.pushBack(&details);
    details.SetFieldDirty(m.recordSet, 1);
    details.SetFieldDirty(m.recordSet, 3);
    details.NotifFidOp_(2, false, 3);  // field 2 of 4 removed
    EXPECT_EQ(Bits(details.GetBitVec()), "011");
    details.NotifFidOp_(0, true, 4);  // a field inserted at 0
    EXPECT_EQ(Bits(details.GetBitVec()), "0011");
    dirty.clear();
}

TEST(UpdateTrackerRecordDetails, RecordsKeepTheirDetailsInStepWithFieldIds) {
    DetailsModel m;
    CRecord& r = m.AddRecord("R");
    EXPECT_EQ(r.GetUpdateTrackerDetails(0), nullptr);
    EXPECT_EQ(r.GetUpdateTrackerDetails(0, true), nullptr);  // the handler has no trackers
    EXPECT_EQ(m.handler.GetUpdateTrackerCount(), 0u);
}

}  // namespace
