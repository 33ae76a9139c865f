#pragma once

// Reading page-builder settings from the configuration (the settings loader) and turning each
// page-builder record set's layout into regions, static text and dynamic area chains (the
// configuration builder). Failures are logged and end the work on that record set only.

#include "Common.h"
#include "DynamicAreaBuilder.h"

#include <PlexaroCore/ConfigItems.h>

#include <XmlConfigStore/PageBuilderLayoutProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <memory>
#include <vector>

namespace nvl::pagebuilder {

struct PageListEntry {
    const nvlcfg::CRecord* record;
    std::shared_ptr<CPageBuilderLayoutProps> layout;
};
using PageList = std::vector<PageListEntry>;

bool IsPageBuilderRecordSet(const nvlcfg::CRecordSet& recordSet);
std::int32_t GetPageType(const nvlcfg::CRecordSet& recordSet);
bool ComparePages(const PageListEntry& a, const PageListEntry& b);

class IConfigLoaderSink {
public:
    virtual void OnRecordSetLoaded(const nvlcfg::CRecordSet& recordSet,
                                   const CPageBuilderLayoutProps::Config& layout,
                                   PageList& pages) = 0;

protected:
    ~IConfigLoaderSink() = default;
};

class CConfigLoader {
public:
    CConfigLoader(const CPrivatePropertyXML& reader, IConfigLoaderSink& sink)
        : m_reader(reader), m_sink(sink) {}
    void LoadAll(const nvlcfg::CHandler& handler);
    void LoadRecordSet(const nvlcfg::CRecordSet& recordSet);

private:
    const CPrivatePropertyXML& m_reader;
    IConfigLoaderSink& m_sink;
};

class CConfigBuilder : public IConfigLoaderSink, public IStaticTextSink {
public:
    CConfigBuilder(nvldata::CHandler& dataHandler, IConfigBuilderSink& builderSink,
                   IRegionSink& regionSink)
        : m_handler(dataHandler),
          m_builderSink(builderSink),
          m_regionSink(regionSink),
          m_areaBuilder(dataHandler) {}

    void OnRecordSetLoaded(const nvlcfg::CRecordSet& recordSet,
                           const CPageBuilderLayoutProps::Config& layout, PageList& pages) override;
    void AddRecordSetStaticText(nvldata::CRecordSet& recordSet, std::int32_t row,
                                std::uint32_t column, const std::string& text) override;
    void AddRecordStaticText(nvldata::CRecord& pageRecord, std::int32_t row, std::uint32_t column,
                             const std::string& text) override;
    void AddAreaStaticText(std::uint32_t areaId, std::uint32_t column,
                           const std::string& text) override;

private:
    void AddPageRegion(nvldata::CRecord& page, std::int32_t type, std::int32_t row,
                       std::int32_t column, const RegionFormat& format,
                       const nvldata::CRecord* sourceRecord,
                       const nvldata::CFieldDef* sourceFieldDef, const std::string* prevPage,
                       const std::string* nextPage, const std::string* staticText);
    void AddLayoutRegion(nvldata::CRecord& page, std::size_t index,
                         const CPageBuilderLayoutProps::Region& region);
    void AddStaticTextRows(const CPageBuilderLayoutProps::Config& layout,
                           nvldata::CRecordSet* recordSet, nvldata::CRecord* pageRecord);
    const nvldata::CRecord* FindSourceRecord(const CPageBuilderLayoutProps::Region& region) const;
    const nvldata::CFieldDef* FindSourceFieldDef(
        const CPageBuilderLayoutProps::Region& region) const;

    nvldata::CHandler& m_handler;
    IConfigBuilderSink& m_builderSink;
    IRegionSink& m_regionSink;
    PageList m_pages;
    PageRecords m_dataPages;
    CDynamicAreaBuilder m_areaBuilder;
};

}  // namespace nvl::pagebuilder
