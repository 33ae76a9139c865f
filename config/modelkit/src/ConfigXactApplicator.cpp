#include "ConfigModelKit/ConfigXactApplicator.h"

#include <Brantel/BTLStringUtils.h>

using nvlcfg::Entity;

namespace {

const char* EntityWord(Entity entity) {
    switch (entity) {
        case nvlcfg::Handler:
            return "Handler";
        case nvlcfg::RecordSet:
            return "RecordSet";
        case nvlcfg::Source:
            return "Source";
        case nvlcfg::Field:
            return "Field";
        case nvlcfg::Record:
            return "Record";
        case nvlcfg::SourceMapping:
            return "SourceMapping";
        default:
            return "Config";
    }
}

Entity ParentLevel(Entity entity) {
    switch (entity) {
        case nvlcfg::RecordSet:
            return nvlcfg::Handler;
        case nvlcfg::Source:
        case nvlcfg::Field:
        case nvlcfg::Record:
            return nvlcfg::RecordSet;
        case nvlcfg::SourceMapping:
            return nvlcfg::Record;
        default:
            return nvlcfg::Config;
    }
}

std::string Detail(const char* format, const char* a, const std::string& b, const char* c) {
    std::string out;
    btl::FormatString(out, format, a, b.c_str(), c);
    return out;
}

}  // namespace

CConfigXactApplyException::CConfigXactApplyException(const std::string& detail)
    : m_text(detail.empty() ? "Invalid config transaction" : "Invalid config transaction: " + detail) {
}

const std::string& CConfigXactApplicator::GetAddName(Entity, const std::string& name) { return name; }

const std::string& CConfigXactApplicator::GetEditName(Entity, const std::string& name) { return name; }

void CConfigXactApplicator::Reset() {
    m_level = nvlcfg::Config;
    m_handler = nullptr;
    m_recordSet = nullptr;
    m_source = nullptr;
    m_field = nullptr;
    m_record = nullptr;
    m_mapping = nullptr;
}

void CConfigXactApplicator::OnXactBegin() { Reset(); }

void CConfigXactApplicator::OnXactEnd() {
    Reset();
    m_target->NotifyXactComplete();
}

void CConfigXactApplicator::CheckParent(const char* operation, Entity entity,
                                        const std::string& name) const {
    const Entity parent = ParentLevel(entity);
    const void* current = parent == nvlcfg::Handler     ? static_cast<const void*>(m_handler)
                          : parent == nvlcfg::RecordSet ? static_cast<const void*>(m_recordSet)
                          : parent == nvlcfg::Record    ? static_cast<const void*>(m_record)
                                                        : m_target;
    if (current != nullptr) return;
    const std::string what = std::string(operation) + " " + EntityWord(entity);
    throw CConfigXactApplyException(
        Detail("Can't %s [%s] outside %s", what.c_str(), name, EntityWord(parent)));
}

void CConfigXactApplicator::ClearFrom(Entity level) {
    switch (level) {
        case nvlcfg::Handler:
            m_handler = nullptr;
            [[fallthrough]];
        case nvlcfg::RecordSet:
            m_recordSet = nullptr;
            m_source = nullptr;
            m_field = nullptr;
            m_record = nullptr;
            m_mapping = nullptr;
            break;
        case nvlcfg::Source:
            m_source = nullptr;
            break;
        case nvlcfg::Field:
            m_field = nullptr;
            break;
        case nvlcfg::Record:
            m_record = nullptr;
            [[fallthrough]];
        case nvlcfg::SourceMapping:
            m_mapping = nullptr;
            break;
        default:
            break;
    }
}

void CConfigXactApplicator::OnBeginAdd(Entity entity, const std::string& name) {
    const std::string& newName = GetAddName(entity, name);
    switch (entity) {
        case nvlcfg::Handler:
            if (m_replaceHandlers && m_target->Handlers().FindByName(name) != nullptr) {
                if (m_handler != nullptr && m_handler->GetName() == name) ClearFrom(nvlcfg::Handler);
                m_target->Handlers().Remove(name);
            }
            m_handler = &m_target->Handlers().Add(newName);
            break;
        case nvlcfg::RecordSet:
            CheckParent("add", entity, name);
            m_recordSet = &m_handler->RecordSets().Add(newName);
            break;
        case nvlcfg::Source:
            CheckParent("add", entity, name);
            m_source = &m_recordSet->Sources().Add(newName);
            break;
        case nvlcfg::Field: {
            CheckParent("add", entity, name);
            nvlcfg::CField* existing = m_markDeleted ? m_recordSet->Fields().FindByName(newName)
                                                     : nullptr;
            if (existing != nullptr) {
                existing->Properties().SetBool(nvlcfg::CField::rt_Deleted, false, true);
                m_field = existing;
            } else {
                m_field = &m_recordSet->Fields().Add(newName);
            }
            break;
        }
        case nvlcfg::Record: {
            CheckParent("add", entity, name);
            nvlcfg::CRecord* existing = m_markDeleted ? m_recordSet->Records().FindByName(newName)
                                                      : nullptr;
            if (existing != nullptr && existing->SourceMappings().empty()) {
                existing->Properties().SetBool(nvlcfg::CRecord::rt_Deleted, false, true);
                m_record = existing;
                break;
            }
            if (existing != nullptr) {
                if (m_record == existing) ClearFrom(nvlcfg::Record);
                m_recordSet->Records().Remove(newName);
            }
            m_record = &m_recordSet->Records().Add(newName);
            break;
        }
        case nvlcfg::SourceMapping:
            CheckParent("add", entity, name);
            m_mapping = &m_record->SourceMappings().Add(newName);
            break;
        default:
            break;
    }
    m_level = entity;
}

