// The persistence file through the driver: its layout, restoring records into a fresh model,
// growth, damaged files, older schemas and consolidation.
#include <sys/wait.h>

#include <cstdlib>

#include "HandlerFrame/PersistFileFormat.h"
#include "PersistTestSupport.h"

namespace persisttest {
namespace {

using Fields = std::vector<HandlerLife::Field>;

TEST_F(PersistTest, NewFileHasTheDocumentedLayout) {
    {
        HandlerLife life({{"BID", 10}, {"ASK_SIZ", 4}, {"BID_SIZE", 6}}, {"R1"});
        life.Set("R1", "BID", "12.5");
    }
    const std::vector<unsigned char> b = Bytes();
    ASSERT_GE(b.size(), 28u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "NVLP");
    const std::uint32_t W = U32(b, 8);
    EXPECT_EQ(W, 1024u);
    EXPECT_EQ(b.size(), static_cast<std::size_t>(W) * U32(b, 16));
    EXPECT_EQ(U32(b, 20), 2u);               // header and R1
    EXPECT_EQ(b[26] | (b[27] << 8), 3);      // table schema
    EXPECT_EQ(U32(b, 4), Sum(b, 8, W - 8));  // header checksum
    // Entries: "BID" (area 4, column 23 bytes), "ASK_SIZ" (7 characters: area 8), "BID_SIZE"
    // (8 characters: area 12).
    std::size_t e = 28;
    EXPECT_EQ(U32(b, e), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[e + 4])), "BID");
    EXPECT_EQ(U32(b, e + 4 + 4), 0u);   // column offset
    EXPECT_EQ(U32(b, e + 8 + 4), 23u);  // storage 10 + text end + hint + post user
    e += 12 + 4;
    EXPECT_EQ(U32(b, e), 8u);
    EXPECT_EQ(U32(b, e + 4 + 8), 23u);  // column after BID's
    e += 12 + 8;
    EXPECT_EQ(U32(b, e), 12u);
    EXPECT_EQ(U32(b, 12), e + 12 + 12);  // used bytes end after the last entry
    // Row 1: checksum, name area, name, then BID's column: text, zero, hint 16 at S-12.
    const std::size_t row = W;
    EXPECT_EQ(U32(b, row), Sum(b, row + 4, W - 4));
    EXPECT_EQ(U32(b, row + 4), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[row + 8])), "R1");
    const std::size_t col = row + 8 + 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[col])), "12.5");
    EXPECT_EQ(U32(b, col + 23 - 12), 16u);
    EXPECT_EQ(U32(b, col + 23 - 8), 0u);
    EXPECT_EQ(U32(b, col + 23 - 4), 0u);
}

TEST_F(PersistTest, RecordsComeBackIntoAFreshModelIncludingAValueThatOutgrewItsColumn) {
    const std::string longValue = "A value of thirty-one bytes!!!!";
    {
        HandlerLife life({{"BID", 10}, {"NAME", 8}}, {"R1", "R2"});
        life.Set("R1", "BID", "101.25");
        life.Set("R2", "BID", "99");
        life.Set("R1", "NAME", "caf\xC3\xA9", nvldata::CValue::orh_Unicode);
        life.Set("R2", "NAME", longValue);
        // The column grew at once; the definition follows on the timer.
        EXPECT_EQ(life.Table()
                      .ReadFieldValue(*life.recordSet->Records().FindByName("R2"),
                                      life.recordSet->FieldDefs().GetByName("NAME"))
                      .text,
                  longValue);
        EXPECT_TRUE(Logged("Scheduling storage increase to 32 bytes."));
        life.persist->DoTimerWork();
        EXPECT_EQ(life.recordSet->FieldDefs().GetByName("NAME").Properties().GetInt(
                      nvldata::CFieldDef::prop_Utf8StorageSize),
                  32);
        life.Set("R1", "BID", "101.50");  // the latest value wins
    }
    HandlerLife again({{"BID", 10}, {"NAME", 8}}, {"R1", "R2"});
    EXPECT_EQ(again.Get("R1", "BID"), "101.50");
    EXPECT_EQ(again.Get("R2", "BID"), "99");
    EXPECT_EQ(again.Get("R2", "NAME"), longValue);
    EXPECT_EQ(again.Get("R1", "NAME"), "caf\xC3\xA9");
    EXPECT_EQ(again.recordSet->Records()
                  .GetByName("R1")
                  .GetField("NAME")
                  .GetValue(kLayer)
                  .GetOrigReprHint(),
              nvldata::CValue::orh_Unicode);
    // The stored column is larger than the configuration asks: the storage size is raised.
    EXPECT_EQ(again.recordSet->FieldDefs().GetByName("NAME").Properties().GetInt(
                  nvldata::CFieldDef::prop_Utf8StorageSize),
              32);
}

