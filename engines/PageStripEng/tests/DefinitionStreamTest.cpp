#include <Brantel/BTLBinaryStream.h>
#include <gtest/gtest.h>

#include <random>

#include "PLXPageStripEngine/PageStripDefStream.h"
#include "PLXPageStripEngine/PageStripEngCfg.h"
#include "StripTestSupport.h"

namespace {

using striptest::ToText;

std::vector<unsigned char> ToBytes(const CPageStripDef& def) {
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    out << def;
    return std::vector<unsigned char>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

// Reads bytes as a definition file would be read.
std::unique_ptr<CPageStripDef> FromBytes(const std::vector<unsigned char>& b, size_t n) {
    btl::BTLBinaryMemoryReader src(b.data(), n);
    btl::BTLBinaryInStream in(&src);
    CPageStripDef* def = reinterpret_cast<CPageStripDef*>(1);
    in >> def;
    return std::unique_ptr<CPageStripDef>(def);
}

// A definition in the layout of an older version: one 10 by 3 page, one region with a static
// naming element, one row with a static label and a rule 1 extract (with what the version
// stores of it), no columns.
std::vector<unsigned char> OldForm(int version) {
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    auto text = [&](const char* s) { qz::operator<<(out, qz::QZString(s)); };
    out.WriteUChar(static_cast<unsigned char>(version));
    out.WriteInt(10);
    out.WriteInt(3);
    out.WriteSize(1);  // regions
    for (int v : {1, 0, 8, 3}) out.WriteInt(v);
    for (int naming = 0; naming < 2; ++naming) {
        out.WriteSize(1);
        out.WriteInt(CNamingElement::eStatic);
        text("X,Y");
        if (version >= 7) out.WriteInt(-1);
    }
    out.WriteSize(1);  // rows
    out.WriteInt(4);
    out.WriteInt(1);
    out.WriteInt(1);  // label present
    out.WriteInt(CLabel::eStatic);
    out.WriteInt(0);
    text("EUR");
    out.WriteInt(1);  // extract present
    text("Base");
    out.WriteInt(1);
    if (version == 4) {
        out.WriteSize(2);
        text("old");
        text("texts");
    }
    if (version >= 5) {
        out.WriteSize(1);
        text("*");
    }
    if (version >= 6) {
        out.WriteSize(1);
        text("N/A");
        text("");
    }
    out.WriteSize(0);  // columns
    out.WriteInt(0);   // rows carry the extracts
    out.WriteInt(5);   // next descriptor ID
    if (version >= 3) {
        out.WriteSize(3);
        for (const char* row : {"0123456789", "abcdefghij", "          "}) text(row);
    }
    if (version >= 7) out.WriteSize(0);
    return std::vector<unsigned char>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

TEST(DefinitionStream, NewDefinitionHasItsDocumentedSize) {
    CPageStripDef def(80, 24);
    EXPECT_EQ(ToBytes(def).size(), 2149u);
    const std::string text = ToText(def);
    EXPECT_EQ(text.size(), 4298u);
    EXPECT_EQ(text.substr(0, 42 + 16 + 16),
              "075000000018000000000000000000000000000000"
              "1800000000000000"
              "5000000000000000");
}

TEST(DefinitionStream, EveryVersionFromZeroToSevenReads) {
    for (int version = 0; version <= 7; ++version) {
        SCOPED_TRACE(version);
        const auto bytes = OldForm(version);
        auto def = FromBytes(bytes, bytes.size());
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->GetWidth(), 10);
        EXPECT_EQ(def->PeekNextDescID(), 5);
        ASSERT_EQ(def->GetImgVec().size(), 3u);
        EXPECT_EQ(def->GetImage(0), version >= 3 ? "0123456789" : "          ");
        const CExtractRegion& r = *def->GetExtractRegions().at(0);
        EXPECT_EQ(r.GetRecordNaming()->GetElement(0)->GetNamingCellID(), -1);
        EXPECT_TRUE(r.IsExSpecRows());
        const CRowDesc& row = *r.GetRowDescs().at(0);
        EXPECT_EQ(row.GetLabel()->GetStatic(), "EUR");
        ASSERT_NE(row.GetExtract(), nullptr);
        EXPECT_EQ(row.GetExtract()->GetParams().size(), version >= 5 ? 1u : 0u);
        EXPECT_EQ(row.GetExtract()->GetMappings().size(), version >= 6 ? 1u : 0u);
        EXPECT_TRUE(def->GetNamingCells().empty());
    }
}

TEST(DefinitionStream, WrittenDefinitionReadsBackEqual) {
    auto def = striptest::QuoteDef();
    CNamingCell* cell = def->AddNamingCell(def->GetNextDescID(), 50, 0, 10, 2);
    cell->SetIdentifier("Title");
    cell->GetExtract()->AddMapping("a", "b");
    CExtractRegion* r = def->GetExtractRegions()[0].get();
    r->GetRecordNaming()->AddElement(cell);
    r->GetColDescs()[1]->GetExtract()->GetParams().push_back("*");
    def->GetImgVec()[0] = "Quotes";

    CPageStripDef* back = nullptr;
    CPageStripDef::fromString(back, ToText(*def).c_str());
    std::unique_ptr<CPageStripDef> owned(back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ToText(*back), ToText(*def)) << "written again byte for byte";
    EXPECT_EQ(back->GetNamingCells()[0]->GetIdentifier(), "Title");
    EXPECT_EQ(back->GetExtractRegions()[0]->GetRecordNaming()->GetElement(1)->GetNamingCellID(),
              cell->GetID());
}

TEST(DefinitionStream, RowWithoutLabelOrExtractIsIdYAndTwoZeros) {
    CRowDesc row(7, 3);
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    out << row;
    const unsigned char expect[] = {7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(bytes.GetSize(), sizeof expect);
    EXPECT_EQ(0, std::memcmp(bytes.GetData(), expect, sizeof expect));
}

TEST(DefinitionStream, NewerVersionReadsAsNullWithoutReadingFurther) {
    std::vector<unsigned char> bytes = {8, 1, 2, 3};
    btl::BTLBinaryMemoryReader src(bytes.data(), bytes.size());
    btl::BTLBinaryInStream in(&src);
    CPageStripDef* def = nullptr;
    in >> def;
    EXPECT_EQ(def, nullptr);
    EXPECT_EQ(src.GetRemaining(), 3u);
}

TEST(DefinitionStream, EveryTruncationThrowsAndLeavesNothing) {
    auto def = striptest::QuoteDef();
    def->AddNamingCell(def->GetNextDescID(), 50, 0, 10, 2)->GetExtract()->AddMapping("a", "b");
    const auto bytes = ToBytes(*def);
    for (size_t n = 0; n < bytes.size(); ++n) {
        btl::BTLBinaryMemoryReader src(bytes.data(), n);
        btl::BTLBinaryInStream in(&src);
        CPageStripDef* got = reinterpret_cast<CPageStripDef*>(1);
        EXPECT_THROW(in >> got, btl::BTLBufferUnderrunException) << n;
        EXPECT_EQ(got, nullptr) << n;
    }
    EXPECT_NE(FromBytes(bytes, bytes.size()), nullptr);
}

TEST(DefinitionStream, CountsAndSizesBeyondTheirCapsAreRefusedBeforeAllocating) {
    auto header = [](int w, int h) {
        btl::BTLBinaryMemoryWriter* bytes = new btl::BTLBinaryMemoryWriter;
        btl::BTLBinaryOutStream out(bytes);
        out.WriteUChar(7);
        out.WriteInt(w);
        out.WriteInt(h);
        return std::unique_ptr<btl::BTLBinaryMemoryWriter>(bytes);
    };
    auto read = [](btl::BTLBinaryMemoryWriter& b) {
        btl::BTLBinaryMemoryReader src(b.GetData(), b.GetSize());
        btl::BTLBinaryInStream in(&src);
        CPageStripDef* def = nullptr;
        in >> def;
        delete def;
    };
    {
        auto b = header(80, 24);
        btl::BTLBinaryOutStream(b.get()).WriteSize(uint64_t{1} << 40);
        EXPECT_THROW(read(*b), CPageStripDefFormatException);
    }
    {
        auto b = header(80, 24);
        btl::BTLBinaryOutStream(b.get()).WriteSize(1000);  // 1000 regions in no bytes
        EXPECT_THROW(read(*b), btl::BTLBufferUnderrunException);
    }
    for (auto [w, h] : {std::pair{0, 24}, {80, -1}, {100000, 100000}}) {
        auto b = header(w, h);
        EXPECT_THROW(read(*b), CPageStripDefFormatException) << w << "x" << h;
    }
    {
        // An old version whose blank image would be huge.
        btl::BTLBinaryMemoryWriter b;
        btl::BTLBinaryOutStream out(&b);
        out.WriteUChar(2);
        out.WriteInt(1 << 30);
        out.WriteInt(1 << 30);
        EXPECT_THROW(read(b), CPageStripDefFormatException);
    }
}

// Random damage to a valid definition: the reader either reads it or throws one of its two
// exceptions, and whatever it reads can be checked and stripped without harm.
TEST(DefinitionStream, SeededFuzzNeverCrashesTheReader) {
    striptest::LogCapture log;
    striptest::Rules rules;
    auto def = striptest::QuoteDef();
    def->AddNamingCell(def->GetNextDescID(), 50, 0, 10, 2);
    for (size_t i = 0; i < striptest::QuotePage().size(); ++i)
        def->GetImgVec()[i] = striptest::QuotePage()[i].c_str();
    const auto good = ToBytes(*def);
    std::mt19937 rng(20261217);
    int read = 0;
    for (int iter = 0; iter < 400; ++iter) {
        auto bytes = good;
        const int hits = 1 + static_cast<int>(rng() % 6);
        for (int h = 0; h < hits; ++h) {
            const size_t at = rng() % bytes.size();
            switch (rng() % 3) {
                case 0:
                    bytes[at] = static_cast<unsigned char>(rng());
                    break;
                case 1:
                    bytes[at] ^= static_cast<unsigned char>(1u << (rng() % 8));
                    break;
                default:
                    bytes.resize(at);
                    break;
            }
            if (bytes.empty()) break;
        }
        std::string hex;
        for (unsigned char c : bytes) {
            hex += "0123456789ABCDEF"[c >> 4];
            hex += "0123456789ABCDEF"[c & 15];
        }
        CPageStripEngCfg cfg("fuzz", hex, {}, 1);
        if (cfg.GetPSD() != nullptr) ++read;
    }
    EXPECT_GT(read, 0);
}

}  // namespace
