// The record set, source, record, mapping and field checks of the configuration validator.
#include <Calcetta/Calcetta.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <XmlConfigStore/ChainFileImportProps.h>
#include <XmlConfigStore/OutputControlProps.h>
#include <XmlConfigStore/PageBuilderLayoutProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordSetOutputgateProps.h>
#include <XmlConfigStore/RecordsetProps.h>
#include <XmlConfigStore/ResidualProps.h>
#include <XmlConfigStore/ValidationProps.h>

#include <algorithm>
#include <memory>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ConfigModelKit/ConfigValidation.h"
#include "PageBuildingValidator.h"
#include "ValidationCallback.h"
#include "ValidationReaders.h"

using validation::IsNull;
using validation::ReadFlag;
using validation::ReadLong;
using validation::ReadText;
using RSP = nvlcfg::CRecordSet;
using FP = nvlcfg::CField;

namespace {

using RS = IConfigValidation::ERecordSetFailType;
using S = IConfigValidation::ESourceFailType;
using R = IConfigValidation::ERecordFailType;
using M = IConfigValidation::ESourceMappingFailType;
using F = IConfigValidation::EFieldFailType;

constexpr std::uint32_t kStaticPrivate = 0x80;
constexpr std::uint32_t kDynamicPrivate = 0x100;
constexpr std::uint32_t kOutputControl = 0x800;
constexpr std::uint32_t kStaticPagePrivate = 0x1000;
constexpr std::uint32_t kDynamicFieldsPrivate = 0x10000;
constexpr std::uint32_t kResidual = 0x2000000;
constexpr std::uint32_t kOutputGate = 0x4000000;
constexpr std::uint32_t kPageBuilder = 0x10000000;
constexpr std::uint32_t kChainFileImport = 0x20000000;

std::string ClassName(const nvlcfg::CHandler& handler) {
    return ReadText(handler, nvlcfg::CHandler::Class);
}

IHcdValidation* ClassValidator(const nvlcfg::CHandler& handler) {
    return const_cast<IHcdValidation*>(
        CHcdManager::Instance()->GetHcdValidator(ClassName(handler)));
}

const nvlcfg::CSource* FindSource(const nvlcfg::CRecordSet& recordSet, const std::string& name) {
    return recordSet.Sources().FindByName(name);
}

bool HasField(const nvlcfg::CRecordSet& recordSet, const std::string& name) {
    return recordSet.Fields().FindByName(name) != nullptr;
}

}  // namespace

