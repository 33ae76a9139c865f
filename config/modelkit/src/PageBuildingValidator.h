#pragma once
// CPageBuildingValidator: checks page builder layouts (the record set's master layout, then
// each page record's layout against it) and reports through CConfigValidation::AddError.
// Owned by one configuration validation; one thread at a time.
#include <XmlConfigStore/PageBuilderLayoutProps.h>

#include <memory>

#include "ConfigModelKit/ConfigValidation.h"

class CPageBuildingValidator {
public:
    explicit CPageBuildingValidator(CConfigValidation& validation);
    ~CPageBuildingValidator();
    CPageBuildingValidator(const CPageBuildingValidator&) = delete;
    CPageBuildingValidator& operator=(const CPageBuildingValidator&) = delete;

    // Drops the stored master, then checks the record set's layout when it is a page builder
    // record set and keeps that layout as the master for its pages.
    void CheckRecordSetLayout(const nvlcfg::CRecordSet& recordSet);
    // Checks one page record against the stored master (nothing without one).
    void CheckPageLayout(const nvlcfg::CRecord& record);

    // The failure values of one kind of item, record set or page record.
    struct Codes {
        int areaOverlap, areaRegionOverlap, regionOverlap, areaBadId, areaLinksSelf,
            areaMultipleLinks, areaBadSource, areaBadPosition, areaOverText, areaDuplicateId,
            areaBadLink, regionBadRecord, regionBadField, regionBadSource, regionBadPosition,
            regionOverText, textRows, textCols, areaLinkOtherSource;
    };

private:
    template <class Item>
    void CheckLayout(const Item& item, const nvlcfg::CRecordSet& recordSet,
                     const CPageBuilderLayoutProps::Config& layout, const Codes& codes);
    void CheckMaster(const nvlcfg::CRecord& record, const CPageBuilderLayoutProps::Config& page);

    std::unique_ptr<CPageBuilderLayoutProps::Config> m_master;
    CConfigValidation& m_validation;
};
