// The page formatting configuration: equality, stream round trips in both encodings, older
// versions and damaged streams.

#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLException.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

CPFSFormatDef Fmt(int page, int row, int col, int len, int dp = 2) {
    return CPFSFormatDef(page, row, col, len, 0, 0, 2, 1, dp);
}

std::unique_ptr<CPFSPageGroupDef> SampleGroup() {
    auto group =
        std::make_unique<CPFSPageGroupDef>("GRP", "CHAIN", 1, "SEG", 0, 2, 3, 2, 5, 7, 24, 80);
    for (int id = 0; id < 2; ++id) {
        auto* page = new CPFSPageDef(id, id == 0 ? "PAGE0" : "PAGE1");
        page->AddCellDef(new CPFSStaticCellDef("TITLE", Fmt(id, 0, 0, 10, 102)));
        page->AddCellDef(new CPFSRecordCellDef("EUR=", "BID", Fmt(id, 1, 0, 8)));
        page->AddCellDef(new CPFSChainCellDef(3, 1, "ASK", Fmt(id, 4, 10, 8)));
        group->AddPageDef(page);
    }
    return group;
}

std::vector<unsigned char> Binary(const CPFSPageGroupDef& group) {
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    out << group;
    return {bytes.GetData(), bytes.GetData() + bytes.GetSize()};
}

template <class T>
std::unique_ptr<T> ReadBinary(const std::vector<unsigned char>& bytes) {
    btl::BTLBinaryMemoryReader src(bytes.data(), bytes.size());
    btl::BTLBinaryInStream in(&src);
    T* p = nullptr;
    in >> p;
    return std::unique_ptr<T>(p);
}

// Writers for hand-made older streams.
struct Bytes {
    btl::BTLBinaryMemoryWriter mem;
    btl::BTLBinaryOutStream out{&mem};
    void Str(const char* s) {
        out.WriteUInt64(std::strlen(s));
        out.WriteBytes(s, std::strlen(s));
    }
    std::vector<unsigned char> Get() const {
        return {mem.GetData(), mem.GetData() + mem.GetSize()};
    }
};

TEST(PFSConfigDef, GroupRoundTripsInBinaryAndPortableForm) {
    auto group = SampleGroup();
    auto copy = ReadBinary<CPFSPageGroupDef>(Binary(*group));
    EXPECT_TRUE(*copy == *group);

    qz::CMemStreamBuf text(0, 0, 0);
    qz::CPortableOutputStream pout(text);
    pout << *group;
    const std::string hex = text.str();
    qz::CMemStreamBuf src(hex.data(), hex.size());
    qz::CPortableInputStream pin(src);
    CPFSPageGroupDef fromText;
    pin >> fromText;
    EXPECT_TRUE(fromText == *group);

    // The record set name is not streamed but takes part in equality.
    copy->SetRecordSetName("RS");
    EXPECT_FALSE(*copy == *group);
}

TEST(PFSConfigDef, EqualityNoticesEachKindOfDifference) {
    auto base = SampleGroup();
    auto other = SampleGroup();
    EXPECT_TRUE(*base == *other);
    CPFSPageGroupDef fewerPages("GRP", "CHAIN", 1, "SEG", 0, 2, 3, 2, 5, 7, 24, 80);
    EXPECT_FALSE(fewerPages == *base);
    CPFSPageGroupDef otherRows("GRP", "CHAIN", 1, "SEG", 0, 2, 3, 2, 5, 7, 25, 80);
    EXPECT_FALSE(otherRows == fewerPages);
    EXPECT_FALSE(CPFSChainCellDef(3, 1, "ASK", Fmt(0, 4, 10, 8)) ==
                 CPFSChainCellDef(3, 0, "ASK", Fmt(0, 4, 10, 8)));
    EXPECT_TRUE(
        CPFSStaticCellDef("A", Fmt(0, 0, 0, 1)).Equals(CPFSStaticCellDef("B", Fmt(0, 0, 0, 1))));
    EXPECT_FALSE(CPFSStaticCellDef("A", Fmt(0, 0, 0, 1)) ==
                 CPFSStaticCellDef("B", Fmt(0, 0, 0, 1)));
}

TEST(PFSConfigDef, ConfigurationStartsWithVersionAndCountAndPopsInOrder) {
    CPFSConfigDef config;
    config.AddPageGroupDef(new CPFSPageGroupDef("A", "", 0, "REC", 0, 0, 0, 1, 0, 0, 0, 0));
    config.AddPageGroupDef(new CPFSPageGroupDef("B", "", 0, "REC", 0, 0, 0, 1, 0, 0, 0, 0));
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    out << config;
    ASSERT_GE(bytes.GetSize(), 9u);
    EXPECT_EQ(bytes.GetData()[0], 5);
    uint64_t count = 0;
    std::memcpy(&count, bytes.GetData() + 1, 8);
    EXPECT_EQ(count, 2u);

    btl::BTLBinaryMemoryReader src(bytes.GetData(), bytes.GetSize());
    btl::BTLBinaryInStream in(&src);
    CPFSConfigDef read;
    in >> read;
    std::unique_ptr<CPFSPageGroupDef> a(read.PopPageGroupDef());
    std::unique_ptr<CPFSPageGroupDef> b(read.PopPageGroupDef());
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->GetGroupName(), "A");
    EXPECT_STREQ(b->GetGroupName(), "B");
    EXPECT_EQ(read.PopPageGroupDef(), nullptr);
}