TEST_F(PersistTest, GrowthWidensRowsAndAddsRowsWithoutLosingValues) {
    STableSettings small;
    small.rowSizeStep = 256;
    small.initialRows = 2;
    small.scaleFactor = 1.01;  // too small to grow a small table
    small.scaleThresholdBytes = 0;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("REC" + std::to_string(i));
    {
        HandlerLife life({{"F0", 20}}, {}, small, 100, true);
        for (const std::string& n : names) {
            nvldata::CScopedDataXact xact(life.data, nvldata::CDataXactInfo::type_DataUpdate);
            life.recordSet->Records().Add(n);
        }
        {
            // Twenty more fields do not fit in 256-byte rows: the rows widen.
            nvldata::CScopedDataXact xact(life.data, nvldata::CDataXactInfo::type_ConfigChange);
            for (int f = 1; f <= 20; ++f)
                life.recordSet->FieldDefs()
                    .Add("F" + std::to_string(f))
                    .Properties()
                    .SetInt(nvldata::CFieldDef::prop_Utf8StorageSize, 20, true);
        }
        for (const std::string& n : names)
            for (int f = 0; f <= 20; ++f)
                life.Set(n, "F" + std::to_string(f), n + "/" + std::to_string(f));
        EXPECT_GT(life.Table().GetRowWidth(), 256u);
        EXPECT_GE(life.Table().GetRowCount(), 41u);
        EXPECT_GT(life.Table().GetPendingChecksumCount(), 0u);  // delayed checksums
    }
    EXPECT_TRUE(Logged("Number of rows in persistence table did not increase."));
    Fields fields;
    for (int f = 0; f <= 20; ++f) fields.push_back({"F" + std::to_string(f), 20});
    HandlerLife again(fields, names, small);
    for (const std::string& n : names) {
        EXPECT_EQ(again.Get(n, "F0"), n + "/0");
        EXPECT_EQ(again.Get(n, "F20"), n + "/20");
    }
}

TEST_F(PersistTest, DamagedRowIsDroppedAloneAndDamagedHeaderIsArchivedAndReplaced) {
    {
        HandlerLife life({{"BID", 10}}, {"R1", "R2"});
        life.Set("R1", "BID", "1");
        life.Set("R2", "BID", "2");
    }
    std::vector<unsigned char> b = Bytes();
    const std::uint32_t W = U32(b, 8);
    b[W + 12] ^= 0x55;  // R1's value, its checksum left as it was
    WriteBytes(b);
    {
        HandlerLife life({{"BID", 10}}, {"R1", "R2"});
        EXPECT_TRUE(life.Get("R1", "BID").empty());
        EXPECT_EQ(life.Get("R2", "BID"), "2");
        EXPECT_TRUE(Logged("Checksum error in row of handler persistence file for record [R1]."));
    }
    b = Bytes();
    Put32(b, 8, 0xFFFFFF00u);  // an impossible row width
    WriteBytes(b);
    {
        HandlerLife life({{"BID", 10}}, {"R1", "R2"});
        EXPECT_TRUE(
            Logged("The persistence file has been corrupted and to ensure consistency it "
                   "will be purged."));
        life.Set("R1", "BID", "3");
    }
    std::vector<fs::path> zips, copies;
    for (const auto& entry : fs::directory_iterator(Dir())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("RS_CORRUPT_", 0) == 0)
            (entry.path().extension() == ".zip" ? zips : copies).push_back(entry.path());
    }
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_TRUE(copies.empty());  // the copy went into the archive
    const std::string cmd = "unzip -tq '" + zips[0].string() + "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<unsigned char> fresh = Bytes();
    ASSERT_GE(fresh.size(), 4u);
    EXPECT_EQ(std::string(fresh.begin(), fresh.begin() + 4), "NVLP");
    HandlerLife last({{"BID", 10}}, {"R1", "R2"});
    EXPECT_EQ(last.Get("R1", "BID"), "3");
}

