#pragma once

// Dynamic area templates: a layout's dynamic areas become chains of linked area templates, the
// layout regions and static text pieces inside an area become its region templates, and each
// static text row is split into pieces for the page or for an area. Event-loop thread only.

#include "Common.h"
#include "Formatters.h"

#include <XmlConfigStore/PageBuilderLayoutProps.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace nvl::pagebuilder {

struct AreaRegionTemplate {
    std::uint32_t column = 0;
    std::int32_t type = 0;
    RegionFormat format;
    const nvldata::CFieldDef* sourceField = nullptr;
    std::string staticText;
};

struct AreaTemplate {
    std::uint32_t id = 0;
    std::int32_t firstRow = 1;
    std::int32_t height = 0;
    std::int32_t ignore = 0;
    bool allRowsStaticText = false;
    nvldata::CRecordSet* sourceRecordSet = nullptr;
    const nvldata::CFieldDef* orderField = nullptr;
    std::vector<AreaRegionTemplate> regions;
};

class IStaticTextSink {
public:
    virtual void AddRecordSetStaticText(nvldata::CRecordSet& recordSet, std::int32_t row,
                                        std::uint32_t column, const std::string& text) = 0;
    virtual void AddRecordStaticText(nvldata::CRecord& pageRecord, std::int32_t row,
                                     std::uint32_t column, const std::string& text) = 0;
    virtual void AddAreaStaticText(std::uint32_t areaId, std::uint32_t column,
                                   const std::string& text) = 0;

protected:
    ~IStaticTextSink() = default;
};

RegionFormat MakeRegionFormat(const CPageBuilderLayoutProps::Region& region);
// The first area of `areas` that starts on `row` and spans `column` (both ends inclusive).
const CPageBuilderLayoutProps::DynamicArea* FindAreaAt(
    const std::vector<CPageBuilderLayoutProps::DynamicArea>& areas, std::int32_t row,
    std::int64_t column);

class CDynamicAreaBuilder {
public:
    explicit CDynamicAreaBuilder(nvldata::CHandler& dataHandler) : m_handler(dataHandler) {}

    void BuildAreaChains(const std::vector<CPageBuilderLayoutProps::DynamicArea>& areas);
    void AddRegion(const CPageBuilderLayoutProps::DynamicArea& area,
                   const CPageBuilderLayoutProps::Region& region);
    void AddStaticText(std::uint32_t areaId, std::uint32_t column, const std::string& text);
    void AddAreaRegion(std::uint32_t areaId, const AreaRegionTemplate& region);
    const AreaChains& GetChains() const { return m_chains; }

private:
    AreaTemplate MakeAreaTemplate(const CPageBuilderLayoutProps::DynamicArea& area);

    nvldata::CHandler& m_handler;
    AreaChains m_chains;
    std::set<std::int32_t> m_placed;
};

// Splits one static text row of a layout into pieces for the page or for the areas that start
// on the row.
struct StaticTextRow {
    const CPageBuilderLayoutProps::Config* layout = nullptr;
    bool areaRow = false;
    nvldata::CRecordSet* recordSet = nullptr;
    nvldata::CRecord* pageRecord = nullptr;
    IStaticTextSink* sink = nullptr;
    std::int32_t row = 0;
};

void GenerateStaticTextRegions(const StaticTextRow& row, const std::string& text);

}  // namespace nvl::pagebuilder
