#include <PlexaroClassicAdapter/VSTypes.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>

#include <cstring>
#include <string>

namespace nvlclassic {

namespace {
constexpr char c_dynPrefix[] = "#DR/";
constexpr std::size_t c_dynPrefixLength = 4;
}  // namespace

CVSRecordDef::CVSRecordDef(const qz::QZString& recordSet, const char* name, std::int32_t pageBased,
                           std::int32_t dynamic)
    : m_recordSet(recordSet),
      m_name(name != nullptr ? name : ""),
      m_pageBased(pageBased),
      m_dynamic(dynamic) {}

CVSRecordDef::~CVSRecordDef() {
    m_fieldDefs.clearAndDestroy();
}

void CVSRecordDef::AddFieldDef(CVSFieldDef* fieldDef) {
    m_fieldDefs.append(fieldDef);
}

CVSRecordData::CVSRecordData(const char* name, const char* recordSet, std::int32_t pageBased,
                             std::int32_t image, const nvldata::CRecord* record) {
    Reset(name, recordSet, pageBased, image, record);
}

CVSRecordData::CVSRecordData(const CVSRecordData& other)
    : m_name(other.m_name),
      m_recordSet(other.m_recordSet),
      m_hasDynNameField(other.m_hasDynNameField),
      m_image(other.m_image),
      m_pageBased(other.m_pageBased),
      m_record(other.m_record) {
    CopyFieldsFrom(other);
}

CVSRecordData& CVSRecordData::operator=(const CVSRecordData& other) {
    if (this == &other) return *this;
    m_name = other.m_name;
    m_recordSet = other.m_recordSet;
    m_hasDynNameField = other.m_hasDynNameField;
    m_image = other.m_image;
    m_pageBased = other.m_pageBased;
    m_record = other.m_record;
    ClearFields();
    CopyFieldsFrom(other);
    return *this;
}

CVSRecordData::~CVSRecordData() {
    ClearFields();
}

void CVSRecordData::Reset(const char* name, const char* recordSet, std::int32_t pageBased,
                          std::int32_t image, const nvldata::CRecord* record) {
    ClearFields();
    m_name = name != nullptr ? name : "";
    m_recordSet = recordSet != nullptr ? recordSet : "";
    m_hasDynNameField = 0;
    m_pageBased = pageBased;
    m_image = image;
    m_record = record;
}

void CVSRecordData::AddFieldData(CVSFieldData* field) {
    if (field == nullptr) return;
    if (std::strcmp(field->GetName(), "DYN_REC_NAME") == 0) {
        // The list has no prepend: rebuild it with the name field first.
        qz::TPtrDlist<CVSFieldData> rest;
        while (CVSFieldData* f = m_fields.get()) rest.append(f);
        m_fields.append(field);
        while (CVSFieldData* f = rest.get()) m_fields.append(f);
        m_hasDynNameField = 1;
        return;
    }
    m_fields.append(field);
}

std::int32_t CVSRecordData::IsSynthesizedRecName() const {
    return DRIsDynamicRecord(m_name.data()) ? 1 : 0;
}

void CVSRecordData::ClearFields() {
    m_fields.clearAndDestroy();
}

void CVSRecordData::CopyFieldsFrom(const CVSRecordData& other) {
    for (const CVSFieldData* field : other.m_fields) m_fields.append(new CVSFieldData(*field));
}

int CVSUpstreamErrorHandler::OnFieldOverlength(const qz::QZString& recordName,
                                               const CVSFieldDef* fieldDef,
                                               const CVSFieldData* fieldData) {
    btl::LogWarn(
        "Overlength field data received for record %s field %s. The field data was [%s] with "
        "length [%d],  the max length for this field is %d. Truncation will occur.",
        recordName.data(), fieldDef != nullptr ? fieldDef->GetName() : "",
        fieldData != nullptr ? fieldData->GetValue() : "",
        fieldData != nullptr ? static_cast<int>(fieldData->GetValueLength()) : 0,
        fieldDef != nullptr ? static_cast<int>(fieldDef->GetLength()) : 0);
    return 1;
}

bool DRIsDynamicRecord(const char* name) {
    if (name == nullptr) return false;
    if (std::strlen(name) < c_dynPrefixLength + 1) return false;
    return std::memcmp(name, c_dynPrefix, c_dynPrefixLength) == 0;
}

void DRComposeDynamicRecordName(const char* recordSetName, const char* recordName,
                                qz::QZString& out) {
    out = c_dynPrefix;
    out.append(recordSetName != nullptr ? recordSetName : "");
    out.append('/');
    out.append(recordName != nullptr ? recordName : "");
}

bool DRDecomposeDynamicRecordName(const char* name, qz::QZString& recordName,
                                  qz::QZString& recordSetName) {
    recordName = "";
    recordSetName = "";
    if (!DRIsDynamicRecord(name)) return false;
    const char* setStart = name + c_dynPrefixLength;
    const char* slash = std::strchr(setStart, '/');
    if (slash == nullptr || slash == setStart) return false;
    recordSetName = qz::QZString(setStart, static_cast<std::size_t>(slash - setStart));
    recordName = slash + 1;
    return !recordSetName.isNull() && !recordName.isNull();
}

const char* GetHXBGEnv(const char* valueName) {
    // One buffer for the library's life, as callers expect; created on first use.
    static std::string* buffer = new std::string();
    if (valueName == nullptr) return nullptr;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetEnvBaseRegKey());
        std::string text;
        if (!key.ReadString(text, valueName)) {
            buffer->clear();
            return nullptr;
        }
        *buffer = text;
    } catch (const std::exception&) {
        return nullptr;
    }
    return buffer->empty() ? nullptr : buffer->c_str();
}

}  // namespace nvlclassic