// A column that must grow while the file opens moves every row's value before the rows are
// checked: a row whose name area reaches past the row is dropped alone first.
TEST_F(PersistTest, RowWhoseNameLeavesNoRoomForTheColumnsIsDroppedBeforeAColumnGrows) {
    {
        HandlerLife life({{"BID", 10}}, {"R1", "R2"});
        life.Set("R1", "BID", "1");
        life.Set("R2", "BID", "2");
    }
    std::vector<unsigned char> b = Bytes();
    const std::uint32_t W = U32(b, 8);
    Put32(b, 2 * W + 4, 0x64000000u);  // R2's name area
    WriteBytes(b);
    HandlerLife life({{"BID", 30}}, {"R1", "R2"});
    EXPECT_EQ(life.Get("R1", "BID"), "1");
    EXPECT_TRUE(life.Get("R2", "BID").empty());
    EXPECT_TRUE(Logged("Checksum error in row of handler persistence file for record []."));
    life.Set("R2", "BID", "3");
    EXPECT_EQ(life.Get("R2", "BID"), "3");
}

// A named column smaller than its trailer holds no value: the file is purged, not resized.
TEST_F(PersistTest, ColumnSmallerThanItsTrailerPurgesTheFile) {
    { HandlerLife life({{"BID", 10}}, {"R1"}); }
    std::vector<unsigned char> b = Bytes();
    Put32(b, 28 + 4 + 4 + 4, 0);  // BID's column size; "BID" has a name area of 4
    Put32(b, 4, Sum(b, 8, U32(b, 8) - 8));
    WriteBytes(b);
    HandlerLife life({{"BID", 10}}, {"R1"});
    EXPECT_TRUE(Logged("A field in the persistence file [BID] has an invalid length [0] !"));
    life.Set("R1", "BID", "5");
    EXPECT_EQ(life.Get("R1", "BID"), "5");
}

TEST_F(PersistTest, EmptyFileIsReplaced) {
    fs::create_directories(Dir());
    WriteBytes({});
    HandlerLife life({{"BID", 10}}, {"R1"});
    life.Set("R1", "BID", "4");
    const std::vector<unsigned char> b = Bytes();
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "NVLP");
}

TEST_F(PersistTest, NewerHandlerDataVersionInFileIsPurged) {
    { HandlerLife life({{"BID", 10}}, {"R1"}); }
    std::vector<unsigned char> b = Bytes();
    b[24] = 2;  // custom data version 2; the handler reports 0
    Put32(b, 4, Sum(b, 8, U32(b, 8) - 8));
    WriteBytes(b);
    HandlerLife life({{"BID", 10}}, {"R1"});
    EXPECT_TRUE(Logged("has a higher version [2] than the latest supported [0]"));
    const std::vector<unsigned char> b2 = Bytes();
    ASSERT_GE(b2.size(), 4u);
    EXPECT_EQ(std::string(b2.begin(), b2.begin() + 4), "NVLP");
}

