#include <PlexaroCore/DataXactApplicator.h>

#include <cstdio>

namespace nvldata {

namespace {

const char* EntityName(CDataXact::Entity entity) {
    switch (entity) {
        case CDataXact::ent_Handler:
            return "Handler";
        case CDataXact::ent_RecordSet:
            return "RecordSet";
        case CDataXact::ent_FieldDef:
            return "FieldDef";
        case CDataXact::ent_Record:
            return "Record";
        default:
            return "Data";
    }
}

// The text of a CDataXactApplyException: the detail `format` filled in.
template <class... Args>
[[noreturn]] void Fail(const char* format, Args... args) {
    char detail[512];
    std::snprintf(detail, sizeof(detail), format, args...);
    throw CDataXactApplyException(detail);
}

}  // namespace

CDataXactApplicator::CDataXactApplicator(CData& data, bool replaceExistingHandler,
                                         bool clearBeforeUpdate)
    : m_data(data),
      m_bReplaceExistingHandler(replaceExistingHandler),
      m_bClearBeforeUpdate(clearBeforeUpdate) {}

void CDataXactApplicator::Reset() {
    m_pHandler = nullptr;
    m_pRecordSet = nullptr;
    m_pFieldDef = nullptr;
    m_pRecord = nullptr;
    m_eLevel = CDataXact::ent_Data;
}

CHandler& CDataXactApplicator::RequireHandler(const char* operation,
                                              const std::string& name) const {
    if (m_pHandler == nullptr) Fail("Can't %s [%s] outside %s", operation, name.c_str(), "Handler");
    return *m_pHandler;
}

CRecordSet& CDataXactApplicator::RequireRecordSet(const char* operation,
                                                  const std::string& name) const {
    if (m_pRecordSet == nullptr)
        Fail("Can't %s [%s] outside %s", operation, name.c_str(), "RecordSet");
    return *m_pRecordSet;
}

void CDataXactApplicator::OnBeginAdd(CDataXact::Entity entity, const std::string& name) {
    switch (entity) {
        case CDataXact::ent_Handler:
            if (m_bReplaceExistingHandler && m_data.Handlers().FindByName(name) != nullptr)
                m_data.Handlers().Remove(name);
            m_pHandler = &m_data.Handlers().Add(name);
            break;
        case CDataXact::ent_RecordSet:
            m_pRecordSet = &RequireHandler("add RecordSet", name).RecordSets().Add(name);
            break;
        case CDataXact::ent_FieldDef:
            m_pFieldDef = &RequireRecordSet("add FieldDef", name).FieldDefs().Add(name);
            break;
        case CDataXact::ent_Record:
            m_pRecord = &RequireRecordSet("add Record", name).Records().Add(name);
            break;
        default:
            break;
    }
    m_eLevel = entity;
}

void CDataXactApplicator::OnBeginEditByName(CDataXact::Entity entity, const std::string& name) {
    switch (entity) {
        case CDataXact::ent_Handler:
            m_pHandler = &m_data.Handlers().GetByName(name);
            break;
        case CDataXact::ent_RecordSet:
            m_pRecordSet = &RequireHandler("edit RecordSet", name).RecordSets().GetByName(name);
            break;
        case CDataXact::ent_FieldDef:
            m_pFieldDef = &RequireRecordSet("edit FieldDef", name).FieldDefs().GetByName(name);
            break;
        case CDataXact::ent_Record:
            m_pRecord = &RequireRecordSet("edit Record", name).Records().GetByName(name);
            break;
        default:
            break;
    }
    m_eLevel = entity;
}

void CDataXactApplicator::OnBeginEditById(CDataXact::Entity entity, std::int32_t id) {
    if (entity == CDataXact::ent_RecordSet) {
        if (m_pHandler == nullptr)
            Fail("Can't %s [ID %d] outside %s", "edit RecordSet", static_cast<int>(id), "Handler");
        m_pRecordSet = &m_pHandler->GetRecordSet(id);
    }
    m_eLevel = entity;
}

void CDataXactApplicator::OnEndEdit() {
    switch (m_eLevel) {
        case CDataXact::ent_Handler:
            m_pHandler = nullptr;
            m_eLevel = CDataXact::ent_Data;
            break;
        case CDataXact::ent_RecordSet:
            m_pRecordSet = nullptr;
            m_eLevel = CDataXact::ent_Handler;
            break;
        case CDataXact::ent_FieldDef:
            m_pFieldDef = nullptr;
            m_eLevel = CDataXact::ent_RecordSet;
            break;
        case CDataXact::ent_Record:
            // A field definition and a record both belong to the record set.
            m_pRecord = nullptr;
            m_eLevel = CDataXact::ent_RecordSet;
            break;
        default:
            break;
    }
}

template <class Edit>
void CDataXactApplicator::EditProperties(Edit&& edit) {
    const auto missing = [this] {
        const char* name = EntityName(m_eLevel);
        Fail("Can't edit property for %s - no current %s", name, name);
    };
    switch (m_eLevel) {
        case CDataXact::ent_Handler:
            if (m_pHandler == nullptr) missing();
            edit(m_pHandler->Properties());
            break;
        case CDataXact::ent_RecordSet:
            if (m_pRecordSet == nullptr) missing();
            edit(m_pRecordSet->Properties());
            break;
        case CDataXact::ent_FieldDef:
            if (m_pFieldDef == nullptr) missing();
            edit(m_pFieldDef->Properties());
            break;
        case CDataXact::ent_Record:
            if (m_pRecord == nullptr) missing();
            edit(m_pRecord->Properties());
            break;
        default:
            edit(m_data.Properties());
            break;
    }
}

void CDataXactApplicator::OnEditPropertyArray(std::uint32_t id,
                                              const std::vector<std::int32_t>& value) {
    EditProperties([&](auto& properties) {
        properties.SetPropertyArray(id, value.data(), value.size(), true);
    });
}

void CDataXactApplicator::OnEditPropertyString(std::uint32_t id, const std::string& value) {
    EditProperties([&](auto& properties) { properties.SetPropertyString(id, value, true); });
}

void CDataXactApplicator::OnEditPropertyBool(std::uint32_t id, bool value) {
    EditProperties([&](auto& properties) { properties.SetPropertyBool(id, value, true); });
}

void CDataXactApplicator::OnEditPropertyLong(std::uint32_t id, std::int32_t value) {
    EditProperties([&](auto& properties) { properties.SetPropertyLong(id, value, true); });
}

void CDataXactApplicator::OnEditPropertyNull(std::uint32_t id) {
    EditProperties([&](auto& properties) { properties.SetPropertyNull(id, true); });
}

void CDataXactApplicator::OnRemove(CDataXact::Entity entity, const std::string& name) {
    switch (entity) {
        case CDataXact::ent_Handler:
            m_data.Handlers().Remove(name);
            break;
        case CDataXact::ent_RecordSet:
            RequireHandler("remove RecordSet", name).RecordSets().Remove(name);
            break;
        case CDataXact::ent_FieldDef:
            RequireRecordSet("remove FieldDef", name).FieldDefs().Remove(name);
            break;
        case CDataXact::ent_Record:
            RequireRecordSet("remove Record", name).Records().Remove(name);
            break;
        default:
            break;
    }
}

CField& CDataXactApplicator::RecordField(const char* what, std::uint64_t fieldId) const {
    if (m_pRecord == nullptr)
        Fail("Can't %s for FID [%d] - no current record", what, static_cast<int>(fieldId));
    return m_pRecord->GetField(fieldId);
}

void CDataXactApplicator::OnUpdateField(std::uint64_t fieldId, std::uint64_t layer,
                                        const CValue* value) {
    CField& field = RecordField("update value", fieldId);
    if (m_bClearBeforeUpdate || value == nullptr) field.SetValue(layer, CValue());
    if (value != nullptr) field.SetValue(layer, *value);
}

void CDataXactApplicator::OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t layer,
                                               const std::string& text, std::uint64_t offset,
                                               std::int64_t time, CValue::EOrigReprHint hint) {
    CField& field = RecordField("update value", fieldId);
    const CValue& present = field.GetValue(layer);
    if (static_cast<std::int32_t>(hint) == 1 && (present.HasQUTEX() || present.IsNull()))
        field.SetValueQUTEXPartial(layer, text, offset, time);
    else
        field.SetValuePartial(layer, text, offset, time, hint);
}

void CDataXactApplicator::OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t layer,
                                           std::uint32_t address, std::uint32_t id) {
    RecordField("update post user", fieldId).SetPostUser(layer, address, id);
}

void CDataXactApplicator::OnResetPostUser(std::uint64_t fieldId, std::uint64_t layer) {
    RecordField("reset post user", fieldId).ResetPostUser(layer, true);
}

}  // namespace nvldata
