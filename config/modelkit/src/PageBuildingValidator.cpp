#include "PageBuildingValidator.h"

#include <Brantel/BTLUtf8.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ValidationReaders.h"

namespace {

using Layout = CPageBuilderLayoutProps::Config;
using Area = CPageBuilderLayoutProps::DynamicArea;
using Region = CPageBuilderLayoutProps::Region;
using RSP = nvlcfg::CRecordSet;

const CPageBuildingValidator::Codes kRecordSetCodes{44, 45, 46, 47, 48, 49, 50, 51, 52, 53,
                                                    54, 55, 56, 57, 58, 59, 60, 61, 62};
const CPageBuildingValidator::Codes kPageCodes{3,  4,  5,  9,  10, 11, 12, 13, 14, 15,
                                               16, 17, 18, 19, 20, 21, 22, 23, 24};

struct Span {
    std::int64_t first;
    std::int64_t last;
    bool Meets(const Span& other) const { return first <= other.last && other.first <= last; }
};

Span AreaRows(const Area& a) {
    return {a.position.row, std::int64_t{a.position.row} + a.height - 1};
}
Span AreaCols(const Area& a) {
    return {a.position.col, std::int64_t{a.position.col} + a.width - 1};
}
Span RegionCols(const Region& r) {
    return {r.position.col, std::int64_t{r.position.col} + r.width - 1};
}

bool AreasOverlap(const Area& a, const Area& b) {
    return AreaRows(a).Meets(AreaRows(b)) && AreaCols(a).Meets(AreaCols(b));
}
bool AreaMeetsRegion(const Area& a, const Region& r) {
    return AreaRows(a).Meets({r.position.row, r.position.row}) && AreaCols(a).Meets(RegionCols(r));
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 128; });
}

int Columns(const std::string& text) {
    return IsAscii(text) ? static_cast<int>(text.size())
                         : btl::utf8::CountUtf8Columns(text, false, false);
}

// Whether the text in columns first..last of a static text row holds a non-space character.
bool TextCovers(const std::string& text, Span cols) {
    if (cols.last < cols.first || cols.last < 0) return false;
    const std::int64_t first = std::max<std::int64_t>(cols.first, 0);
    const std::size_t count = static_cast<std::size_t>(cols.last - first + 1);
    std::string part;
    if (IsAscii(text)) {
        if (static_cast<std::size_t>(first) >= text.size()) return false;
        part = text.substr(static_cast<std::size_t>(first), count);
    } else {
        const int width = btl::utf8::CountUtf8Columns(text, false, false);
        if (width < 0 || first >= width) return false;
        btl::utf8::Utf8SubstrColumns(part, text, static_cast<std::size_t>(first), count, false,
                                     false, ' ');
    }
    return part.find_first_not_of(' ') != std::string::npos;
}

// The static text row `row` (counted from 1) of a layout, or null.
const std::string* TextRow(const Layout& layout, std::int64_t row) {
    if (row < 1 || static_cast<std::size_t>(row) > layout.statictext.size()) return nullptr;
    return &layout.statictext[static_cast<std::size_t>(row - 1)];
}

bool TextCoversRows(const Layout& layout, Span rows, Span cols) {
    for (std::int64_t row = rows.first; row <= rows.last; ++row) {
        const std::string* text = TextRow(layout, row);
        if (text != nullptr && TextCovers(*text, cols)) return true;
    }
    return false;
}

const nvlcfg::CRecordSet* SiblingRecordSet(const nvlcfg::CRecordSet& recordSet,
                                           const std::string& name) {
    return recordSet.GetParent().RecordSets().FindByName(name);
}

bool IsAreaSource(const nvlcfg::CRecordSet* source) {
    using validation::ReadFlag;
    return source != nullptr && ReadFlag(*source, RSP::DynRecdBased) &&
           !ReadFlag(*source, RSP::DynFldBased) && !ReadFlag(*source, RSP::PageBased);
}

bool IsRegionSource(const nvlcfg::CRecordSet* source) {
    using validation::ReadFlag;
    return source != nullptr && !ReadFlag(*source, RSP::DynFldBased) &&
           !ReadFlag(*source, RSP::PageBased);
}

void Report(CConfigValidation& validation, const nvlcfg::CRecordSet& item, int code) {
    validation.AddError(item, static_cast<IConfigValidation::ERecordSetFailType>(code), code == 42);
}
void Report(CConfigValidation& validation, const nvlcfg::CRecord& item, int code) {
    validation.AddError(item, static_cast<IConfigValidation::ERecordFailType>(code), false);
}

