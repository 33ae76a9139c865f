#include "DynamicAreaBuilder.h"

#include "PageComposer/AreaLookup.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLUtf8.h>

#include <PlexaroCore/Handler.h>

#include <deque>
#include <exception>

namespace nvl::pagebuilder {

using Area = CPageBuilderLayoutProps::DynamicArea;

RegionFormat MakeRegionFormat(const CPageBuilderLayoutProps::Region& region) {
    RegionFormat format;
    format.alignment = region.formatting.alignment;
    format.truncateleft = region.formatting.truncateleft;
    format.strip = region.formatting.strip;
    format.hyperlink = region.formatting.hyperlink;
    format.format = region.formatting.format;
    format.width = region.width;
    return format;
}

const Area* FindAreaAt(const std::vector<Area>& areas, std::int32_t row, std::int64_t column) {
    for (const Area& area : areas) {
        if (area.position.row != row) continue;
        const std::int64_t first = area.position.col;
        if (first <= column && column <= first + static_cast<std::int64_t>(area.width))
            return &area;
    }
    return nullptr;
}

AreaTemplate CDynamicAreaBuilder::MakeAreaTemplate(const Area& area) {
    AreaTemplate t;
    t.id = static_cast<std::uint32_t>(area.id);
    t.firstRow = area.position.row;
    t.height = area.height;
    t.ignore = area.ignore;
    t.allRowsStaticText = area.allrowsstatictext;
    t.sourceRecordSet = m_handler.RecordSets().FindByName(area.sourcerecordset);
    if (t.sourceRecordSet != nullptr)
        t.orderField = t.sourceRecordSet->FieldDefs().FindByName(area.orderfield);
    return t;
}

void CDynamicAreaBuilder::BuildAreaChains(const std::vector<Area>& areas) {
    m_chains.clear();
    m_placed.clear();
    for (const Area& start : areas) {
        if (m_placed.count(start.id) != 0) continue;
        m_placed.insert(start.id);
        // Ids in this chain: a cycle of links stops at an area already in it.
        std::set<std::int32_t> inChain{start.id};
        std::deque<AreaTemplate> chain{MakeAreaTemplate(start)};
        const Area* current = &start;
        for (;;) {
            auto next = FindAreaById(areas, current->link);
            if (next == areas.end() || inChain.count(next->id) != 0) break;
            inChain.insert(next->id);
            m_placed.insert(next->id);
            chain.push_back(MakeAreaTemplate(*next));
            current = &*next;
        }
        current = &start;
        while (current->id != -1) {
            auto prev = FindAreaByLink(areas, current->id);
            if (prev == areas.end() || inChain.count(prev->id) != 0) break;
            inChain.insert(prev->id);
            m_placed.insert(prev->id);
            chain.push_front(MakeAreaTemplate(*prev));
            current = &*prev;
        }
        m_chains.emplace_back(chain.begin(), chain.end());
    }
}

void CDynamicAreaBuilder::AddRegion(const Area& area,
                                    const CPageBuilderLayoutProps::Region& region) {
    const nvldata::CFieldDef* fieldDef = nullptr;
    try {
        nvldata::CRecordSet& recordSet = FindRecordSetByName(m_handler, area.sourcerecordset);
        fieldDef = recordSet.FieldDefs().FindByName(region.sourcefield);
    } catch (const std::exception& e) {
        btl::LogErr("Page builder config error [%s].", e.what());
    }
    if (fieldDef == nullptr) {
        btl::LogErr(
            "Unable to add page builder region to dynamic area [%d]. Source field "
            "definition [%s] in record set [%s] does not exist.",
            static_cast<int>(area.id), region.sourcefield.c_str(), area.sourcerecordset.c_str());
        return;
    }
    AreaRegionTemplate t;
    t.column = static_cast<std::uint32_t>(region.position.col);
    t.type = region.specialtype;
    t.format = MakeRegionFormat(region);
    t.sourceField = fieldDef;
    AddAreaRegion(static_cast<std::uint32_t>(area.id), t);
}

void CDynamicAreaBuilder::AddStaticText(std::uint32_t areaId, std::uint32_t column,
                                        const std::string& text) {
    AreaRegionTemplate t;
    t.column = column;
    t.type = 0;
    t.staticText = text;
    AddAreaRegion(areaId, t);
}

void CDynamicAreaBuilder::AddAreaRegion(std::uint32_t areaId, const AreaRegionTemplate& region) {
    for (AreaChain& chain : m_chains)
        for (AreaTemplate& area : chain)
            if (area.id == areaId) {
                area.regions.push_back(region);
                return;
            }
}

namespace {

void HandOver(const StaticTextRow& row, const Area* area, std::uint32_t column,
              const std::string& text) {
    if (area != nullptr)
        row.sink->AddAreaStaticText(static_cast<std::uint32_t>(area->id), column, text);
    else if (row.recordSet != nullptr)
        row.sink->AddRecordSetStaticText(*row.recordSet, row.row, column, text);
    else if (row.pageRecord != nullptr)
        row.sink->AddRecordStaticText(*row.pageRecord, row.row, column, text);
}

}  // namespace

void GenerateStaticTextRegions(const StaticTextRow& row, const std::string& text) {
    const auto placeOf = [&](std::size_t column) -> const Area* {
        return row.areaRow
                   ? FindAreaAt(row.layout->areas, row.row, static_cast<std::int64_t>(column))
                   : nullptr;
    };
    bool inPiece = false;
    std::size_t pieceStart = 0;
    const Area* piecePlace = nullptr;
    const auto finish = [&](std::size_t endColumn) {
        std::string piece;
        btl::utf8::Utf8SubstrColumns(piece, text, pieceStart, endColumn - pieceStart, false, false,
                                     ' ');
        HandOver(row, piecePlace, static_cast<std::uint32_t>(pieceStart), piece);
        inPiece = false;
    };
    try {
        std::size_t position = 0;
        std::size_t columns = 0;
        for (;;) {
            const std::size_t column = columns;
            const int codePoint =
                btl::utf8::GetNextCodePoint(text, position, columns, false, false);
            if (codePoint < 0) break;
            if (btl::utf8::IsSpaceCharacter(codePoint)) {
                if (inPiece) finish(column);
                continue;
            }
            const Area* place = placeOf(column);
            if (inPiece && place != piecePlace) finish(column);
            if (!inPiece) {
                inPiece = true;
                pieceStart = column;
                piecePlace = place;
            }
        }
        if (inPiece) finish(columns);
    } catch (const btl::utf8::BTLCodePointException& e) {
        btl::LogErr(
            "Page builder error generating static text regions. Row [%d], Text [%s], "
            "Error [%s].",
            static_cast<int>(row.row), text.c_str(), e.what());
    }
}

}  // namespace nvl::pagebuilder
