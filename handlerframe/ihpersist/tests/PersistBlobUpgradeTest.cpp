// A handler whose private record data rose to a new version: every record blob of the file is
// shown to the handler as written (preflight) before any of them is converted (upgrade), on a
// file written by an earlier life of the handler.
#include "PersistTestSupport.h"

namespace persisttest {
namespace {

using Call = RecordBlobs::Call;
using Fields = std::vector<HandlerLife::Field>;

// The first life writes blob `fill` of each record (R2 added after R1, so its row comes
// later) with the handler at version 1.
void WriteVersionOne(std::uint32_t size, const std::map<std::string, std::string>& fill) {
    RecordBlobs blobs{1, {{1, size}}};
    HandlerLife life(Fields{{"BID", 10}}, {"R1", "R2"}, {}, 0, false, false, &blobs);
    for (const auto& [name, bytes] : fill) {
        nvldata::CRecord& record = life.recordSet->Records().GetByName(name);
        unsigned char* blob = life.Table().GetRecordBlob(record);
        ASSERT_NE(blob, nullptr);
        std::memcpy(blob, bytes.data(), size);
        life.Table().UpdateRowChecksum(record);
    }
    life.Set("R1", "BID", "12.5");
    EXPECT_TRUE(blobs.blobCalls.empty());
}

std::string Padded(std::string bytes, std::size_t size) {
    bytes.resize(size, '\0');
    return bytes;
}

TEST_F(PersistTest, LargerBlobsArePreflightedAsWrittenThenUpgradedInTheRebuiltFile) {
    WriteVersionOne(4, {{"R1", "AAAA"}, {"R2", "BBBB"}});
    // R2 is gone from the model; dynamic records keep its row for its return.
    RecordBlobs blobs{2, {{1, 4}, {2, 8}}};
    blobs.preflightStamp = "P";
    HandlerLife life(Fields{{"BID", 10}}, {"R1"}, {}, 0, true, false, &blobs);

    const std::vector<Call> expected = {
        {"preflight", "R1", "AAAA", 4, 2, 1},
        {"preflight", "R2", "BBBB", 4, 2, 1},
        {"upgrade", "R1", Padded("PAAA", 8), 8, 2, 1},
        {"upgrade", "R2", Padded("PBBB", 8), 8, 2, 1},
    };
    EXPECT_EQ(blobs.blobCalls, expected);
    EXPECT_EQ(life.Get("R1", "BID"), "12.5");
    const unsigned char* blob =
        life.Table().GetRecordBlob(life.recordSet->Records().GetByName("R1"));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob), 8), Padded("PAAA", 8));
    EXPECT_EQ(life.Table().GetFileDataVersion(), 2);
}

TEST_F(PersistTest, BlobsOfUnchangedSizeArePreflightedThenUpgradedInPlace) {
    WriteVersionOne(4, {{"R1", "AAAA"}, {"R2", "BBBB"}});
    RecordBlobs blobs{2, {{1, 4}, {2, 4}}};
    blobs.preflightStamp = "PP";
    {
        HandlerLife life(Fields{{"BID", 10}}, {"R1", "R2"}, {}, 0, false, false, &blobs);
        const std::vector<Call> expected = {
            {"preflight", "R1", "AAAA", 4, 2, 1},
            {"preflight", "R2", "BBBB", 4, 2, 1},
            {"upgrade", "R1", "PPAA", 4, 2, 1},
            {"upgrade", "R2", "PPBB", 4, 2, 1},
        };
        EXPECT_EQ(blobs.blobCalls, expected);
        EXPECT_EQ(life.Table().GetFileDataVersion(), 2);
    }
    // The converted blobs were kept with valid row checksums, and nothing is upgraded again.
    blobs.blobCalls.clear();
    HandlerLife again(Fields{{"BID", 10}}, {"R1", "R2"}, {}, 0, false, false, &blobs);
    EXPECT_TRUE(blobs.blobCalls.empty());
    EXPECT_EQ(again.Get("R1", "BID"), "12.5");
    const unsigned char* blob =
        again.Table().GetRecordBlob(again.recordSet->Records().GetByName("R2"));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob), 4), "PPBB");
}

TEST_F(PersistTest, WithoutRecordBlobsThePreflightSeesEveryRowAndNothingIsUpgraded) {
    WriteVersionOne(0, {});
    RecordBlobs blobs{2, {}};
    HandlerLife life(Fields{{"BID", 10}}, {"R1", "R2"}, {}, 0, false, false, &blobs);
    const std::vector<Call> expected = {
        {"preflight", "R1", "<null>", 0, 2, 1},
        {"preflight", "R2", "<null>", 0, 2, 1},
    };
    EXPECT_EQ(blobs.blobCalls, expected);
    EXPECT_EQ(life.Get("R1", "BID"), "12.5");
}

}  // namespace
}  // namespace persisttest