bool NonBlank(const std::string& text) {
    return text.find_first_not_of(' ') != std::string::npos;
}

}  // namespace

CPageBuildingValidator::CPageBuildingValidator(CConfigValidation& validation)
    : m_validation(validation) {}

CPageBuildingValidator::~CPageBuildingValidator() = default;

void CPageBuildingValidator::CheckRecordSetLayout(const nvlcfg::CRecordSet& recordSet) {
    m_master.reset();
    if (!validation::ReadFlag(recordSet, RSP::PageBuildBased)) return;
    CPrivatePropertyXML reader;
    CPageBuilderLayoutProps props;
    if (!GetRecordSetProperty(recordSet, RSP::PageBuildCfg, reader, props)) {
        Report(m_validation, recordSet, 40);
        return;
    }
    m_master = std::make_unique<Layout>(props.GetConfig());
    const Layout& layout = *m_master;
    if (layout.startupdelay < 0) Report(m_validation, recordSet, 41);
    if (layout.startupdelay == 0) Report(m_validation, recordSet, 42);
    if (layout.updateinterval < 0) Report(m_validation, recordSet, 43);
    CheckLayout(recordSet, recordSet, layout, kRecordSetCodes);
}

void CPageBuildingValidator::CheckPageLayout(const nvlcfg::CRecord& record) {
    const nvlcfg::CRecordSet& recordSet = record.GetParent();
    if (!validation::ReadFlag(recordSet, RSP::PageBuildBased) || !m_master) return;
    if (validation::IsNull(record, nvlcfg::CRecord::PageBuilder)) return;
    CPrivatePropertyXML reader;
    CPageBuilderLayoutProps props;
    if (!GetRecordProperty(record, nvlcfg::CRecord::PageBuilder, reader, props)) {
        Report(m_validation, record, 2);
        return;
    }
    const Layout& page = props.GetConfig();
    CheckLayout(record, recordSet, page, kPageCodes);
    CheckMaster(record, page);
}

template <class Item>
void CPageBuildingValidator::CheckLayout(const Item& item, const nvlcfg::CRecordSet& recordSet,
                                         const Layout& layout, const Codes& codes) {
    const std::int64_t pageRows = m_master->rows;
    const std::int64_t pageCols = m_master->cols;
    const auto& areas = layout.areas;
    const auto& regions = layout.regions;

    std::map<std::int32_t, std::string> idSources;
    std::set<std::int32_t> links;
    std::set<std::int32_t> ids;
    bool duplicateId = false;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const Area& area = areas[i];
        if (area.id < 0) Report(m_validation, item, codes.areaBadId);
        if (area.id == area.link) Report(m_validation, item, codes.areaLinksSelf);
        if (area.link != -1) {
            for (std::size_t j = 0; j < i; ++j)
                if (areas[j].link == area.link) {
                    Report(m_validation, item, codes.areaMultipleLinks);
                    break;
                }
            links.insert(area.link);
            auto linked = idSources.find(area.link);
            if (linked != idSources.end() && linked->second != area.sourcerecordset)
                Report(m_validation, item, codes.areaLinkOtherSource);
        }
        idSources.emplace(area.id, area.sourcerecordset);
        if (!ids.insert(area.id).second) duplicateId = true;

        for (std::size_t j = i + 1; j < areas.size(); ++j)
            if (AreasOverlap(area, areas[j])) {
                Report(m_validation, item, codes.areaOverlap);
                break;
            }
        for (const Region& region : regions) {
            const bool allowed = region.position.row == area.position.row &&
                                 region.position.col >= area.position.col &&
                                 RegionCols(region).last <= AreaCols(area).last &&
                                 region.sourcerecordset == area.sourcerecordset;
            if (!allowed && AreaMeetsRegion(area, region)) {
                Report(m_validation, item, codes.areaRegionOverlap);
                break;
            }
        }
        if (!IsAreaSource(SiblingRecordSet(recordSet, area.sourcerecordset)))
            Report(m_validation, item, codes.areaBadSource);
        if (area.position.row < 1 || std::int64_t{area.position.row} + area.height > pageRows + 1 ||
            area.position.col < 0 || std::int64_t{area.position.col} + area.width > pageCols)
            Report(m_validation, item, codes.areaBadPosition);
        if (TextCoversRows(layout, {AreaRows(area).first + 1, AreaRows(area).last}, AreaCols(area)))
            Report(m_validation, item, codes.areaOverText);
    }
    if (duplicateId) Report(m_validation, item, codes.areaDuplicateId);
    for (std::int32_t link : links)
        if (ids.count(link) == 0) {
            Report(m_validation, item, codes.areaBadLink);
            break;
        }

    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Region& region = regions[i];
        for (std::size_t j = i + 1; j < regions.size(); ++j)
            if (regions[j].position.row == region.position.row &&
                RegionCols(region).Meets(RegionCols(regions[j]))) {
                Report(m_validation, item, codes.regionOverlap);
                break;
            }
        if (region.specialtype == 0) {
            const nvlcfg::CRecordSet* source = SiblingRecordSet(recordSet, region.sourcerecordset);
            if (!IsRegionSource(source)) {
                Report(m_validation, item, codes.regionBadSource);
            } else {
                if (!region.sourcerecord.empty() &&
                    source->Records().FindByName(region.sourcerecord) == nullptr)
                    Report(m_validation, item, codes.regionBadRecord);
                if (region.sourcefield.empty() ||
                    source->Fields().FindByName(region.sourcefield) == nullptr)
                    Report(m_validation, item, codes.regionBadField);
            }
        }
        if (region.position.row < 1 || region.position.row > pageRows || region.position.col < 0 ||
            std::int64_t{region.position.col} + region.width > pageCols)
            Report(m_validation, item, codes.regionBadPosition);
        const std::string* text = TextRow(layout, region.position.row);
        if (text != nullptr && TextCovers(*text, RegionCols(region)))
            Report(m_validation, item, codes.regionOverText);
    }

    if (static_cast<std::int64_t>(layout.statictext.size()) > pageRows)
        Report(m_validation, item, codes.textRows);
    for (const std::string& row : layout.statictext)
        if (Columns(row) > pageCols) {
            Report(m_validation, item, codes.textCols);
            break;
        }
}

