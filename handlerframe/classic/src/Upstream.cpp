// The record services of a classic handler: writes into the input layer, drops, clears and
// refreshes, field reads from the output layer, and the template questions. None of them
// throws to the handler: each logs one error line and returns what it has.

#include "ClassicHandImpl.h"
#include "SchemaWatcher.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <PLXPageFormatEngine/FieldValue.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ContainerExceptions.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/PrivateProperty.h>
#include <XmlConfigStore/RecordsetProps.h>

#include <cstring>

namespace nvlclassic::impl {

namespace {

const char* Text(const char* name) {
    return name != nullptr ? name : "nullptr";
}

bool IsDynamic(const nvldata::CRecordSet& recordSet) {
    return PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords);
}

bool IsRecordSetGateOpen(const nvldata::CRecordSet& recordSet) {
    return PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_OutputGateOpen);
}

CVSUpstreamErrorHandler& DefaultErrorHandler() {
    static CVSUpstreamErrorHandler* const handler = new CVSUpstreamErrorHandler();
    return *handler;
}

const nvlcfg::CRecordSet& ConfigRecordSet(nvlcfg::CHandler* handler, const char* name) {
    if (handler == nullptr) throw nvlcmn::CNotFoundException(name);
    return handler->RecordSets().GetByName(name);
}

CHXBGHandler::HXBGTemplateType ConfigTemplateType(const nvlcfg::CRecordSet& recordSet) {
    if (PropTrue(recordSet.Properties(), nvlcfg::CRecordSet::PageBased)) {
        return CHXBGHandler::HXBG_TEMPLATE_PAGE;
    }
    if (PropTrue(recordSet.Properties(), nvlcfg::CRecordSet::DynRecdBased)) {
        return CHXBGHandler::HXBG_TEMPLATE_DYNAMIC;
    }
    return CHXBGHandler::HXBG_TEMPLATE_STATIC;
}

}  // namespace

nvldata::CRecordSet& CClassicHandImpl::RecordSetByName(const char* name) {
    nvldata::CHandler* handler = GetHandler();
    if (handler == nullptr) throw nvlcmn::CNotFoundException(GetHandlerName());
    return handler->RecordSets().GetByName(name);
}

nvldata::CRecord& CClassicHandImpl::FindRecordByOneName(const char* name) {
    if (DRIsDynamicRecord(name)) {
        qz::QZString record;
        qz::QZString recordSet;
        if (!DRDecomposeDynamicRecordName(name, record, recordSet)) {
            std::string text;
            btl::FormatString(text, "Unable to decompose dynamic record name [%s]", name);
            throw nvlcmn::CNotFoundException(text);
        }
        return RecordSetByName(recordSet).Records().GetByName(record.data());
    }
    nvldata::CHandler* handler = GetHandler();
    if (handler != nullptr) {
        for (nvldata::CRecordSet& recordSetRef : handler->RecordSets()) {
            nvldata::CRecordSet* recordSet = &recordSetRef;
            if (IsDynamic(*recordSet)) continue;
            if (nvldata::CRecord* record = recordSet->Records().FindByName(name)) return *record;
        }
    }
    std::string text;
    btl::FormatString(text, "Static Record [%s] not found in any Record Set", name);
    throw nvlcmn::CNotFoundException(text);
}

void CClassicHandImpl::ReadField(const nvldata::CField& field, std::uint64_t layer,
                                 qz::QZString& out) const {
    std::string text;
    nvldata::CValue::EOrigReprHint hint = nvldata::CValue::orh_ASCII;
    ReadFieldText(field, layer, m_encoding, text, hint);
    out = qz::QZString(text.data(), text.size());
}

