#include "ConfigModelKit/RecordSetsValidationHelper.h"

#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/ResidualProps.h>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ValidationReaders.h"

using RSP = nvlcfg::CRecordSet;

CRecordSetsValidationHelper::CRecordSetsValidationHelper(nvlcfg::CConfig* config,
                                                         const std::string& handlerName)
    : m_reader(std::make_unique<CPrivatePropertyXML>()) {
    if (config == nullptr) return;
    nvlcfg::CConfigEnumParams params(*this);
    params.SetType(nvlcfg::CConfigEnumParams::HandlerRecordSets);
    params.SetHandler(handlerName);
    config->Enumerate(params);
}

CRecordSetsValidationHelper::CRecordSetsValidationHelper(const CRecordSetsValidationHelper& other)
    : m_reader(std::make_unique<CPrivatePropertyXML>()),
      m_recordSets(other.m_recordSets),
      m_normalDynamic(other.m_normalDynamic),
      m_dynamicField(other.m_dynamicField),
      m_dynamicPage(other.m_dynamicPage),
      m_normalPageTypes(other.m_normalPageTypes),
      m_dynamicPageTypes(other.m_dynamicPageTypes),
      m_residual(other.m_residual),
      m_residualLogical(other.m_residualLogical),
      m_residualPage(other.m_residualPage) {}

CRecordSetsValidationHelper& CRecordSetsValidationHelper::operator=(
    const CRecordSetsValidationHelper& other) {
    if (this == &other) return *this;
    m_recordSets = other.m_recordSets;
    m_normalDynamic = other.m_normalDynamic;
    m_dynamicField = other.m_dynamicField;
    m_dynamicPage = other.m_dynamicPage;
    m_normalPageTypes = other.m_normalPageTypes;
    m_dynamicPageTypes = other.m_dynamicPageTypes;
    m_residual = other.m_residual;
    m_residualLogical = other.m_residualLogical;
    m_residualPage = other.m_residualPage;
    return *this;
}

CRecordSetsValidationHelper::~CRecordSetsValidationHelper() = default;

void CRecordSetsValidationHelper::OnEnumRecordSet(const nvlcfg::CHandler&,
                                                  const nvlcfg::CRecordSet& recordSet) {
    using validation::ReadFlag;
    ++m_recordSets;
    const bool dynamicPage = ReadFlag(recordSet, RSP::DynamicPage);
    if (ReadFlag(recordSet, RSP::DynRecdBased)) {
        if (ReadFlag(recordSet, RSP::DynFldBased))
            ++m_dynamicField;
        else if (dynamicPage)
            ++m_dynamicPage;
        else
            ++m_normalDynamic;
    }
    if (ReadFlag(recordSet, RSP::PageBased)) {
        const std::int32_t pageType = validation::ReadLong(recordSet, RSP::PageType, 0);
        ++(dynamicPage ? m_dynamicPageTypes : m_normalPageTypes)[pageType];
    }
    CResidualProps residual;
    if (GetRecordSetProperty(recordSet, RSP::Residual, *m_reader, residual) &&
        residual.GetConfig().enabled) {
        ++m_residual;
        if (residual.GetConfig().filter == CResidualProps::Logical)
            ++m_residualLogical;
        else
            ++m_residualPage;
    }
}