void CPageBuildingValidator::CheckMaster(const nvlcfg::CRecord& record, const Layout& page) {
    const Layout& master = *m_master;
    for (const Area& area : master.areas) {
        bool overArea = false;
        bool overRegion = false;
        for (const Area& other : page.areas) overArea = overArea || AreasOverlap(area, other);
        for (const Region& region : page.regions)
            overRegion = overRegion || AreaMeetsRegion(area, region);
        if (overArea) Report(m_validation, record, 6);
        if (overRegion) Report(m_validation, record, 6);
        if (TextCoversRows(page, AreaRows(area), AreaCols(area))) Report(m_validation, record, 6);
    }
    for (const Region& region : master.regions) {
        bool overArea = false;
        bool overRegion = false;
        for (const Area& area : page.areas) overArea = overArea || AreaMeetsRegion(area, region);
        for (const Region& other : page.regions)
            overRegion = overRegion || (other.position.row == region.position.row &&
                                        RegionCols(other).Meets(RegionCols(region)));
        if (overArea) Report(m_validation, record, 7);
        if (overRegion) Report(m_validation, record, 7);
        const std::string* text = TextRow(page, region.position.row);
        if (text != nullptr && TextCovers(*text, RegionCols(region)))
            Report(m_validation, record, 7);
    }
    for (std::size_t i = 0; i < master.statictext.size(); ++i) {
        const std::string& text = master.statictext[i];
        const std::int64_t row = static_cast<std::int64_t>(i) + 1;
        bool overArea = false;
        bool overRegion = false;
        for (const Area& area : page.areas)
            overArea =
                overArea || (AreaRows(area).Meets({row, row}) && TextCovers(text, AreaCols(area)));
        for (const Region& region : page.regions)
            overRegion =
                overRegion || (region.position.row == row && TextCovers(text, RegionCols(region)));
        if (overArea) Report(m_validation, record, 8);
        if (overRegion) Report(m_validation, record, 8);
        const std::string* pageText = TextRow(page, row);
        if (pageText == nullptr || !NonBlank(text) || !NonBlank(*pageText)) continue;
        const int width = std::max(Columns(text), Columns(*pageText));
        if (width < 0) continue;
        std::string a = text;
        std::string b = *pageText;
        btl::utf8::Utf8ResizeColumns(a, static_cast<std::size_t>(width), false, false, ' ');
        btl::utf8::Utf8ResizeColumns(b, static_cast<std::size_t>(width), false, false, ' ');
        std::string masterOverPage = b;
        std::string pageOverMaster = a;
        btl::utf8::Utf8OverlayStaticColumns(a, b, masterOverPage, false, false);
        btl::utf8::Utf8OverlayStaticColumns(b, a, pageOverMaster, false, false);
        if (masterOverPage != pageOverMaster) Report(m_validation, record, 8);
    }
}