int CClassicHandImpl::VSUpstream(CVSRecordData& data, CVSUpstreamErrorHandler* errorHandler) {
    CVSUpstreamErrorHandler& errors =
        errorHandler != nullptr ? *errorHandler : DefaultErrorHandler();
    errors.Initialise();
    try {
        nvldata::CScopedDataXact scope(
            GetDataModel(), data.IsImage() != 0 ? nvldata::CDataXactInfo::type_DataImage
                                                : nvldata::CDataXactInfo::type_DataUpdate);
        qz::QZString recordName;
        qz::QZString recordSetName;
        if (data.IsSynthesizedRecName() != 0) {
            DRDecomposeDynamicRecordName(data.GetName(), recordName, recordSetName);
        } else {
            recordName = data.GetNameStr();
            recordSetName = data.GetRecordSetStr();
        }
        if (recordName.isNull()) {
            btl::LogErr("VSUpstream failed - no record name specified (name: %s)", data.GetName());
            return 0;
        }
        if (recordSetName.isNull()) {
            btl::LogErr("VSUpstream failed - no record set name specified (name: %s)",
                        data.GetName());
            return 0;
        }
        nvldata::CRecordSet& recordSet = RecordSetByName(recordSetName);
        nvldata::CRecord* record = recordSet.Records().FindByName(recordName.data());
        if (record == nullptr) {
            if (!IsDynamic(recordSet)) {
                recordSet.Records().GetByName(recordName.data());  // throws the not-found error
            }
            record = &recordSet.Records().Add(recordName.data());
        }
        const std::int32_t pageBased =
            PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_PageBased) ? 1 : 0;
        auto it = data.GetVSFieldDataIter();
        while (CVSFieldData* fieldData = it()) {
            if (std::strcmp(fieldData->GetName(), "DYN_REC_NAME") == 0) continue;
            nvldata::CField* field =
                record->GetFieldPtr(fieldData->GetName(), nvldata::CRecord::filter_All);
            if (field == nullptr) continue;
            const nvldata::CFieldDef& fieldDef = field->GetFieldDef();
            const auto& props = fieldDef.Properties();
            if (!props.IsPropertyNull(nvldata::CFieldDef::prop_Length)) {
                const std::uint64_t length = static_cast<std::uint64_t>(
                    props.GetPropertyLong(nvldata::CFieldDef::prop_Length));
                std::uint64_t needed = fieldData->GetValueLength();
                if (fieldData->IsPartialVSUpdate() != 0) needed += fieldData->GetStart();
                if (needed > length) {
                    CVSRecordDef recordDef(recordSetName, recordName, pageBased,
                                           IsDynamic(recordSet) ? 1 : 0);
                    CVSFieldDef fieldDefCopy(fieldDef.GetName().c_str(),
                                             static_cast<std::uint32_t>(length));
                    fieldDefCopy.SetVSRecordDef(&recordDef);
                    if (errors.OnFieldOverlength(data.GetNameStr(), &fieldDefCopy, fieldData) ==
                        0) {
                        continue;
                    }
                }
            }
            const std::string value(fieldData->GetValue(), fieldData->GetValueLength());
            if (fieldData->IsPartialVSUpdate() != 0) {
                WriteFieldTextPartial(*field, GetInputLayer(), m_encoding, value,
                                      fieldData->GetStart());
            } else {
                WriteFieldText(*field, GetInputLayer(), m_encoding, value);
            }
        }
        return 1;
    } catch (const std::exception& error) {
        btl::LogErr("VSUpstream failed - %s", error.what());
    }
    return 0;
}

int CClassicHandImpl::DropRecord(const char* recordName, const char* recordSetName) {
    if (!IsInputHandler() || recordName == nullptr || recordSetName == nullptr) return 0;
    try {
        // The data model does not nest transactions: a second begin inside a caller's open one
        // would end the caller's early, so a drop joins it like the other services.
        nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
        RecordSetByName(recordSetName).Records().Remove(recordName);
        return 1;
    } catch (const std::exception& error) {
        btl::LogErr("DropRecord( %s, %s ) failed - %s", recordName, recordSetName, error.what());
    }
    return 0;
}

int CClassicHandImpl::ClearVSRecord(const char* recordSetName, const char* recordName) {
    if (recordSetName == nullptr) return 0;
    try {
        nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
        nvldata::CRecordSet& recordSet = RecordSetByName(recordSetName);
        if (recordName != nullptr) {
            recordSet.Records().GetByName(recordName).Clear(GetInputLayer());
        } else {
            recordSet.Records().ForEachItem(
                [&](nvldata::CRecord& record) { record.Clear(GetInputLayer()); });
        }
        return 1;
    } catch (const std::exception& error) {
        btl::LogErr("ClearVSRecord( %s, %s ) failed - %s", recordSetName, Text(recordName),
                    error.what());
    }
    return 0;
}