void CConfigValidation::OnEnumRecordSet(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet) {
    IHcdValidation* classValidator = ClassValidator(handler);
    m_pageWidth = m_pageHeight = 0;
    m_namingFieldUsed = false;
    m_dynamic = ReadFlag(recordSet, RSP::DynRecdBased);
    m_dynamicFields = ReadFlag(recordSet, RSP::DynFldBased);
    m_pageBased = IsPageBased(recordSet);
    m_dynamicPage = IsDynamicPageBased(recordSet);
    m_pageBuilder = ReadFlag(recordSet, RSP::PageBuildBased);
    m_recordSetSources.clear();
    for (const nvlcfg::CSource& source : recordSet.Sources()) m_recordSetSources.push_back(&source);

    if (m_dynamicFields && !m_dynamic) {
        AddError(recordSet, RS(25), false);
        return;
    }
    const auto fieldCount = recordSet.Fields().GetCount();
    if (fieldCount == 0) {
        if (!m_dynamicFields) AddError(recordSet, RS(0), true);
    } else {
        if (m_dynamicFields) AddError(recordSet, RS(26), false);
        if (classValidator != nullptr) {
            const int limit = classValidator->GetMaxFields(m_pageBased, m_dynamic);
            if (limit != -1 && fieldCount > static_cast<std::uint64_t>(std::max(limit, 0)))
                AddError(recordSet, RS(34), false);
        }
    }
    if (IsOutputOrValueAddedHandler(handler) && recordSet.Sources().GetCount() == 0)
        AddError(recordSet, RS(2), true);
    if (m_dynamic && m_pageBased && !m_dynamicPage) {
        AddError(recordSet, RS(4), false);
        return;
    }
    ValidateRecordSetConfig(recordSet);
    if (!m_dynamic && !m_pageBased && !m_dynamicPage && recordSet.Records().GetCount() == 0)
        AddError(recordSet, RS(1), true);
    if (m_dynamic && !IsNull(recordSet, RSP::MaxDynRecs)) {
        const std::int32_t maxRecords = ReadLong(recordSet, RSP::MaxDynRecs);
        if (maxRecords < nvlconst::GetMaxRecordsMin() || maxRecords > nvlconst::GetMaxRecordsMax())
            AddError(recordSet, RS(22), false);
    }
    if (m_pageBased) ValidatePageSize(handler, recordSet);

    ValidateOutputControl(recordSet);
    ValidatePageStripping(recordSet);
    ValidatePageFormatting(recordSet);
    ValidateChainFileImport(recordSet);
    ValidateValidation(recordSet);
    ValidateResidual(recordSet);
    ValidateOutputGate(recordSet);

    if (m_pageBuilder) {
        if (m_handlerFeatures & kPageBuilder)
            ValidatePageBuilding(recordSet);
        else
            AddError(recordSet, RS(39), true);
    }
    if (classValidator != nullptr) ValidateRecordSetGrouping(handler, recordSet, classValidator);
}

void CConfigValidation::ValidatePageSize(const nvlcfg::CHandler& handler,
                                         const nvlcfg::CRecordSet& recordSet) {
    CHcdWrapper* wrapper = CHcdManager::Instance()->GetHcdWrapper(ClassName(handler));
    if (wrapper == nullptr || wrapper->GetGeneric() == nullptr) return;
    PageTypeInfo* table = nullptr;
    const std::int32_t count = wrapper->GetGeneric()->GetPageTypeInfo(table);
    const std::int32_t pageType = ReadLong(recordSet, RSP::PageType, 0);
    if (pageType >= 0 && pageType < count && table != nullptr) {
        m_pageWidth = table[pageType].columns;
        m_pageHeight = table[pageType].rows;
    } else if (m_pageBuilder) {
        CPageBuilderLayoutProps layout;
        GetRecordSetProperty(recordSet, RSP::PageBuildCfg, *m_propertyXml, layout);
        m_pageWidth = layout.GetConfig().cols;
        m_pageHeight = layout.GetConfig().rows;
    } else {
        AddError(recordSet, RS(16), false);
    }
}

bool CConfigValidation::RecordSetNeedsConfiguring() const {
    const std::uint32_t f = m_handlerFeatures;
    return ((f & kStaticPagePrivate) && m_pageBased && !m_dynamic && !m_pageBuilder) ||
           ((f & kStaticPrivate) && !m_dynamic && !m_pageBased && !m_pageBuilder) ||
           ((f & kDynamicPrivate) && m_dynamic && !m_dynamicFields && !m_pageBased) ||
           ((f & kDynamicFieldsPrivate) && m_dynamic && m_dynamicFields && !m_pageBased);
}

void CConfigValidation::ValidateRecordSetConfig(const nvlcfg::CRecordSet& recordSet) {
    if (!RecordSetNeedsConfiguring()) return;
    if (ReadText(recordSet, RSP::PrivCfg).empty()) {
        AddError(recordSet, RS(5), false);
        return;
    }
    CRecordsetProps bag;
    if (!GetRecordSetProperty(recordSet, RSP::PrivCfg, *m_propertyXml, bag))
        AddError(recordSet, RS(6), false);
}

