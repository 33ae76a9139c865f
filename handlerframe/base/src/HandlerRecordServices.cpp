// The record services of the Status Tool link: watching a record (with an image of it when the
// watch opens), and tracing where a record's data comes from and which records of this handler
// it feeds, from the configuration model and the mapping engine.

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>

#include "DataEnumToXact.h"
#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

template <class Properties>
bool IsTrue(const Properties& properties, unsigned int id) {
    return !properties.IsPropertyNull(id) && properties.GetPropertyBool(id);
}

}  // namespace

void CHandlerBaseImpl::SubscribeRecord(std::int32_t client, const std::string& handler,
                                       const std::string& recordSet, const std::string& record,
                                       bool subscribe, nvldata::CStatusProviderDataCodec& codec) {
    try {
        nvldata::CRecord& found = m_data.Handlers()
                                      .GetByName(handler)
                                      .RecordSets()
                                      .GetByName(recordSet)
                                      .Records()
                                      .GetByName(record);
        if (!m_statusToolSubMgr) throw nvlcmn::CNotFoundException(record);
        m_statusToolSubMgr->Subscribe(found, client, subscribe);
        if (subscribe) {
            m_xact.Reset();
            nvldata::CDataEnumToXact image(m_xact, false, true, -1);
            nvldata::CDataEnumParams params(image);
            params.SetType(nvldata::CDataEnumParams::enum_RecordFields);
            params.SetHandler(handler);
            params.SetRecordSet(recordSet);
            params.SetRecord(record);
            m_data.Enumerate(params);
            image.Close();
            const std::int32_t to[] = {client};
            codec.Send({to, 1}, true, m_xact);
            m_xact.Reset();
        }
        codec.SubscriptionResponse(client, handler, recordSet, record, subscribe, true, "");
    } catch (const std::exception& error) {
        m_xact.Reset();
        btl::LogWarn(
            "Failed to open subscription to handler [%s], record set [%s], record [%s] "
            "for status tool ID %d - %s",
            handler.c_str(), recordSet.c_str(), record.c_str(), static_cast<int>(client),
            error.what());
        codec.SubscriptionResponse(client, handler, recordSet, record, subscribe, false,
                                   error.what());
    }
}

std::string CHandlerBaseImpl::MappedSourceRecord(const std::string& recordSet,
                                                 const std::string& source,
                                                 const std::string& record) const {
    std::string sourceRecord;
    if (m_mappingEngine &&
        m_mappingEngine->LookupSourceRecord(recordSet, source, record, sourceRecord))
        return sourceRecord;
    return {};
}

void CHandlerBaseImpl::LookupRecordSources(const std::string& handler, const std::string& recordSet,
                                           const std::string& record,
                                           nvldata::CRecordSourceMappingDetails& out) {
    using CfgRecordSet = nvlcfg::CRecordSet;
    const nvlcfg::CRecordSet& configSet =
        m_config.Handlers().GetByName(handler).RecordSets().GetByName(recordSet);
    const auto& setProps = configSet.Properties();
    const bool dynamicRecords = IsTrue(setProps, CfgRecordSet::DynRecdBased);
    if (!IsTrue(setProps, CfgRecordSet::DynFldBased)) {
        for (auto field = configSet.Fields().begin(); field != configSet.Fields().end(); ++field) {
            const auto& fieldProps = field->Properties();
            if (fieldProps.IsPropertyNull(nvlcfg::CField::Source)) continue;
            const std::string& sourceName = fieldProps.GetPropertyString(nvlcfg::CField::Source);
            const nvlcfg::CSource& source = configSet.Sources().GetByName(sourceName);
            const std::string sourceField =
                fieldProps.IsPropertyNull(nvlcfg::CField::SourceField)
                    ? std::string()
                    : fieldProps.GetPropertyString(nvlcfg::CField::SourceField);
            std::string sourceRecord;
            if (dynamicRecords) {
                sourceRecord = MappedSourceRecord(recordSet, sourceName, record);
            } else {
                const nvlcfg::CSourceMapping& mapping =
                    configSet.Records().GetByName(record).SourceMappings().GetByName(sourceName);
                sourceRecord =
                    mapping.Properties().GetPropertyString(nvlcfg::CSourceMapping::Record);
            }
            out.push_back(nvldata::CRecordSourceMappingDetail(
                source.Properties().GetPropertyString(nvlcfg::CSource::Handler),
                source.Properties().GetPropertyString(nvlcfg::CSource::RecordSet), sourceRecord,
                sourceField, field->GetName()));
        }
        return;
    }
    auto first = configSet.Sources().begin();
    if (first == configSet.Sources().end()) return;
    const nvlcfg::CSource& source = *first;
    const std::string sourceRecord = MappedSourceRecord(recordSet, source.GetName(), record);
    const nvldata::CRecordSet& dataSet =
        m_data.Handlers().GetByName(handler).RecordSets().GetByName(recordSet);
    for (auto def = dataSet.FieldDefs().begin(); def != dataSet.FieldDefs().end(); ++def) {
        out.push_back(nvldata::CRecordSourceMappingDetail(
            source.Properties().GetPropertyString(nvlcfg::CSource::Handler),
            source.Properties().GetPropertyString(nvlcfg::CSource::RecordSet), sourceRecord,
            def->GetName(), def->GetName()));
    }
}

void CHandlerBaseImpl::LookupRecordDestinations(const std::string& handler,
                                                const std::string& recordSet,
                                                const std::string& record,
                                                nvldata::CRecordSourceMappingDetails& out) {
    if ((m_mode & CHandlerBase::eModeInput) != 0) return;
    nvldata::CHandler* own = GetDataHandler();
    if (own == nullptr) return;
    for (auto set = own->RecordSets().begin(); set != own->RecordSets().end(); ++set) {
        for (auto rec = set->Records().begin(); rec != set->Records().end(); ++rec) {
            nvldata::CRecordSourceMappingDetails sources;
            LookupRecordSources(m_name, set->GetName(), rec->GetName(), sources);
            for (const nvldata::CRecordSourceMappingDetail& detail : sources) {
                if (detail.GetSourceHandler() != handler ||
                    detail.GetSourceRecordSet() != recordSet || detail.GetSourceRecord() != record)
                    continue;
                out.push_back(nvldata::CRecordSourceMappingDetail(
                    m_name, set->GetName(), rec->GetName(), detail.GetDestField(),
                    detail.GetSourceField()));
            }
        }
    }
}

}  // namespace nvlhand::impl