int CClassicHandImpl::ClearVSRecord(const char* name) {
    if (DRIsDynamicRecord(name)) {
        qz::QZString record;
        qz::QZString recordSet;
        if (!DRDecomposeDynamicRecordName(name, record, recordSet)) {
            btl::LogErr("ClearVSRecord( %s ) failed - dynamic record name could not be decomposed",
                        name);
            return 0;
        }
        return ClearVSRecord(recordSet.data(), record.data());
    }
    try {
        nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
        nvldata::CHandler* handler = GetHandler();
        if (handler == nullptr) throw nvlcmn::CNotFoundException(GetHandlerName());
        for (nvldata::CRecordSet& recordSetRef : handler->RecordSets()) {
            nvldata::CRecordSet* recordSet = &recordSetRef;
            if (name == nullptr) {
                if (IsDynamic(*recordSet)) {
                    std::vector<std::string> names;
                    recordSet->Records().ForEachItem(
                        [&](nvldata::CRecord& record) { names.push_back(record.GetName()); });
                    for (const std::string& record : names) recordSet->Records().Remove(record);
                } else {
                    recordSet->Records().ForEachItem(
                        [&](nvldata::CRecord& record) { record.Clear(GetInputLayer()); });
                }
            } else if (IsDynamic(*recordSet)) {
                if (nvldata::CRecord* record = recordSet->Records().FindByName(name)) {
                    record->Clear(GetInputLayer());
                }
            }
        }
        return 1;
    } catch (const std::exception& error) {
        btl::LogErr("ClearVSRecord( %s ) failed - %s", Text(name), error.what());
    }
    return 0;
}

void CClassicHandImpl::RefreshVSRecord(const char* recordSetName, const char* recordName) {
    if (recordSetName == nullptr || m_updater == nullptr || !m_outputGateOpen) return;
    try {
        nvldata::CRecordSet& recordSet = RecordSetByName(recordSetName);
        if (!IsRecordSetGateOpen(recordSet)) return;
        if (recordName != nullptr) {
            m_updater->RefreshRecord(recordSet, recordSet.Records().GetByName(recordName));
        } else {
            recordSet.Records().ForEachItem(
                [&](nvldata::CRecord& record) { m_updater->RefreshRecord(recordSet, record); });
        }
    } catch (const std::exception& error) {
        btl::LogErr("RefreshVSRecord( %s, %s ) failed - %s", recordSetName, Text(recordName),
                    error.what());
    }
}

void CClassicHandImpl::RefreshVSRecord(const char* name) {
    if (m_updater == nullptr || !m_outputGateOpen) return;
    if (DRIsDynamicRecord(name)) {
        qz::QZString record;
        qz::QZString recordSet;
        if (!DRDecomposeDynamicRecordName(name, record, recordSet)) {
            btl::LogErr(
                "RefreshVSRecord( %s ) failed - dynamic record name could not be decomposed", name);
            return;
        }
        RefreshVSRecord(recordSet.data(), record.data());
        return;
    }
    try {
        nvldata::CHandler* handler = GetHandler();
        if (handler == nullptr) return;
        for (nvldata::CRecordSet& recordSetRef : handler->RecordSets()) {
            nvldata::CRecordSet* recordSet = &recordSetRef;
            if (!IsRecordSetGateOpen(*recordSet)) continue;
            if (name == nullptr) {
                recordSet->Records().ForEachItem([&](nvldata::CRecord& record) {
                    m_updater->RefreshRecord(*recordSet, record);
                });
            } else if (IsDynamic(*recordSet)) {
                if (nvldata::CRecord* record = recordSet->Records().FindByName(name)) {
                    m_updater->RefreshRecord(*recordSet, *record);
                }
            }
        }
    } catch (const std::exception& error) {
        btl::LogErr("RefreshVSRecord( %s ) failed - %s", Text(name), error.what());
    }
}

