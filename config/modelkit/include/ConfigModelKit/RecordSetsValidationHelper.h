#pragma once
// CRecordSetsValidationHelper: counts the record sets of one handler by kind (dynamic, dynamic
// field, dynamic page, page based per page type, residual), so that the Configuration Tool can
// decide what may still be added. It only counts. Construction enumerates the handler's
// record sets; the configuration is not kept. One thread at a time.
#include <PlexaroCore/Config.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CPrivatePropertyXML;

class CRecordSetsValidationHelper : public nvlcfg::IConfigEnum {
public:
    using PageTypeCounts = std::map<std::int32_t, std::uint64_t>;

    CRecordSetsValidationHelper(nvlcfg::CConfig* config, const std::string& handlerName);
    CRecordSetsValidationHelper(const CRecordSetsValidationHelper& other);
    CRecordSetsValidationHelper& operator=(const CRecordSetsValidationHelper& other);
    ~CRecordSetsValidationHelper();

    void OnEnumHandler(const nvlcfg::CHandler&) override {}
    void OnEnumRecordSet(const nvlcfg::CHandler& handler,
                         const nvlcfg::CRecordSet& recordSet) override;
    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override {}
    void OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CRecord&) override {}
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override {}
    void OnEnumField(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField&) override {}

    std::uint64_t GetRecordSetCount() const { return m_recordSets; }
    std::uint64_t GetNormalDynamicRecordSetCount() const { return m_normalDynamic; }
    std::uint64_t GetDynamicFieldRecordSetCount() const { return m_dynamicField; }
    std::uint64_t GetDynamicPageRecordSetCount() const { return m_dynamicPage; }
    // Replace the content of `out`.
    void GetNormalPageTypeCounts(PageTypeCounts& out) const { out = m_normalPageTypes; }
    void GetDynamicPageTypeCounts(PageTypeCounts& out) const { out = m_dynamicPageTypes; }
    std::uint64_t GetResidualRecordSetCount() const { return m_residual; }
    std::uint64_t GetResidualLogicalRecordSetCount() const { return m_residualLogical; }
    std::uint64_t GetResidualPageRecordSetCount() const { return m_residualPage; }

private:
    std::unique_ptr<CPrivatePropertyXML> m_reader;
    std::uint64_t m_recordSets = 0;
    std::uint64_t m_normalDynamic = 0;
    std::uint64_t m_dynamicField = 0;
    std::uint64_t m_dynamicPage = 0;
    PageTypeCounts m_normalPageTypes;
    PageTypeCounts m_dynamicPageTypes;
    std::uint64_t m_residual = 0;
    std::uint64_t m_residualLogical = 0;
    std::uint64_t m_residualPage = 0;
};
