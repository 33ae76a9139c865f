#include <gtest/gtest.h>

#include "PLXPageStripEngine/GCBitVec.h"
#include "PLXPageStripEngine/PageStripDef.h"

namespace {

TEST(DefinitionModel, NewDefinitionHasBlankImageAndCountsDescriptorIds) {
    CPageStripDef def(80, 24);
    ASSERT_EQ(def.GetImgVec().size(), 24u);
    EXPECT_EQ(def.GetImage(23), qz::QZString(' ', 80));
    EXPECT_THROW(def.GetImage(24), qz::QZBoundsErr);
    EXPECT_FALSE(def.HasRegions());
    EXPECT_EQ(def.GetNextDescID(), 0);
    EXPECT_EQ(def.GetNextDescID(), 1);
}

TEST(DefinitionModel, RegionPlacementRefusesOverlapAndLeavingThePage) {
    CPageStripDef def(80, 24);
    CExtractRegion* a = def.AddRegion(0, 0, 10, 5);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(def.AddRegion(10, 0, 5, 5), nullptr) << "edge to edge is allowed";
    EXPECT_EQ(def.AddRegion(9, 4, 5, 5), nullptr) << "one shared cell is refused";
    CExtractRegion* b = def.AddRegion(30, 10, 5, 5);
    struct Case {
        int x, y, w, h, force, expect;
    } cases[] = {
        {30, 10, 0, 5, 1, 0},  // zero width, even forced
        {76, 10, 5, 5, 1, 0},  // one beyond the right edge
        {-1, 10, 5, 5, 0, 0},  // negative
        {5, 0, 5, 5, 0, 0},    // overlaps a
        {5, 0, 5, 5, 1, 1},    // forced over a
        {75, 19, 5, 5, 0, 1},  // bottom right corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(def.SetRegionPosition(b, c.x, c.y, c.w, c.h, c.force), c.expect)
            << c.x << "," << c.y << "," << c.w << "," << c.h;
}

TEST(DefinitionModel, RegionResizeClipsItsDescriptors) {
    CExtractRegion r(10, 10, 20, 5);
    for (int y = 0; y < 5; ++y) ASSERT_NE(r.AddRow(y, y), nullptr);
    EXPECT_EQ(r.AddRow(9, 2), nullptr);
    ASSERT_NE(r.AddCol(10, 0, 5), nullptr);
    CColDesc* wide = r.AddCol(11, 5, 5);
    EXPECT_EQ(r.AddCol(12, 4, 2), nullptr);
    EXPECT_EQ(r.SetRowPosition(r.FindRowDesc(0), 5), 0);
    EXPECT_EQ(r.SetColPosition(wide, 5, 40), 1) << "a band past the region's edge is accepted";
    r.SetPosition(10, 10, 8, 3);
    EXPECT_EQ(r.GetRowDescs().size(), 3u);
    EXPECT_EQ(r.FindRowDesc(3), nullptr);
    EXPECT_EQ(wide->GetWidth(), 3);
    r.SetPosition(10, 10, 0, 3);
    EXPECT_EQ(r.GetX(), 9);
    EXPECT_EQ(r.GetWidth(), 1);
    EXPECT_EQ(r.GetColDescs().size(), 1u);
}

TEST(DefinitionModel, SetSizeClipsRegionsAndImage) {
    CPageStripDef def(80, 24);
    def.AddRegion(0, 0, 10, 10);
    def.AddRegion(40, 0, 10, 10);
    def.SetSize(45, 5);
    ASSERT_EQ(def.GetExtractRegions().size(), 2u);
    EXPECT_EQ(def.GetExtractRegions()[1]->GetWidth(), 5);
    EXPECT_EQ(def.GetExtractRegions()[0]->GetHeight(), 5);
    def.SetSize(0, 0);
    EXPECT_EQ(def.GetWidth(), 1);
    EXPECT_EQ(def.GetExtractRegions().size(), 1u);
    ASSERT_EQ(def.GetImgVec().size(), 1u);
    EXPECT_EQ(def.GetImage(0), " ");
}

TEST(DefinitionModel, PrepareChecksLabelStructure) {
    const char* twoLabelRows =
        "Multiple label rows found. Only one label row is allowed in an extract region.";
    const char* noLabelRow =
        "No label row found. Column is configured to have its label extracted from an "
        "intersecting row, but there are no label rows.";
    const char* twoLabelCols =
        "Multiple label columns found. Only one label column is allowed in an extract region.";
    struct Case {
        const char* name;
        int labelRows, labelCols;
        bool staticRowLabels;
        const char* error;
    } cases[] = {
        {"linked", 1, 1, false, nullptr},
        {"two label rows", 2, 1, false, twoLabelRows},
        {"no label row", 0, 1, false, noLabelRow},
        {"two label cols, extracted rows", 1, 2, false, twoLabelCols},
        {"two label cols, static rows", 1, 2, true, nullptr},
    };
    for (const Case& c : cases) {
        CPageStripDef def(80, 24);
        CExtractRegion* r = def.AddRegion(0, 0, 80, 10);
        int y = 0, x = 0;
        for (int i = 0; i < c.labelRows; ++i) r->AddRow(def.GetNextDescID(), y++)->HasLabel(0);
        CRowDesc* data = r->AddRow(def.GetNextDescID(), y++);
        if (c.staticRowLabels) {
            data->GetLabel()->SetType(CLabel::eStatic);
            data->GetLabel()->SetStaticText("EUR");
        }
        CColDesc* firstLabelCol = nullptr;
        for (int i = 0; i < c.labelCols; ++i) {
            CColDesc* col = r->AddCol(def.GetNextDescID(), x, 5);
            col->HasLabel(0);
            if (!firstLabelCol) firstLabelCol = col;
            x += 5;
        }
        CColDesc* dataCol = r->AddCol(def.GetNextDescID(), x, 5);
        CPSDError err;
        const int ok = def.Prepare(err);
        if (c.error == nullptr) {
            EXPECT_EQ(ok, 1) << c.name << ": " << err.GetText().data();
            if (!c.staticRowLabels) {
                EXPECT_EQ(data->GetLabel()->GetSourceID(), firstLabelCol->GetID()) << c.name;
            }
            EXPECT_EQ(dataCol->GetLabel()->GetSourceID(), r->GetRowDescs()[0]->GetID()) << c.name;
        } else {
            EXPECT_EQ(ok, 0) << c.name;
            EXPECT_STREQ(err.GetText().data(), c.error) << c.name;
            EXPECT_EQ(err.GetRegion(), r) << c.name;
        }
    }
}

TEST(DefinitionModel, LabelSwitchingReplacesExtracts) {
    CExtractRegion r(0, 0, 10, 10);
    CRowDesc* row = r.AddRow(1, 0);
    EXPECT_EQ(row->GetExtract(), nullptr) << "columns carry the extracts";
    row->HasLabel(0);
    ASSERT_NE(row->GetExtract(), nullptr);
    EXPECT_EQ(row->GetExtract()->GetRuleID(), 0);
    row->HasLabel(1);
    EXPECT_EQ(row->GetLabel()->GetSourceID(), -1);
    EXPECT_EQ(row->GetExtract()->GetRuleID(), 1);
    r.SetExSpecCols();
    CColDesc* col = r.AddCol(2, 0, 3);
    r.SetExSpecRows();
    EXPECT_EQ(col->GetExtract(), nullptr);
    EXPECT_NE(row->GetExtract(), nullptr);
}

TEST(DefinitionModel, SplitStaticStringTable) {
    struct Case {
        const char* text;
        std::vector<std::string> values;
    } cases[] = {
        {"", {""}},
        {",", {}},
        {"BID,ASK", {"BID", "ASK"}},
        {",BID,,ASK,", {"BID", "ASK"}},
        {" BID , ASK", {" BID ", " ASK"}},
    };
    for (const Case& c : cases) {
        CTextVec out{"stale"};
        SplitStaticString(c.text, out);
        std::vector<std::string> got;
        for (const auto& v : out) got.emplace_back(v.data(), v.length());
        EXPECT_EQ(got, c.values) << "[" << c.text << "]";
    }
}

TEST(DefinitionModel, MappingsMatchWholeTextAndLaterWins) {
    CExtract e("Base", 1);
    e.AddMapping("N/A", "first");
    e.AddMapping("N/A", "second");
    CTextVec v{"N/A", "n/a", "N/A ", "x"};
    e.Map(v);
    EXPECT_EQ(v[0], "N/A") << "no effect before Prepare";
    e.Prepare();
    e.Map(v);
    EXPECT_EQ(v[0], "second");
    EXPECT_EQ(v[1], "n/a");
    EXPECT_EQ(v[2], "N/A ");
    EXPECT_EQ(v[3], "x");
}

TEST(DefinitionModel, DeletingNamingCellRemovesItsElements) {
    CPageStripDef def(80, 24);
    CExtractRegion* r = def.AddRegion(0, 0, 10, 10);
    CNamingCell* cell = def.AddNamingCell(def.GetNextDescID(), 50, 0, 10, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(def.AddNamingCell(def.GetNextDescID(), 55, 0, 10, 1), nullptr);
    EXPECT_EQ(def.FindNamingCell(cell->GetIdentifier().data()), cell);
    EXPECT_NE(cell->GetExtract(), nullptr);
    r->GetRecordNaming()->AddElement(cell);
    r->GetFieldNaming()->AddElement(cell);
    EXPECT_TRUE(r->GetRecordNaming()->UsesNamingCell(cell));
    EXPECT_EQ(def.DeleteNamingCell(cell), 1);
    EXPECT_EQ(r->GetRecordNaming()->GetElementCount(), 1u);
    EXPECT_EQ(r->GetFieldNaming()->GetElementCount(), 1u);
}

TEST(BitVec, RangesAndOverlap) {
    GCBitVec v(33);
    EXPECT_EQ(v.GetWordCount(), 2u);
    v.SetBit(33, 1);
    EXPECT_EQ(v.TestBitRange(32, 40), 1);
    EXPECT_EQ(v.TestBitRange(0, 32), 0);
    EXPECT_EQ(v.TestBitRange(34, 400), 0) << "bits beyond the vector count as clear";
    GCBitVec w(100);
    w.SetBitRange(5, 70, 1);
    EXPECT_EQ(w.TestBit(4), 0);
    EXPECT_EQ(w.TestBit(5), 1);
    EXPECT_EQ(w.TestBit(70), 1);
    EXPECT_EQ(w.TestBit(71), 0);
    w.ClearBitRange(6, 69);
    EXPECT_EQ(w.TestBitRange(6, 69), 0);
    GCBitVec one(32);
    one.SetBit(1, 1);
    GCBitVec two(64);
    two.SetBit(40, 1);
    EXPECT_EQ(one.IsAnyOverlap(two), 0) << "only the first word is compared";
    two.SetBit(1, 1);
    EXPECT_EQ(two.IsAnyOverlap(one), 1);
}

}  // namespace