void CClassicHandImpl::GetVSFieldValue(const char* recordName, const char* fieldName,
                                       qz::QZString& value) {
    if (recordName == nullptr || fieldName == nullptr) return;
    try {
        nvldata::CRecord& record = FindRecordByOneName(recordName);
        if (const nvldata::CField* field =
                record.GetFieldPtr(fieldName, nvldata::CRecord::filter_All)) {
            ReadField(*field, GetOutputLayer(), value);
        } else if (std::strcmp(fieldName, "DYN_REC_NAME") == 0) {
            value = record.GetName().c_str();
        }
    } catch (const std::exception& error) {
        btl::LogErr("GetVSFieldValue( %s, %s ) failed - %s", recordName, fieldName, error.what());
    }
}

void CClassicHandImpl::GetVSFieldValue(const char* recordSetName, const char* recordName,
                                       const char* fieldName, qz::QZString& value) {
    if (recordSetName == nullptr || recordName == nullptr || fieldName == nullptr) return;
    nvldata::CHandler* handler = GetHandler();
    if (handler == nullptr) return;
    try {
        nvldata::CRecordSet* recordSet = handler->RecordSets().FindByName(recordSetName);
        if (recordSet == nullptr) return;
        nvldata::CRecord* record = recordSet->Records().FindByName(recordName);
        if (record == nullptr) return;
        if (const nvldata::CField* field =
                record->GetFieldPtr(fieldName, nvldata::CRecord::filter_All)) {
            ReadField(*field, GetOutputLayer(), value);
        } else if (std::strcmp(fieldName, "DYN_REC_NAME") == 0) {
            value = record->GetName().c_str();
        }
    } catch (const std::exception&) {
        // The two-name form stays silent, as its callers expect.
    }
}

namespace {

void AppendHandlerFields(CClassicHandImpl& impl, nvldata::CRecord& record,
                         qz::TValDlist<legacy::CFieldValue>& values) {
    const nvldata::CRecordSet& recordSet = record.GetParent();
    const std::uint64_t count = recordSet.GetFieldDefCount();
    for (std::uint64_t fid = 0; fid < count; ++fid) {
        const nvldata::CFieldDef& fieldDef = recordSet.GetFieldDef(fid);
        if (!impl.IsHandlerField(fieldDef)) continue;
        std::string text;
        nvldata::CValue::EOrigReprHint hint = nvldata::CValue::orh_ASCII;
        ReadFieldText(record.GetField(fid), nvlhand::CHandlerBase::GetOutputLayer(),
                      impl.GetFieldEncoding(), text, hint);
        values.append(legacy::CFieldValue(fieldDef.GetName().c_str(),
                                          qz::QZString(text.data(), text.size())));
    }
}

}  // namespace

void CClassicHandImpl::GetVSFieldValues(const char* recordName,
                                        qz::TValDlist<legacy::CFieldValue>& values) {
    if (recordName == nullptr) return;
    try {
        AppendHandlerFields(*this, FindRecordByOneName(recordName), values);
    } catch (const std::exception& error) {
        btl::LogErr("GetVSFieldValues( %s ) failed - %s", recordName, error.what());
    }
}

void CClassicHandImpl::GetVSFieldValues(const char* recordSetName, const char* recordName,
                                        qz::TValDlist<legacy::CFieldValue>& values) {
    if (recordSetName == nullptr || recordName == nullptr) return;
    try {
        AppendHandlerFields(*this, RecordSetByName(recordSetName).Records().GetByName(recordName),
                            values);
    } catch (const std::exception& error) {
        btl::LogErr("GetVSFieldValues( %s, %s ) failed - %s", recordSetName, recordName,
                    error.what());
    }
}