TEST(PFSConfigDef, OlderVersionsKeepDefaultsAndRebuildChainKeys) {
    // Page group of version 2: no chain columns, page size, subject flag or link segment.
    Bytes group;
    group.out.WriteUChar(2);
    group.Str("OLD");
    group.Str("CH");
    for (int32_t v : {0, 1, 4, 9, 3}) group.out.WriteInt(v);
    group.out.WriteUInt64(0);
    auto g = ReadBinary<CPFSPageGroupDef>(group.Get());
    EXPECT_EQ(g->GetNumChainCols(), 1);
    EXPECT_EQ(g->GetPageRows(), 0);
    EXPECT_EQ(g->GetPageCols(), 0);
    EXPECT_EQ(g->GetUseFullSubj(), 0);
    EXPECT_STREQ(g->GetShortLinkRecSeg(), "REC");
    EXPECT_EQ(g->GetNumChainRows(), 4);

    // Format of version 1 has no decimal places.
    Bytes fmt;
    fmt.out.WriteUChar(1);
    for (int32_t v : {1, 2, 3, 4, 0, 0, 0, 0}) fmt.out.WriteInt(v);
    EXPECT_EQ(ReadBinary<CPFSFormatDef>(fmt.Get())->GetDp(), 4);

    // Chain cell of version 2: the stream's key is replaced by one built from the fields.
    Bytes cell;
    cell.out.WriteUChar(2);
    cell.out.WriteUChar(2);
    for (int32_t v : {1, 0, 0, 8, 0, 0, 0, 0, 2}) cell.out.WriteInt(v);
    cell.out.WriteInt(3);
    cell.Str("BID");
    cell.Str("stale");
    auto c = ReadBinary<CPFSChainCellDef>(cell.Get());
    EXPECT_STREQ(c->GetKey(), "01.03.00.BID");
    EXPECT_EQ(c->GetColId(), 0);
}

TEST(PFSConfigDef, PageNamesLoseSurroundingSpaces) {
    CPFSPageGroupDef group("G", "", 0, "REC", 0, 1, 0, 1, 0, 0, 1, 1);
    group.AddPageDef(new CPFSPageDef(0, "  PAGE A "));
    auto copy = ReadBinary<CPFSPageGroupDef>(Binary(group));
    EXPECT_STREQ(copy->GetPageDefs().first()->GetPageName(), "PAGE A");
}

TEST(PFSConfigDef, DateFormatTable) {
    EXPECT_EQ(GetDateFormatCount(), 6);
    EXPECT_STREQ(GetDateFormat(-3)->m_displayName, "DD/MM/YY");
    EXPECT_STREQ(GetDateFormat(-5)->m_timeFormat, "%d-%b-%y");
    EXPECT_STREQ(GetDateFormat(-8)->m_displayName, "DD/MM");
    EXPECT_EQ(GetDateFormat(-2), nullptr);
    EXPECT_EQ(GetDateFormat(-9), nullptr);
}

TEST(PFSConfigDef, DamagedStreamsThrowAndKeepWhatWasReadWhole) {
    const auto whole = Binary(*SampleGroup());
    // Every cut of the stream throws an underrun and leaks nothing.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        std::vector<unsigned char> part(whole.begin(), whole.begin() + cut);
        CPFSPageGroupDef* p = nullptr;
        btl::BTLBinaryMemoryReader src(part.data(), part.size());
        btl::BTLBinaryInStream in(&src);
        EXPECT_THROW(in >> p, btl::BTLBufferUnderrunException) << cut;
        delete p;
    }
    // Cut inside the second page: the first page was read whole and stays.
    std::vector<unsigned char> part(whole.begin(), whole.end() - 40);
    CPFSPageGroupDef* p = nullptr;
    btl::BTLBinaryMemoryReader src(part.data(), part.size());
    btl::BTLBinaryInStream in(&src);
    EXPECT_THROW(in >> p, btl::BTLBufferUnderrunException);
    std::unique_ptr<CPFSPageGroupDef> owned(p);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetPageDefs().entries(), 1u);

    // A hostile list count is refused before anything is allocated: beyond the bytes left it
    // is an underrun, beyond what a list can hold the list's length error.
    for (uint64_t count : {uint64_t{1} << 40, uint64_t{1} << 62}) {
        Bytes config;
        config.out.WriteUChar(5);
        config.out.WriteUInt64(count);
        CPFSConfigDef read;
        auto bytes = config.Get();
        btl::BTLBinaryMemoryReader hostile(bytes.data(), bytes.size());
        btl::BTLBinaryInStream hin(&hostile);
        try {
            hin >> read;
            ADD_FAILURE() << "count " << count << " accepted";
        } catch (const btl::BTLBufferUnderrunException&) {
            EXPECT_EQ(count, uint64_t{1} << 40);
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "list<T> too long");
        }
        EXPECT_EQ(read.GetPageGroupDefs().entries(), 0u);
    }
}

}  // namespace