void CConfigValidation::ValidateOutputControl(const nvlcfg::CRecordSet& recordSet) {
    if ((m_handlerFeatures & kOutputControl) == 0) return;
    COutputControlProps bag;
    if (!GetRecordSetProperty(recordSet, RSP::OutputControl, *m_propertyXml, bag)) {
        AddError(recordSet, RS(7), false);
        return;
    }
    const auto& cfg = bag.GetConfig();
    if (cfg.enableTriggering && !HasField(recordSet, cfg.triggerField))
        AddError(recordSet, RS(11), false);
}

void CConfigValidation::ValidateChainFileImport(const nvlcfg::CRecordSet& recordSet) {
    CChainFileImportProps bag;
    if (!GetRecordSetProperty(recordSet, RSP::ChainFileImport, *m_propertyXml, bag)) {
        AddError(recordSet, RS(23), false);
        return;
    }
    const auto& cfg = bag.GetConfig();
    if (!cfg.enabled) return;
    if ((m_handlerFeatures & kChainFileImport) == 0 || !m_dynamic) {
        AddError(recordSet, RS(24), true);
        return;
    }
    if (!cfg.updateOnFileChange &&
        (cfg.pollPeriod < 1 || cfg.pollPeriod > nvlconst::GetMaxChainFilePollPeriodSecs()))
        AddError(recordSet, RS(23), false);
    if (cfg.namesColumn < 1) AddError(recordSet, RS(23), false);
}

void CConfigValidation::ValidateValidation(const nvlcfg::CRecordSet& recordSet) {
    CValidationProps bag;
    if (!GetRecordSetProperty(recordSet, RSP::Validation, *m_propertyXml, bag)) {
        AddError(recordSet, RS(20), false);
        return;
    }
    for (const auto& entry : bag.GetConfig().rules)
        if (!IsFormulaValid(recordSet, entry.second.formula, {}))
            AddError(recordSet, RS(21), false);
}

void CConfigValidation::ValidateResidual(const nvlcfg::CRecordSet& recordSet) {
    CResidualProps bag;
    if (!GetRecordSetProperty(recordSet, RSP::Residual, *m_propertyXml, bag)) {
        AddError(recordSet, RS(35), false);
        return;
    }
    if (!bag.GetConfig().enabled) return;
    if ((m_handlerFeatures & kResidual) == 0 || !m_dynamic) AddError(recordSet, RS(36), true);
}

void CConfigValidation::ValidateOutputGate(const nvlcfg::CRecordSet& recordSet) {
    CRecordSetOutputgateProps bag;
    if (!GetRecordSetProperty(recordSet, RSP::OutputGate, *m_propertyXml, bag)) {
        AddError(recordSet, RS(37), false);
        return;
    }
    if ((m_handlerFeatures & kOutputGate) == 0 && bag.GetConfig().enabled)
        AddError(recordSet, RS(38), true);
}

void CConfigValidation::ValidatePageBuilding(const nvlcfg::CRecordSet& recordSet) {
    m_pageBuilderValidator->CheckRecordSetLayout(recordSet);
}

void CConfigValidation::ValidatePageBuilding(const nvlcfg::CRecord& record) {
    m_pageBuilderValidator->CheckPageLayout(record);
}

void CConfigValidation::ValidateRecordSetGrouping(const nvlcfg::CHandler&,
                                                  const nvlcfg::CRecordSet& recordSet,
                                                  IHcdValidation* classValidator) {
    m_callback->m_currentRecordSet = &recordSet;
    struct Clear {
        const nvlcfg::CRecordSet*& current;
        ~Clear() { current = nullptr; }
    } clear{m_callback->m_currentRecordSet};
    if (!classValidator->IsRecordSetGroupingCorrect(recordSet.GetName(), m_callback.get()))
        AddError(recordSet, RS(63), false);
}

void CConfigValidation::OnEnumSource(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet&,
                                     const nvlcfg::CSource& source) {
    if (IsOutputOrValueAddedHandler(handler)) ValidateSource(source);
}