// A file of table schema 1, written before the introducer existed.
std::vector<unsigned char> SchemaOneFile(std::uint32_t W) {
    std::vector<unsigned char> b(static_cast<std::size_t>(W) * 2, 0);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    const std::uint32_t S = 10 + 5;
    put(4, W);
    put(12, 2);  // rows
    put(16, 2);  // used rows
    b[22] = 1;   // table schema
    put(24, 4);  // entry: area 4, "BID", column 0, size S
    std::memcpy(&b[28], "BID", 3);
    put(32, 0);
    put(36, S);
    put(8, 40);  // used bytes
    put(W + 4, 4);
    std::memcpy(&b[W + 8], "R1", 2);
    std::memcpy(&b[W + 12], "12.5", 4);
    put(W + 12 + S - 4, 16);  // hint
    std::uint32_t sum = 0;
    btl::Checksum(&b[W + 4], W - 4, &sum);
    put(W, sum);
    btl::Checksum(&b[4], W - 4, &sum);
    put(0, sum);
    return b;
}

TEST_F(PersistTest, SchemaOneFileIsUpgradedToThree) {
    fs::create_directories(Dir());
    WriteBytes(SchemaOneFile(256));
    HandlerLife life({{"BID", 10}}, {"R1"});
    EXPECT_EQ(life.Get("R1", "BID"), "12.5");
    EXPECT_TRUE(Logged("Detected persistence file created with an older schema [1]"));
    EXPECT_TRUE(Logged("Upgraded persistence file from version [1] to [3]."));
    life.persist->FlushPersistentData(*life.recordSet);
    const std::vector<unsigned char> b = Bytes();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "NVLP");
    EXPECT_EQ(b[26], 3);
    EXPECT_EQ(U32(b, 28 + 4 + 8), 23u);  // BID's column in the schema 3 size
    EXPECT_EQ(U32(b, 4), Sum(b, 8, U32(b, 8) - 8));
}

TEST_F(PersistTest, ConsolidationRebuildsTheFileAndKeepsRowsOfAbsentRecords) {
    {
        HandlerLife life({{"BID", 10}}, {"R1", "R2", "GONE"}, {}, 0, true, true);
        life.Set("R1", "BID", "1.5");
        life.Set("GONE", "BID", "7");
    }
    {
        // GONE is not in this model: its row waits, unmatched, for a record of its name.
        HandlerLife life({{"BID", 10}}, {"R1", "R2"}, {}, 0, true, true);
        life.Set("R2", "BID", "2.5");
        life.persist->ConsolidateTable(*life.recordSet, true);
        EXPECT_TRUE(Logged("Consolidating handler persistence table ["));
        EXPECT_FALSE(fs::exists(File().string() + ".old"));
        EXPECT_EQ(life.Table().GetState(), CInputHandlerPersistTable::eReady);
        life.Set("R1", "BID", "1.75");
    }
    HandlerLife again({{"BID", 10}}, {"R1", "R2", "GONE"}, {}, 0, true, true);
    EXPECT_EQ(again.Get("R1", "BID"), "1.75");
    EXPECT_EQ(again.Get("R2", "BID"), "2.5");
    EXPECT_EQ(again.Get("GONE", "BID"), "7");
}

TEST_F(PersistTest, NamesStayInsideTheCacheFolder) {
    nvldata::CData data(true);
    nvldata::CHandler& handler = data.Handlers().Add("../a:b?");
    TestHost host(data, handler);
    CInputHandlerPersist persist(host, 1024, 2, 2.0, 2500);
    EXPECT_EQ(fs::path(persist.GetPersistenceDirectory()).filename(), ".._a_b_");
    EXPECT_EQ(format::SafeName(".."), "___");
    EXPECT_EQ(format::SafeName("x\\y/z*\"<>|"), "x_y_z_____");
}

}  // namespace
}  // namespace persisttest
