#include "ConfigBuilder.h"

#include "Regions.h"

#include <ConfigModelKit/ConfigModelHelpers.h>

#include <PlexaroCore/Handler.h>
#include <PlexaroCore/PropertySet.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLSegmentedName.h>

#include <algorithm>
#include <exception>

namespace nvl::pagebuilder {

bool IsPageBuilderRecordSet(const nvlcfg::CRecordSet& recordSet) {
    try {
        const auto& props = recordSet.Properties();
        if (props.IsPropertyNull(nvlcfg::CRecordSet::PageBuildBased)) return false;
        return props.GetPropertyBool(nvlcfg::CRecordSet::PageBuildBased);
    } catch (const std::exception&) {
        return false;
    }
}

std::int32_t GetPageType(const nvlcfg::CRecordSet& recordSet) {
    try {
        const auto& props = recordSet.Properties();
        if (props.IsPropertyNull(nvlcfg::CRecordSet::PageType)) return -1;
        return props.GetPropertyLong(nvlcfg::CRecordSet::PageType);
    } catch (const std::exception&) {
        return -1;
    }
}

bool ComparePages(const PageListEntry& a, const PageListEntry& b) {
    const std::int32_t oa = a.layout->GetConfig().pageorder;
    const std::int32_t ob = b.layout->GetConfig().pageorder;
    if (oa != ob) return oa < ob;
    return btl::CompareSegmentedStrings(a.record->GetName().c_str(), b.record->GetName().c_str()) <
           0;
}

void CConfigLoader::LoadAll(const nvlcfg::CHandler& handler) {
    btl::LogInfo("Loading page builder settings.");
    handler.RecordSets().ForEachItem([this](nvlcfg::CRecordSet& rs) { LoadRecordSet(rs); });
}

void CConfigLoader::LoadRecordSet(const nvlcfg::CRecordSet& recordSet) {
    if (!IsPageBuilderRecordSet(recordSet)) return;
    btl::LogMsg("Loading page builder settings for record set [%s].", recordSet.GetName().c_str());
    PageList pages;
    recordSet.Records().ForEachItem([&](nvlcfg::CRecord& record) {
        auto layout = std::make_shared<CPageBuilderLayoutProps>();
        GetRecordProperty(record, nvlcfg::CRecord::PageBuilder, m_reader, *layout);
        pages.push_back({&record, std::move(layout)});
    });
    // A strict order for the sort: equal names cannot occur within one record set.
    std::stable_sort(pages.begin(), pages.end(), ComparePages);
    CPageBuilderLayoutProps layout;
    if (!GetRecordSetProperty(recordSet, nvlcfg::CRecordSet::PageBuildCfg, m_reader, layout)) {
        btl::LogErr("Failed to load page building settings for record set [%s].",
                    recordSet.GetName().c_str());
        return;
    }
    m_sink.OnRecordSetLoaded(recordSet, layout.GetConfig(), pages);
}

const nvldata::CRecord* CConfigBuilder::FindSourceRecord(
    const CPageBuilderLayoutProps::Region& region) const {
    nvldata::CRecordSet* rs = m_handler.RecordSets().FindByName(region.sourcerecordset);
    return rs != nullptr ? rs->Records().FindByName(region.sourcerecord) : nullptr;
}

const nvldata::CFieldDef* CConfigBuilder::FindSourceFieldDef(
    const CPageBuilderLayoutProps::Region& region) const {
    nvldata::CRecordSet* rs = m_handler.RecordSets().FindByName(region.sourcerecordset);
    return rs != nullptr ? rs->FieldDefs().FindByName(region.sourcefield) : nullptr;
}

void CConfigBuilder::OnRecordSetLoaded(const nvlcfg::CRecordSet& recordSet,
                                       const CPageBuilderLayoutProps::Config& layout,
                                       PageList& pages) {
    nvldata::CRecordSet* dataRs = m_handler.RecordSets().FindByName(recordSet.GetName());
    if (dataRs == nullptr) {
        btl::LogErr(
            "Unable to setup page building for record set [%s] as there is no "
            "corresponding data model record set.",
            recordSet.GetName().c_str());
        return;
    }
    m_pages.clear();
    m_dataPages.clear();
    m_pages.swap(pages);
    for (const PageListEntry& entry : m_pages)
        if (nvldata::CRecord* rec = dataRs->Records().FindByName(entry.record->GetName()))
            m_dataPages.push_back(rec);
    struct Done {
        CConfigBuilder& b;
        ~Done() {
            b.m_pages.clear();
            b.m_dataPages.clear();
        }
    } done{*this};
    if (m_pages.empty() || m_dataPages.empty()) {
        btl::LogWarn(
            "Page builder record set [%s] has no valid records. No regions will be "
            "generated.",
            recordSet.GetName().c_str());
        return;
    }
    bool match = m_pages.size() == m_dataPages.size();
    for (std::size_t i = 0; match && i < m_pages.size(); ++i)
        match = m_pages[i].record->GetName() == m_dataPages[i]->GetName();
    if (!match) {
        btl::LogErr(
            "Page builder configuration and data records do not match up, regions will "
            "not be generated for record set [%s].",
            recordSet.GetName().c_str());
        return;
    }
    RecordSetSettings settings;
    settings.startupDelay_s = layout.startupdelay;
    settings.updateInterval_s = layout.updateinterval;
    settings.allowPartial = layout.allowpartial;
    m_builderSink.OnRecordSetSettings(*dataRs, settings, GetPageType(recordSet));

    for (std::size_t i = 0; i < m_dataPages.size(); ++i) {
        const CPageBuilderLayoutProps::Config& pageLayout = m_pages[i].layout->GetConfig();
        nvldata::CRecord& page = *m_dataPages[i];
        m_areaBuilder.BuildAreaChains(pageLayout.areas);
        for (const auto& region : pageLayout.regions) {
            if (const auto* area =
                    FindAreaAt(pageLayout.areas, region.position.row, region.position.col))
                m_areaBuilder.AddRegion(*area, region);
            else
                AddLayoutRegion(page, i, region);
        }
        AddStaticTextRows(pageLayout, nullptr, &page);
        m_builderSink.OnPageAreas(page, m_areaBuilder.GetChains());
    }

    m_areaBuilder.BuildAreaChains(layout.areas);
    for (const auto& region : layout.regions) {
        if (const auto* area = FindAreaAt(layout.areas, region.position.row, region.position.col)) {
            m_areaBuilder.AddRegion(*area, region);
            continue;
        }
        for (std::size_t i = 0; i < m_dataPages.size(); ++i)
            AddLayoutRegion(*m_dataPages[i], i, region);
    }
    AddStaticTextRows(layout, dataRs, nullptr);
    m_builderSink.OnRecordSetAreas(*dataRs, m_dataPages, m_areaBuilder.GetChains());
}

void CConfigBuilder::AddLayoutRegion(nvldata::CRecord& page, std::size_t index,
                                     const CPageBuilderLayoutProps::Region& region) {
    const std::string* prev = index > 0 ? &m_dataPages[index - 1]->GetName() : nullptr;
    const std::string* next =
        index + 1 < m_dataPages.size() ? &m_dataPages[index + 1]->GetName() : nullptr;
    AddPageRegion(page, region.specialtype, region.position.row, region.position.col,
                  MakeRegionFormat(region), FindSourceRecord(region), FindSourceFieldDef(region),
                  prev, next, nullptr);
}

void CConfigBuilder::AddStaticTextRows(const CPageBuilderLayoutProps::Config& layout,
                                       nvldata::CRecordSet* recordSet,
                                       nvldata::CRecord* pageRecord) {
    StaticTextRow row;
    row.layout = &layout;
    row.recordSet = recordSet;
    row.pageRecord = pageRecord;
    row.sink = this;
    for (std::size_t i = 0; i < layout.statictext.size(); ++i) {
        row.row = static_cast<std::int32_t>(i + 1);
        row.areaRow = std::any_of(layout.areas.begin(), layout.areas.end(),
                                  [&](const auto& a) { return a.position.row == row.row; });
        GenerateStaticTextRegions(row, layout.statictext[i]);
    }
}

void CConfigBuilder::AddPageRegion(nvldata::CRecord& page, std::int32_t type, std::int32_t row,
                                   std::int32_t column, const RegionFormat& format,
                                   const nvldata::CRecord* sourceRecord,
                                   const nvldata::CFieldDef* sourceFieldDef,
                                   const std::string* prevPage, const std::string* nextPage,
                                   const std::string* staticText) {
    nvldata::CField* rowField = GetPageRowField(page, row);
    if (rowField == nullptr) {
        btl::LogErr(
            "Failed to add page builder update region to record [%s] in record set [%s] "
            "due to missing destination field for row [%d].",
            page.GetName().c_str(), page.GetParent().GetName().c_str(), static_cast<int>(row));
        return;
    }
    CreateRegion(m_regionSink, type, *rowField, static_cast<std::uint32_t>(column < 0 ? 0 : column),
                 format, sourceRecord, sourceFieldDef, prevPage, nextPage, staticText);
}

void CConfigBuilder::AddRecordSetStaticText(nvldata::CRecordSet& recordSet, std::int32_t row,
                                            std::uint32_t column, const std::string& text) {
    recordSet.Records().ForEachItem(
        [&](nvldata::CRecord& record) { AddRecordStaticText(record, row, column, text); });
}

void CConfigBuilder::AddRecordStaticText(nvldata::CRecord& pageRecord, std::int32_t row,
                                         std::uint32_t column, const std::string& text) {
    AddPageRegion(pageRecord, 0, row, static_cast<std::int32_t>(column), RegionFormat(), nullptr,
                  nullptr, nullptr, nullptr, &text);
}

void CConfigBuilder::AddAreaStaticText(std::uint32_t areaId, std::uint32_t column,
                                       const std::string& text) {
    m_areaBuilder.AddStaticText(areaId, column, text);
}

}  // namespace nvl::pagebuilder