void CConfigValidation::ValidateSource(const nvlcfg::CSource& source) {
    if (IsNull(source, nvlcfg::CSource::Handler)) return AddError(source, S(0), false);
    const nvlcfg::CHandler* named = m_config->Handlers().FindByName(
        source.Properties().GetPropertyString(nvlcfg::CSource::Handler));
    if (named == nullptr) return AddError(source, S(1), false);
    if (IsOutputHandler(*named)) return AddError(source, S(2), false);
    const nvlcfg::CRecordSet& own = source.GetParent();
    if (named == &own.GetParent()) return AddError(source, S(3), false);
    if (IsNull(source, nvlcfg::CSource::RecordSet)) return AddError(source, S(4), false);
    const nvlcfg::CRecordSet* input = named->RecordSets().FindByName(
        source.Properties().GetPropertyString(nvlcfg::CSource::RecordSet));
    if (input == nullptr) return AddError(source, S(5), false);
    if (!m_dynamic) return;
    if (!ReadFlag(*input, RSP::DynRecdBased)) AddError(source, S(6), false);
    const bool namesRecords = !IsNull(source, nvlcfg::CSource::DRNameSourceField);
    if (m_namingFieldUsed && namesRecords) AddError(source, S(7), false);
    if (namesRecords) m_namingFieldUsed = true;
}

void CConfigValidation::OnEnumRecord(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet,
                                     const nvlcfg::CRecord& record) {
    if (IsOutputOrValueAddedHandler(handler))
        ValidateOutputRecord(recordSet, record);
    else if (IsInputHandler(handler))
        ValidateInputRecord(record);
}

void CConfigValidation::ValidateOutputRecord(const nvlcfg::CRecordSet& recordSet,
                                             const nvlcfg::CRecord& record) {
    if (m_invalidRecords.count(&record) != 0) return;
    for (const nvlcfg::CSource* source : m_recordSetSources)
        if (record.SourceMappings().FindByName(source->GetName()) == nullptr)
            AddError(record, R(0), false);
}

void CConfigValidation::ValidateInputRecord(const nvlcfg::CRecord& record) {
    if (record.SourceMappings().GetCount() > 0) AddError(record, R(1), true);
    if (ReadFlag(record.GetParent(), RSP::PageBuildBased)) ValidatePageBuilding(record);
}

void CConfigValidation::OnSourceMapping(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet, const nvlcfg::CRecord&,
                                        const nvlcfg::CSourceMapping& mapping) {
    if (IsOutputOrValueAddedHandler(handler)) ValidateMapping(recordSet, mapping);
}

void CConfigValidation::ValidateMapping(const nvlcfg::CRecordSet& recordSet,
                                        const nvlcfg::CSourceMapping& mapping) {
    const nvlcfg::CSource* source = FindSource(recordSet, mapping.GetName());
    if (source == nullptr) return AddError(mapping, M(0), false);
    if (IsNull(mapping, nvlcfg::CSourceMapping::Record)) return AddError(mapping, M(1), false);
    if (m_invalidSources.count(source) != 0) return;
    if (GetInputRecord(*m_config, *source, mapping) == nullptr) AddError(mapping, M(2), false);
}

void CConfigValidation::OnEnumField(const nvlcfg::CHandler& handler,
                                    const nvlcfg::CRecordSet& recordSet,
                                    const nvlcfg::CField& field) {
    if (IsOutputOrValueAddedHandler(handler))
        ValidateOutputField(recordSet, field);
    else if (IsInputHandler(handler))
        ValidateInputField(field);
    ValidateField(recordSet, field);
}

void CConfigValidation::ValidateOutputField(const nvlcfg::CRecordSet& recordSet,
                                            const nvlcfg::CField& field) {
    if (ReadFlag(field, FP::Calculated)) return;
    if (IsNull(field, FP::Source)) return AddError(field, F(0), false);
    const nvlcfg::CSource* source =
        FindSource(recordSet, field.Properties().GetPropertyString(FP::Source));
    if (source == nullptr) return AddError(field, F(1), false);
    if (IsNull(field, FP::SourceField)) return AddError(field, F(2), false);
    if (m_invalidSources.count(source) != 0) return;
    const nvlcfg::CField* input = GetInputField(*m_config, *source, field);
    if (input == nullptr) return AddError(field, F(3), false);
    if (!IsNull(field, FP::Length) && !IsNull(*input, FP::Length) &&
        ReadLong(field, FP::Length) < ReadLong(*input, FP::Length))
        AddError(field, F(12), true);
}

