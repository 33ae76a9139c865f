#include "DynamicAreaBuilder.h"

#include "PageComposer/AreaLookup.h"

#include <PlexaroCore/Data.h>
#include <PlexaroCore/Handler.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace nvl::pagebuilder;
using Area = CPageBuilderLayoutProps::DynamicArea;

namespace {

Area MakeArea(int id, int link, int row = 1, int col = 0, int width = 10) {
    Area area;
    area.id = id;
    area.link = link;
    area.position.row = row;
    area.position.col = col;
    area.width = width;
    area.height = 2;
    return area;
}

std::vector<std::vector<unsigned>> ChainIds(const AreaChains& chains) {
    std::vector<std::vector<unsigned>> out;
    for (const auto& chain : chains) {
        out.emplace_back();
        for (const auto& t : chain) out.back().push_back(t.id);
    }
    return out;
}

TEST(AreaChains, LinksGiveOneChainPerGroupInLinkOrder) {
    nvldata::CData data(true);
    nvldata::CHandler& handler = data.Handlers().Add("H");
    using Chains = std::vector<std::vector<unsigned>>;
    const struct {
        const char* name;
        std::vector<Area> areas;
        Chains expected;
    } cases[] = {
        {"X links Y, Z links X", {MakeArea(1, 2), MakeArea(2, -1), MakeArea(3, 1)}, {{3, 1, 2}}},
        {"broken link ends the chain", {MakeArea(1, 7), MakeArea(2, -1)}, {{1}, {2}}},
        {"cycle stops", {MakeArea(1, 2), MakeArea(2, 1)}, {{1, 2}}},
        {"self link", {MakeArea(4, 4)}, {{4}}},
        {"two lead to one", {MakeArea(1, 3), MakeArea(2, 3), MakeArea(3, -1)}, {{1, 3}, {2, 3}}},
    };
    for (const auto& c : cases) {
        CDynamicAreaBuilder builder(handler);
        builder.BuildAreaChains(c.areas);
        EXPECT_EQ(ChainIds(builder.GetChains()), c.expected) << c.name;
    }
}

TEST(AreaChains, LookupsFollowTheChainRules) {
    DynamicAreas areas{MakeArea(1, -1), MakeArea(2, 1)};
    EXPECT_EQ(FindAreaById(areas, 2), areas.begin() + 1);
    EXPECT_EQ(FindAreaById(areas, 9), areas.end());
    EXPECT_EQ(FindAreaByLink(areas, 1), areas.begin() + 1);
    EXPECT_EQ(FindAreaByLink(areas, -1), areas.end());  // even though area 1 has link -1
}

TEST(AreaChains, AreaTakesRegionsUpToItsLastColumnInclusive) {
    const std::vector<Area> areas{MakeArea(1, -1, 3, 5, 10)};
    EXPECT_NE(FindAreaAt(areas, 3, 5), nullptr);
    EXPECT_NE(FindAreaAt(areas, 3, 15), nullptr);
    EXPECT_EQ(FindAreaAt(areas, 3, 16), nullptr);
    EXPECT_EQ(FindAreaAt(areas, 4, 6), nullptr);  // one row lower: the page
}

class PieceRecorder : public IStaticTextSink {
public:
    void AddRecordSetStaticText(nvldata::CRecordSet&, std::int32_t row, std::uint32_t column,
                                const std::string& text) override {
        pieces.push_back("page " + std::to_string(column) + " " + text);
    }
    void AddRecordStaticText(nvldata::CRecord&, std::int32_t row, std::uint32_t column,
                             const std::string& text) override {
        pieces.push_back("record " + std::to_string(column) + " " + text);
    }
    void AddAreaStaticText(std::uint32_t areaId, std::uint32_t column,
                           const std::string& text) override {
        pieces.push_back("area" + std::to_string(areaId) + " " + std::to_string(column) + " " +
                         text);
    }
    std::vector<std::string> pieces;
};

TEST(StaticTextRows, RowsSplitIntoPiecesForThePageAndTheAreas) {
    nvldata::CData data(true);
    nvldata::CHandler& handler = data.Handlers().Add("H");
    nvldata::CRecordSet& rs = handler.RecordSets().Add("PAGES");
    CPageBuilderLayoutProps::Config layout;
    layout.areas = {MakeArea(7, -1, 1, 3, 4)};
    using Pieces = std::vector<std::string>;
    const struct {
        const char* name;
        bool areaRow;
        std::string text;
        Pieces expected;
    } cases[] = {
        {"two words", false, "AB  CD", {"page 0 AB", "page 4 CD"}},
        {"word runs into the area", true, "ABCDEF", {"page 0 ABC", "area7 3 DEF"}},
        {"word runs out of the area", true, "   DEFGHIJ", {"area7 3 DEFGH", "page 8 IJ"}},
        {"area flag off", false, "ABCDEF", {"page 0 ABCDEF"}},
        {"only spaces", true, "    ", {}},
        {"empty", true, "", {}},
        {"wide characters count columns",
         false,
         "\xe6\x97\xa5 X",
         {"page 0 \xe6\x97\xa5", "page 3 X"}},
        {"invalid UTF-8 keeps what came before", false, "AB \xff CD", {"page 0 AB"}},
    };
    for (const auto& c : cases) {
        PieceRecorder sink;
        StaticTextRow row;
        row.layout = &layout;
        row.areaRow = c.areaRow;
        row.recordSet = &rs;
        row.sink = &sink;
        row.row = 1;
        GenerateStaticTextRegions(row, c.text);
        EXPECT_EQ(sink.pieces, c.expected) << c.name;
    }
}

}  // namespace