int CClassicHandImpl::GetTemplateForRecord(const char* recordName, qz::QZString& templateName) {
    if (recordName == nullptr) return 0;
    if (DRIsDynamicRecord(recordName)) {
        qz::QZString record;
        qz::QZString recordSet;
        if (DRDecomposeDynamicRecordName(recordName, record, recordSet)) {
            templateName = recordSet;
            return 1;
        }
    }
    try {
        nvldata::CRecord& record = FindRecordByOneName(recordName);
        templateName = record.GetParent().GetName().c_str();
        return 1;
    } catch (const std::exception& error) {
        btl::LogErr("GetTemplateForRecord( %s ) failed - %s", recordName, error.what());
    }
    return 0;
}

int CClassicHandImpl::GetTemplateForPFSPage(const char* pageName, qz::QZString& templateName) {
    if (pageName == nullptr) return 0;
    const auto found = m_pageFormattingIndex.find(pageName);
    if (found == m_pageFormattingIndex.end()) return 0;
    templateName = found->second.c_str();
    return 1;
}

namespace {

// Whether the record set's private properties are given (the framework's "specified" test for
// the private configuration property).
bool IsPrivateConfigSpecified(const nvlcfg::CRecordSet& recordSet) {
    const auto& props = recordSet.Properties();
    return nvlcfg::CRecordSet::PrivCfg < props.GetPropertyCount() &&
           !props.IsPropertyNull(nvlcfg::CRecordSet::PrivCfg);
}

}  // namespace

int CClassicHandImpl::GetTemplateConfig(const char* templateName, qz::QZString& config,
                                        CHXBGHandler::HXBGTemplateType& type, bool report) {
    if (templateName == nullptr) return 0;
    try {
        const nvlcfg::CRecordSet& recordSet = ConfigRecordSet(GetConfigHandler(), templateName);
        if (!report && !IsPrivateConfigSpecified(recordSet)) return 0;
        const auto& props = recordSet.Properties();
        std::string text;
        if (!props.IsPropertyNull(nvlcfg::CRecordSet::PrivCfg)) {
            std::string pageText;
            CRecordsetProps::GetPortableConfigString(
                props.GetPropertyString(nvlcfg::CRecordSet::PrivCfg), text, pageText);
        }
        config = qz::QZString(text.data(), text.size());
        type = ConfigTemplateType(recordSet);
        return 1;
    } catch (const std::exception& error) {
        if (report) {
            btl::LogErr(
                "Failed to retrieve private record set configuration for record set [%s] "
                "- %s",
                templateName, error.what());
        }
    }
    return 0;
}

int CClassicHandImpl::GetTemplateProperty(const char* templateName, CPrivateProperty& property,
                                          CHXBGHandler::HXBGTemplateType& type, bool report) {
    if (templateName == nullptr) return 0;
    try {
        const nvlcfg::CRecordSet& recordSet = ConfigRecordSet(GetConfigHandler(), templateName);
        if (!report && !IsPrivateConfigSpecified(recordSet)) return 0;
        const auto& props = recordSet.Properties();
        if (!props.IsPropertyNull(nvlcfg::CRecordSet::PrivCfg)) {
            CRecordsetProps::GetPortableConfigProperty(
                props.GetPropertyString(nvlcfg::CRecordSet::PrivCfg), property);
        }
        type = ConfigTemplateType(recordSet);
        return 1;
    } catch (const std::exception& error) {
        if (report) {
            btl::LogErr(
                "Failed to retrieve private record set property configuration for record "
                "set [%s] - %s",
                templateName, error.what());
        }
    }
    return 0;
}

int CClassicHandImpl::GetTemplateMaxDynRecds(const char* templateName, int& maximum) {
    if (templateName == nullptr) return 0;
    try {
        const nvlcfg::CRecordSet& recordSet = ConfigRecordSet(GetConfigHandler(), templateName);
        const auto& props = recordSet.Properties();
        maximum = props.IsPropertyNull(nvlcfg::CRecordSet::MaxDynRecs)
                      ? 16352
                      : props.GetPropertyLong(nvlcfg::CRecordSet::MaxDynRecs);
        return 1;
    } catch (const std::exception& error) {
        btl::LogErr(
            "Failed to retrieve maximum number of dynamic records for record set [%s] - "
            "%s",
            templateName, error.what());
    }
    return 0;
}

}  // namespace nvlclassic::impl