void CConfigXactApplicator::OnBeginEdit(Entity entity, const std::string& name) {
    const std::string& newName = GetEditName(entity, name);
    switch (entity) {
        case nvlcfg::Handler:
            m_handler = &m_target->Handlers().GetByName(newName);
            break;
        case nvlcfg::RecordSet:
            CheckParent("edit", entity, name);
            m_recordSet = &m_handler->RecordSets().GetByName(newName);
            break;
        case nvlcfg::Source:
            CheckParent("edit", entity, name);
            m_source = &m_recordSet->Sources().GetByName(newName);
            break;
        case nvlcfg::Field:
            CheckParent("edit", entity, name);
            m_field = &m_recordSet->Fields().GetByName(newName);
            break;
        case nvlcfg::Record:
            CheckParent("edit", entity, name);
            m_record = &m_recordSet->Records().GetByName(newName);
            break;
        case nvlcfg::SourceMapping:
            CheckParent("edit", entity, name);
            m_mapping = &m_record->SourceMappings().GetByName(newName);
            break;
        default:
            break;
    }
    m_level = entity;
}

void CConfigXactApplicator::OnEndEdit() {
    switch (m_level) {
        case nvlcfg::Handler:
            m_handler = nullptr;
            m_level = nvlcfg::Config;
            break;
        case nvlcfg::RecordSet:
            m_recordSet = nullptr;
            m_level = nvlcfg::Handler;
            break;
        case nvlcfg::Source:
            m_source = nullptr;
            m_level = nvlcfg::RecordSet;
            break;
        case nvlcfg::Field:
            m_field = nullptr;
            m_level = nvlcfg::RecordSet;
            break;
        case nvlcfg::Record:
            m_record = nullptr;
            m_level = nvlcfg::RecordSet;
            break;
        case nvlcfg::SourceMapping:
            m_mapping = nullptr;
            m_level = nvlcfg::Record;
            break;
        default:
            break;
    }
}

void CConfigXactApplicator::OnRemove(Entity entity, const std::string& name) {
    switch (entity) {
        case nvlcfg::Handler:
            if (m_handler != nullptr && m_handler->GetName() == name) ClearFrom(nvlcfg::Handler);
            m_target->Handlers().Remove(name);
            break;
        case nvlcfg::RecordSet:
            CheckParent("remove", entity, name);
            if (m_recordSet != nullptr && m_recordSet->GetName() == name)
                ClearFrom(nvlcfg::RecordSet);
            m_handler->RecordSets().Remove(name);
            break;
        case nvlcfg::Source:
            CheckParent("remove", entity, name);
            if (m_source != nullptr && m_source->GetName() == name) ClearFrom(nvlcfg::Source);
            m_recordSet->Sources().Remove(name);
            break;
        case nvlcfg::Field:
            CheckParent("remove", entity, name);
            if (m_markDeleted) {
                m_recordSet->Fields().GetByName(name).Properties().SetBool(
                    nvlcfg::CField::rt_Deleted, true, true);
            } else {
                if (m_field != nullptr && m_field->GetName() == name) ClearFrom(nvlcfg::Field);
                m_recordSet->Fields().Remove(name);
            }
            break;
        case nvlcfg::Record:
            CheckParent("remove", entity, name);
            if (m_markDeleted) {
                m_recordSet->Records().GetByName(name).Properties().SetBool(
                    nvlcfg::CRecord::rt_Deleted, true, true);
            } else {
                if (m_record != nullptr && m_record->GetName() == name) ClearFrom(nvlcfg::Record);
                m_recordSet->Records().Remove(name);
            }
            break;
        case nvlcfg::SourceMapping:
            CheckParent("remove", entity, name);
            if (m_mapping != nullptr && m_mapping->GetName() == name)
                ClearFrom(nvlcfg::SourceMapping);
            m_record->SourceMappings().Remove(name);
            break;
        default:
            break;
    }
}

template <class Edit>
void CConfigXactApplicator::EditCurrent(Edit&& edit) {
    auto require = [this](const void* item) {
        if (item == nullptr) {
            const char* word = EntityWord(m_level);
            std::string detail;
            btl::FormatString(detail, "Can't edit property for %s - no current %s", word, word);
            throw CConfigXactApplyException(detail);
        }
    };
    switch (m_level) {
        case nvlcfg::Config:
            edit(m_target->Properties());
            break;
        case nvlcfg::Handler:
            require(m_handler);
            edit(m_handler->Properties());
            break;
        case nvlcfg::RecordSet:
            require(m_recordSet);
            edit(m_recordSet->Properties());
            break;
        case nvlcfg::Source:
            require(m_source);
            edit(m_source->Properties());
            break;
        case nvlcfg::Field:
            require(m_field);
            edit(m_field->Properties());
            break;
        case nvlcfg::Record:
            require(m_record);
            edit(m_record->Properties());
            break;
        case nvlcfg::SourceMapping:
            require(m_mapping);
            edit(m_mapping->Properties());
            break;
        default:
            break;
    }
}

void CConfigXactApplicator::OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) {
    EditCurrent([&](auto& set) { set.SetArray(id, values.data(), values.size(), true); });
}

void CConfigXactApplicator::OnEditProperty(unsigned int id, const std::string& value) {
    EditCurrent([&](auto& set) { set.SetString(id, value, true); });
}

void CConfigXactApplicator::OnEditProperty(unsigned int id, bool value) {
    EditCurrent([&](auto& set) { set.SetBool(id, value, true); });
}

void CConfigXactApplicator::OnEditProperty(unsigned int id, std::int32_t value) {
    EditCurrent([&](auto& set) { set.SetInt(id, value, true); });
}

void CConfigXactApplicator::OnEditPropertyNull(unsigned int id) {
    EditCurrent([&](auto& set) { set.SetNull(id, true); });
}