void CConfigValidation::ValidateInputField(const nvlcfg::CField& field) {
    if (!IsNull(field, FP::Source)) AddError(field, F(10), true);
    if (!IsNull(field, FP::SourceField)) AddError(field, F(11), true);
}

namespace {
bool IsOneOf(const std::vector<std::string>& allowed, const std::string& value) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}
}  // namespace

void CConfigValidation::ValidateField(const nvlcfg::CRecordSet& recordSet,
                                      const nvlcfg::CField& field) {
    if (IsNull(field, FP::Length)) {
        AddError(field, F(4), false);
    } else {
        const std::int64_t length = ReadLong(field, FP::Length);
        if (length < 1 || static_cast<std::uint64_t>(length) > nvlconst::GetMaxFieldLength())
            AddError(field, F(19), false);
        if (m_pageBased) {
            if (IsNull(field, FP::Row)) {
                AddError(field, F(5), false);
            } else {
                const std::int32_t row = ReadLong(field, FP::Row);
                if (row < 1 || row > m_pageHeight) AddError(field, F(6), false);
            }
            if (IsNull(field, FP::Col)) {
                AddError(field, F(7), false);
            } else {
                const std::int64_t col = ReadLong(field, FP::Col);
                if (col < 1 || col + length - 1 > m_pageWidth) AddError(field, F(8), false);
            }
        }
    }
    if (ReadFlag(field, FP::Calculated)) {
        if (IsNull(field, FP::Formula) ||
            !IsFormulaValid(recordSet, ReadText(field, FP::Formula), field.GetName()))
            AddError(field, F(9), false);
        if (!IsNull(field, FP::HistorySize)) {
            const std::int32_t size = ReadLong(field, FP::HistorySize);
            if (size < nvlconst::GetMinHistorySize() || size > nvlconst::GetMaxHistorySize())
                AddError(field, F(18), false);
        }
        if (!IsNull(field, FP::DerivedSchedule) &&
            !IsOneOf(nvlconst::GetValidFieldRecalculations(), ReadText(field, FP::DerivedSchedule)))
            AddError(field, F(15), false);
    }
    const std::string mapped = ReadText(field, FP::MappedFormat);
    if (!mapped.empty() && m_mappedStringNames.count(mapped) == 0) AddError(field, F(13), false);
    if (!IsNull(field, FP::ScaleFactor)) {
        const std::int32_t scale = ReadLong(field, FP::ScaleFactor);
        if (scale < nvlconst::GetMinScale() || scale > nvlconst::GetMaxScale())
            AddError(field, F(17), false);
    }
    if (!IsNull(field, FP::Alignment) &&
        !IsOneOf(nvlconst::GetValidFieldAlignments(), ReadText(field, FP::Alignment)))
        AddError(field, F(16), false);
}

bool CConfigValidation::IsFormulaValid(const nvlcfg::CRecordSet& recordSet,
                                       const std::string& formula,
                                       const std::string& fieldName) const {
    nvl::calcetta::CParser parser;
    size_t position = 0;
    std::shared_ptr<nvl::calcetta::CStoredExpression> expression;
    nvl::calcetta::EErrorClue clue = nvl::calcetta::eSyntaxError;
    if (!parser.Parse(formula, position, expression, clue) || !expression) return false;
    const std::set<std::string>& names = expression->GetDependentFields();
    if (!fieldName.empty() && names.count(fieldName) != 0) return false;
    for (const std::string& name : names)
        if (!HasField(recordSet, name)) return false;
    return true;
}
