// The data transport's listeners and what configuration changes do to its caches: duplicate
// statistics, static texts and field formatting settings.

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLUtf8.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordStaticTextProps.h>

#include <exception>

#include "CacheFieldDefStatus.h"
#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"

namespace nvlhand::impl::dxp {

namespace {

using CfgField = nvlcfg::CField;

bool IsFormattingProperty(std::uint32_t property) {
    switch (property) {
        case CfgField::Length:
        case CfgField::Calculated:
        case CfgField::FormattingStyle:
        case CfgField::Alignment:
        case CfgField::ScaleFactor:
        case CfgField::Contributed:
        case CfgField::Formula:
        case CfgField::MappedFormat:
        case CfgField::DerivedSchedule:
        case CfgField::HistorySize:
            return true;
        default:
            return false;
    }
}

std::string StringOr(const CfgField& field, std::uint32_t id, const char* absent) {
    const auto& props = field.Properties();
    return props.IsNull(id) ? std::string(absent) : props.GetString(id);
}

// Hands one field setting (or its default when absent) to the field-definition cache.
void ApplyFieldProperty(CCacheFieldDefStatus& cache, const CfgField& field,
                        std::uint32_t property) {
    const auto& props = field.Properties();
    switch (property) {
        case CfgField::Length:
            if (!props.IsNull(property)) cache.SetLength();
            break;
        case CfgField::Calculated:
            cache.SetCalculated(!props.IsNull(property) && props.GetBool(property));
            break;
        case CfgField::FormattingStyle:
            cache.SetFormattingStyle(StringOr(field, property, ""));
            break;
        case CfgField::Alignment:
            cache.SetAlignment(StringOr(field, property, "L"));
            break;
        case CfgField::ScaleFactor:
            cache.SetScalingFactor(props.IsNull(property) ? 0 : props.GetInt(property));
            break;
        case CfgField::Contributed:
            cache.SetContributed(props.IsNull(property) || props.GetBool(property));
            break;
        case CfgField::Formula:
            cache.SetFormula(StringOr(field, property, ""));
            break;
        case CfgField::MappedFormat:
            cache.SetMappedFormat(StringOr(field, property, ""));
            break;
        case CfgField::DerivedSchedule:
            cache.SetSchedule(StringOr(field, property, ""));
            break;
        case CfgField::HistorySize: {
            const std::int32_t size = props.IsNull(property) ? 0 : props.GetInt(property);
            cache.SetHistorySize(size > 0 ? static_cast<std::uint64_t>(size) : 0);
            break;
        }
        default:
            break;
    }
}

// Field settings do not apply to page records; an unset flag reads as false.
bool IsPageBased(const nvlcfg::CRecordSet& recordSet) {
    const auto& props = recordSet.Properties();
    return !props.IsNull(nvlcfg::CRecordSet::PageBased) &&
           props.GetBool(nvlcfg::CRecordSet::PageBased);
}

std::vector<std::string> ReadStaticTexts(const nvlcfg::CRecord& record) {
    const auto& props = record.Properties();
    if (props.IsNull(nvlcfg::CRecord::StaticText)) return {};
    CRecordStaticTextProps bag;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(
        &bag, props.GetString(nvlcfg::CRecord::StaticText));
    return bag.GetConfig().staticText;
}

}  // namespace

// ---- listeners ----

void CDataTransportDataSchemaChange::OnHandlerAdd(const nvldata::CHandler& handler) {
    m_transport->OnHandlerAdd(handler);
}
void CDataTransportDataSchemaChange::OnHandlerRemove(const nvldata::CHandler& handler) {
    m_transport->OnHandlerRemove(handler);
}
void CDataTransportDataSchemaChange::OnRecordSetAdd(const nvldata::CHandler& handler,
                                                    const nvldata::CRecordSet& recordSet) {
    m_transport->OnRecordSetAdd(handler, recordSet);
}
void CDataTransportDataSchemaChange::OnRecordSetRemove(const nvldata::CHandler& handler,
                                                       const nvldata::CRecordSet& recordSet) {
    m_transport->OnRecordSetRemove(handler, recordSet);
}
void CDataTransportDataSchemaChange::OnRecordAdd(const nvldata::CHandler&,
                                                 const nvldata::CRecordSet& recordSet,
                                                 nvldata::CRecord& record) {
    m_transport->OnRecordAdd(recordSet, record);
}
void CDataTransportDataSchemaChange::OnRecordRemove(const nvldata::CHandler&,
                                                    const nvldata::CRecordSet&,
                                                    nvldata::CRecord& record) {
    m_transport->OnRecordRemove(record);
}
void CDataTransportDataSchemaChange::OnFieldDefAdd(const nvldata::CHandler&,
                                                   const nvldata::CRecordSet& recordSet,
                                                   const nvldata::CFieldDef& fieldDef) {
    m_transport->OnFieldDefAdd(recordSet, fieldDef);
}
void CDataTransportDataSchemaChange::OnFieldDefEdit(const nvldata::CHandler&,
                                                    const nvldata::CRecordSet& recordSet,
                                                    const nvldata::CFieldDef& fieldDef,
                                                    nvldata::CFieldDef::PropIds id) {
    m_transport->OnFieldDefEdit(recordSet, fieldDef, id);
}
void CDataTransportDataSchemaChange::OnFieldDefRemove(const nvldata::CHandler&,
                                                      const nvldata::CRecordSet& recordSet,
                                                      const nvldata::CFieldDef& fieldDef) {
    m_transport->OnFieldDefRemove(recordSet, fieldDef);
}

void CDataTransportDataXactChange::OnXactEnding(const nvldata::CData&) {
    m_transport->ProcessUpdatedRecords();
}
void CDataTransportDataXactChange::OnXactFinaliseDataTransport(const nvldata::CData&) {
    m_transport->ProcessUpdatedRecords();
}

void CDataTransportConfigChange::OnHandlerEdit(const nvlcfg::CHandler& handler,
                                               nvlcfg::CHandler::PropIds id) {
    m_transport->OnConfigHandlerEdit(handler, id);
}
void CDataTransportConfigChange::OnRecordSetEdit(const nvlcfg::CHandler& handler,
                                                 const nvlcfg::CRecordSet& recordSet,
                                                 nvlcfg::CRecordSet::PropIds id) {
    m_transport->OnConfigRecordSetEdit(handler, recordSet, id);
}
void CDataTransportConfigChange::OnRecordEdit(const nvlcfg::CHandler& handler,
                                              const nvlcfg::CRecordSet& recordSet,
                                              const nvlcfg::CRecord& record,
                                              nvlcfg::CRecord::PropIds id) {
    m_transport->OnConfigRecordEdit(handler, recordSet, record, id);
}
void CDataTransportConfigChange::OnFieldEdit(const nvlcfg::CHandler& handler,
                                             const nvlcfg::CRecordSet& recordSet,
                                             const nvlcfg::CField& field,
                                             nvlcfg::CField::PropIds id) {
    m_transport->ResetFieldFormatting(handler, recordSet, field, id);
}

// ---- configuration changes ----

void CDataTransport::ApplyHandlerFiltering(const nvlcfg::CHandler& handlerConfig) {
    const auto& props = handlerConfig.Properties();
    const std::int32_t seconds =
        props.IsNull(nvlcfg::CHandler::Filtering) ? 0 : props.GetInt(nvlcfg::CHandler::Filtering);
    if (seconds == 0)
        m_handlerCache->SetFilterStatistics(false, 0);
    else
        m_handlerCache->SetFilterStatistics(true, static_cast<std::uint32_t>(seconds));
}

void CDataTransport::OnConfigHandlerEdit(const nvlcfg::CHandler& handler,
                                         nvlcfg::CHandler::PropIds id) {
    if (!m_handlerCache || handler.GetName() != m_handlerCache->GetHandler().GetName()) return;
    try {
        if (id == nvlcfg::CHandler::Filtering) ApplyHandlerFiltering(handler);
        if (id == nvlcfg::CHandler::OutputGate) m_handlerCache->ApplyOutputGateSettings(handler);
        if (id == nvlcfg::CHandler::MappedStrings) m_handlerCache->ApplyMappedStringSettings(handler);
    } catch (const std::exception& e) {
        btl::LogErr("Failed to update duplicate update filtering for handler [%s] - [%s]",
                    handler.GetName().c_str(), e.what());
    }
}

void CDataTransport::OnConfigRecordSetEdit(const nvlcfg::CHandler& handler,
                                           const nvlcfg::CRecordSet& recordSet,
                                           nvlcfg::CRecordSet::PropIds id) {
    nvldata::CHandler* dataHandler = m_data.Handlers().FindByName(handler.GetName());
    nvldata::CRecordSet* dataSet =
        dataHandler ? dataHandler->RecordSets().FindByName(recordSet.GetName()) : nullptr;
    if (CCacheRecordSetStatus* cache = dataSet ? RecordSetCacheOf(*dataSet) : nullptr)
        ApplyRecordSetSettings(recordSet, *cache, id);
}

void CDataTransport::ApplyRecordSetSettings(const nvlcfg::CRecordSet& recordSetConfig,
                                            CCacheRecordSetStatus& cache,
                                            std::uint32_t property) {
    switch (property) {
        case nvlcfg::CRecordSet::Filtering:
            cache.ApplyFilteringSettings(recordSetConfig);
            break;
        case nvlcfg::CRecordSet::OutputControl:
            try {
                cache.ApplyOutputControlSettings(recordSetConfig);
            } catch (const std::exception& e) {
                btl::LogErr("Failed to update output control for record set [%s] handler [%s] - "
                            "[%s]",
                            recordSetConfig.GetName().c_str(),
                            recordSetConfig.GetParent().GetName().c_str(), e.what());
            }
            break;
        case nvlcfg::CRecordSet::OutputGate:
            cache.ApplyOutputGateSettings(recordSetConfig);
            break;
        case nvlcfg::CRecordSet::Validation:
            cache.ApplyValidationSettings(recordSetConfig);
            break;
        default:
            break;
    }
}

void CDataTransport::OnConfigRecordEdit(const nvlcfg::CHandler&,
                                        const nvlcfg::CRecordSet& recordSet,
                                        const nvlcfg::CRecord& record,
                                        nvlcfg::CRecord::PropIds id) {
    if (id != nvlcfg::CRecord::StaticText) return;
    try {
        const std::vector<std::string> entries = ReadStaticTexts(record);
        if (m_handlerCache) {
            nvldata::CRecordSet* dataSet =
                m_handlerCache->GetHandler().RecordSets().FindByName(recordSet.GetName());
            nvldata::CRecord* dataRecord =
                dataSet ? dataSet->Records().FindByName(record.GetName()) : nullptr;
            if (CCacheRecordStatus* cache = dataRecord ? RecordCacheOf(*dataRecord) : nullptr) {
                cache->SetStaticTexts(entries);
                RecordStaticTextChange(cache->GetRecordSetCache(), *cache);
            }
        }
    } catch (const std::exception& e) {
        btl::LogWarn("Failed to read static text for '%s [%s]' - %s",
                     recordSet.GetName().c_str(), record.GetName().c_str(), e.what());
    }
    ReapplyStaticText(recordSet, record);
}

const nvlcfg::CRecordSet* CDataTransport::ConfigRecordSetOf(
    const nvldata::CRecordSet& recordSet) const {
    const nvlcfg::CHandler* handler =
        m_config.Handlers().FindByName(recordSet.GetParent().GetName());
    return handler ? handler->RecordSets().FindByName(recordSet.GetName()) : nullptr;
}

void CDataTransport::LoadStaticTexts(const nvldata::CRecordSet& recordSet,
                                     const nvldata::CRecord& record, CCacheRecordStatus& cache) {
    try {
        const nvlcfg::CRecordSet* configSet = ConfigRecordSetOf(recordSet);
        const nvlcfg::CRecord* configRecord =
            configSet ? configSet->Records().FindByName(record.GetName()) : nullptr;
        if (configRecord) cache.SetStaticTexts(ReadStaticTexts(*configRecord));
    } catch (const std::exception& e) {
        btl::LogWarn("Failed to read static text for '%s [%s]' - %s",
                     recordSet.GetName().c_str(), record.GetName().c_str(), e.what());
    }
}

void CDataTransport::LoadFieldSettings(const nvldata::CRecordSet& recordSet,
                                       const nvldata::CFieldDef& fieldDef,
                                       CCacheFieldDefStatus& cache) {
    try {
        const nvlcfg::CRecordSet* configSet = ConfigRecordSetOf(recordSet);
        const CfgField* field = configSet ? configSet->Fields().FindByName(fieldDef.GetName())
                                          : nullptr;
        if (!field) return;
        if (IsPageBased(*configSet)) return;
        for (std::uint32_t property :
             {CfgField::Calculated, CfgField::FormattingStyle, CfgField::Alignment,
              CfgField::ScaleFactor, CfgField::Contributed, CfgField::MappedFormat,
              CfgField::DerivedSchedule, CfgField::HistorySize, CfgField::Formula})
            ApplyFieldProperty(cache, *field, property);
    } catch (const std::exception& e) {
        btl::LogWarn("CDataTransport::ResetFieldFormatting failed - %s", e.what());
    }
}

void CDataTransport::LoadConfiguredSettings() {
    nvldata::CHandler& handler = m_handlerCache->GetHandler();
    const nvlcfg::CHandler* handlerConfig = m_config.Handlers().FindByName(handler.GetName());
    if (!handlerConfig) return;
    try {
        ApplyHandlerFiltering(*handlerConfig);
    } catch (const std::exception& e) {
        btl::LogErr("Failed to update duplicate update filtering for handler [%s] - [%s]",
                    handler.GetName().c_str(), e.what());
    }
    m_handlerCache->ApplyOutputGateSettings(*handlerConfig);
    m_handlerCache->ApplyMappedStringSettings(*handlerConfig);
    for (nvldata::CRecordSet& recordSet : handler.RecordSets()) {
        CCacheRecordSetStatus* cache = RecordSetCacheOf(recordSet);
        const nvlcfg::CRecordSet* configSet = handlerConfig->RecordSets().FindByName(recordSet.GetName());
        if (!cache || !configSet) continue;
        for (std::uint32_t property :
             {nvlcfg::CRecordSet::Filtering, nvlcfg::CRecordSet::OutputControl,
              nvlcfg::CRecordSet::OutputGate, nvlcfg::CRecordSet::Validation})
            ApplyRecordSetSettings(*configSet, *cache, property);
        for (nvldata::CRecord& record : recordSet.Records())
            if (CCacheRecordStatus* recordCache = RecordCacheOf(record))
                LoadStaticTexts(recordSet, record, *recordCache);
        for (nvldata::CFieldDef& fieldDef : recordSet.FieldDefs())
            if (CCacheFieldDefStatus* fieldCache = FieldDefCacheOf(fieldDef))
                LoadFieldSettings(recordSet, fieldDef, *fieldCache);
    }
}

void CDataTransport::ResetFieldFormatting(const nvlcfg::CHandler& handlerConfig,
                                          const nvlcfg::CRecordSet& recordSetConfig,
                                          const nvlcfg::CField& fieldConfig,
                                          std::uint32_t property) {
    if (!IsFormattingProperty(property)) return;
    try {
        if (IsPageBased(recordSetConfig)) return;
        nvldata::CHandler& handler = m_data.Handlers().GetByName(handlerConfig.GetName());
        nvldata::CRecordSet& recordSet = handler.RecordSets().GetByName(recordSetConfig.GetName());
        nvldata::CFieldDef& fieldDef = recordSet.FieldDefs().GetByName(fieldConfig.GetName());
        if (CCacheFieldDefStatus* cache = FieldDefCacheOf(fieldDef))
            ApplyFieldProperty(*cache, fieldConfig, property);
    } catch (const std::exception& e) {
        btl::LogWarn("CDataTransport::ResetFieldFormatting failed - %s", e.what());
    }
}

// ---- static text ----

void CDataTransport::ReapplyStaticText(const nvlcfg::CRecordSet& recordSetConfig,
                                       const nvlcfg::CRecord& recordConfig) {
    try {
        nvldata::CHandler* handler = m_host.GetHandler();
        if (!handler && m_handlerCache) handler = &m_handlerCache->GetHandler();
        if (!handler) return;
        nvldata::CRecordSet& recordSet = handler->RecordSets().GetByName(recordSetConfig.GetName());
        nvldata::CRecord& record = recordSet.Records().GetByName(recordConfig.GetName());
        CCacheRecordStatus* cache = RecordCacheOf(record);
        if (!cache || cache->GetStaticTexts().empty()) return;
        // A record held back by a suspension or a gate gets its text with its next release.
        const CCacheRecordSetStatus& setCache = cache->GetRecordSetCache();
        if (cache->IsSuspended() || setCache.IsGateBlocking() ||
            setCache.GetHandlerCache().IsGateBlocking())
            return;
        const std::vector<std::string>& entries = cache->GetStaticTexts();
        std::string overlaid;
        for (nvldata::CFieldDef& fieldDef : recordSet.FieldDefs()) {
            const auto& props = fieldDef.Properties();
            if (props.IsNull(nvldata::CFieldDef::prop_Row)) continue;
            const std::int32_t line = props.GetInt(nvldata::CFieldDef::prop_Row);
            if (line < 1 || static_cast<std::uint64_t>(line) > entries.size()) continue;
            nvldata::CField& field = record.GetField(fieldDef);
            const nvldata::CValue& current = field.GetValue(m_outputLayer);
            if (!btl::utf8::Utf8OverlayStaticColumns(entries[line - 1],
                                                     field.GetValueString(m_outputLayer),
                                                     overlaid, false, false))
                continue;
            nvldata::CValue::EOrigReprHint hint =
                !current.IsNull() ? current.GetOrigReprHint()
                : btl::IsStringASCII(overlaid) ? nvldata::CValue::orh_ASCII
                                               : nvldata::CValue::orh_Unicode;
            field.SetValueString(m_outputLayer, overlaid, hint, false);
        }
    } catch (const std::exception& e) {
        btl::LogWarn("Failed to (re)apply static text for '%s [%s]' - %s",
                     recordSetConfig.GetName().c_str(), recordConfig.GetName().c_str(),
                     e.what());
    }
}

}  // namespace nvlhand::impl::dxp
