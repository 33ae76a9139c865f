// Rows, columns and checksum budgets of a table behind the driver.
#include "PersistTestSupport.h"

namespace persisttest {
namespace {

TEST_F(PersistTest, LongValueGrowsItsColumnToTheDoubledStorageAtOnce) {
    HandlerLife life({{"F", 20}}, {"R1"});
    const std::string seventy(70, 'x');
    life.Set("R1", "F", seventy);
    EXPECT_TRUE(
        Logged("(storage 20 bytes: data 70 bytes).\r\nScheduling storage increase to 80 "
               "bytes."));
    nvldata::CRecord& r1 = life.recordSet->Records().GetByName("R1");
    const nvldata::CFieldDef& def = life.recordSet->FieldDefs().GetByName("F");
    EXPECT_EQ(life.Table().ReadFieldValue(r1, def).text, seventy);
    LogCapture::Entries().clear();
    life.Set("R1", "F", std::string(30, 'y'));  // fits the grown column: nothing new
    EXPECT_FALSE(Logged("Scheduling storage increase"));
    EXPECT_EQ(life.Table().ReadFieldValue(r1, def).text, std::string(30, 'y'));
}

TEST_F(PersistTest, FreedRowIsReusedByTheNextRecordWithEmptyColumns) {
    HandlerLife life({{"F", 10}}, {"R1", "R2"});
    life.Set("R1", "F", "one");
    nvldata::CRecord& r1 = life.recordSet->Records().GetByName("R1");
    const std::uint64_t row = life.Table().GetRecordRow(r1);
    ASSERT_NE(row, 0u);
    {
        nvldata::CScopedDataXact xact(life.data, nvldata::CDataXactInfo::type_DataUpdate);
        life.recordSet->Records().Remove("R1");
    }
    {
        nvldata::CScopedDataXact xact(life.data, nvldata::CDataXactInfo::type_DataUpdate);
        life.recordSet->Records().Add("NEWER");
    }
    nvldata::CRecord& newer = life.recordSet->Records().GetByName("NEWER");
    EXPECT_EQ(life.Table().GetRecordRow(newer), row);
    EXPECT_EQ(life.Table().ReadFieldValue(newer, life.recordSet->FieldDefs().GetByName("F")).text,
              "");
}

TEST_F(PersistTest, ChecksumBudgetIsSharedByTheRecordSets) {
    HandlerLife life({{"F", 10}}, {"R1"}, {}, 100);
    EXPECT_EQ(life.persist->GetPerRecordSetBudgetMs(), 100);
    {
        nvldata::CScopedDataXact xact(life.data, nvldata::CDataXactInfo::type_ConfigChange);
        for (int i = 0; i < 3; ++i) life.handler->RecordSets().Add("X" + std::to_string(i));
    }
    EXPECT_EQ(life.persist->GetPerRecordSetBudgetMs(), 25);
    {
        nvldata::CScopedDataXact xact(life.data, nvldata::CDataXactInfo::type_ConfigChange);
        for (int i = 3; i < 59; ++i) life.handler->RecordSets().Add("X" + std::to_string(i));
    }
    EXPECT_EQ(life.persist->GetPerRecordSetBudgetMs(), 2);
    // Delayed checksums: a change waits for the timer, which computes it.
    life.Set("R1", "F", "v");
    EXPECT_GT(life.Table().GetPendingChecksumCount(), 0u);
    life.persist->DoTimerWork();
    EXPECT_EQ(life.Table().GetPendingChecksumCount(), 0u);
}

}  // namespace
}  // namespace persisttest
