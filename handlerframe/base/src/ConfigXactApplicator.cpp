#include "ConfigXactApplicator.h"

#include <Brantel/BTLStringUtils.h>
#include <PlexaroCore/ContainerExceptions.h>

namespace nvlhand::impl {

CConfigXactApplyException::CConfigXactApplyException(const std::string& detail)
    : m_text(detail.empty() ? "Invalid config transaction"
                            : "Invalid config transaction: " + detail) {}

namespace {

const char* KindName(nvlcfg::Entity level) {
    switch (level) {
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

}  // namespace

CConfigXactApplicator::CConfigXactApplicator(nvlcfg::CConfig& config, bool replaceHandler,
                                             bool deferredRemoval)
    : m_config(config), m_replaceHandler(replaceHandler), m_deferredRemoval(deferredRemoval) {}

void CConfigXactApplicator::Reset() {
    m_level = nvlcfg::Config;
    m_handler = nullptr;
    m_recordSet = nullptr;
    m_source = nullptr;
    m_field = nullptr;
    m_record = nullptr;
    m_sourceMapping = nullptr;
}

void CConfigXactApplicator::OnXactBegin() {
    Reset();
}

void CConfigXactApplicator::OnXactEnd() {
    Reset();
    m_config.NotifyXactComplete();
}

void CConfigXactApplicator::RequireParent(const void* parent, const char* operation,
                                          const std::string& name, const char* parentKind) const {
    if (parent != nullptr) return;
    std::string detail;
    btl::FormatString(detail, "Can't %s [%s] outside %s", operation, name.c_str(), parentKind);
    throw CConfigXactApplyException(detail);
}

void CConfigXactApplicator::OnBeginAdd(nvlcfg::Entity entity, const std::string& name) {
    switch (entity) {
        case nvlcfg::Handler:
            if (m_replaceHandler && m_config.Handlers().FindByName(name) != nullptr) {
                m_config.Handlers().Remove(name);
            }
            m_handler = &m_config.Handlers().Add(name);
            break;
        case nvlcfg::RecordSet:
            RequireParent(m_handler, "add RecordSet", name, "Handler");
            m_recordSet = &m_handler->RecordSets().Add(name);
            break;
        case nvlcfg::Source:
            RequireParent(m_recordSet, "add Source", name, "RecordSet");
            m_source = &m_recordSet->Sources().Add(name);
            break;
        case nvlcfg::Field: {
            RequireParent(m_recordSet, "add Field", name, "RecordSet");
            nvlcfg::CField* existing =
                m_deferredRemoval ? m_recordSet->Fields().FindByName(name) : nullptr;
            if (existing != nullptr) {
                m_field = existing;
                m_field->Properties().SetPropertyBool(nvlcfg::CField::rt_Deleted, false, true);
            } else {
                m_field = &m_recordSet->Fields().Add(name);
            }
            break;
        }
        case nvlcfg::Record: {
            RequireParent(m_recordSet, "add Record", name, "RecordSet");
            nvlcfg::CRecord* existing =
                m_deferredRemoval ? m_recordSet->Records().FindByName(name) : nullptr;
            if (existing != nullptr && existing->SourceMappings().GetCount() == 0) {
                m_record = existing;
                m_record->Properties().SetPropertyBool(nvlcfg::CRecord::rt_Deleted, false, true);
            } else {
                // A record with source mappings comes back as a new, empty record.
                if (existing != nullptr) m_recordSet->Records().Remove(name);
                m_record = &m_recordSet->Records().Add(name);
            }
            break;
        }
        case nvlcfg::SourceMapping:
            RequireParent(m_record, "add SourceMapping", name, "Record");
            m_sourceMapping = &m_record->SourceMappings().Add(name);
            break;
        default:
            throw CConfigXactApplyException("unknown item kind");
    }
    m_level = entity;
}

void CConfigXactApplicator::OnBeginEdit(nvlcfg::Entity entity, const std::string& name) {
    switch (entity) {
        case nvlcfg::Handler:
            m_handler = &m_config.Handlers().GetByName(name);
            break;
        case nvlcfg::RecordSet:
            RequireParent(m_handler, "edit RecordSet", name, "Handler");
            m_recordSet = &m_handler->RecordSets().GetByName(name);
            break;
        case nvlcfg::Source:
            RequireParent(m_recordSet, "edit Source", name, "RecordSet");
            m_source = &m_recordSet->Sources().GetByName(name);
            break;
        case nvlcfg::Field:
            RequireParent(m_recordSet, "edit Field", name, "RecordSet");
            m_field = &m_recordSet->Fields().GetByName(name);
            break;
        case nvlcfg::Record:
            RequireParent(m_recordSet, "edit Record", name, "RecordSet");
            m_record = &m_recordSet->Records().GetByName(name);
            break;
        case nvlcfg::SourceMapping:
            RequireParent(m_record, "edit SourceMapping", name, "Record");
            m_sourceMapping = &m_record->SourceMappings().GetByName(name);
            break;
        default:
            throw CConfigXactApplyException("unknown item kind");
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
            m_sourceMapping = nullptr;
            m_level = nvlcfg::Record;
            break;
        default:
            break;
    }
}

template <class F>
void CConfigXactApplicator::EditCurrent(F&& edit) {
    const char* kind = KindName(m_level);
    auto require = [&](const void* item) {
        if (item != nullptr) return;
        std::string detail;
        btl::FormatString(detail, "Can't edit property for %s - no current %s", kind, kind);
        throw CConfigXactApplyException(detail);
    };
    switch (m_level) {
        case nvlcfg::Config:
            edit(m_config.Properties());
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
            require(m_sourceMapping);
            edit(m_sourceMapping->Properties());
            break;
    }
}

void CConfigXactApplicator::OnEditProperty(unsigned int id,
                                           const std::vector<std::int32_t>& values) {
    EditCurrent([&](auto& set) { set.SetPropertyArray(id, values.data(), values.size(), true); });
}

void CConfigXactApplicator::OnEditProperty(unsigned int id, const std::string& value) {
    EditCurrent([&](auto& set) { set.SetPropertyString(id, value, true); });
}

void CConfigXactApplicator::OnEditProperty(unsigned int id, bool value) {
    EditCurrent([&](auto& set) { set.SetPropertyBool(id, value, true); });
}

void CConfigXactApplicator::OnEditProperty(unsigned int id, std::int32_t value) {
    EditCurrent([&](auto& set) { set.SetPropertyLong(id, value, true); });
}

void CConfigXactApplicator::OnEditPropertyNull(unsigned int id) {
    EditCurrent([&](auto& set) { set.SetPropertyNull(id, true); });
}

void CConfigXactApplicator::OnRemove(nvlcfg::Entity entity, const std::string& name) {
    switch (entity) {
        case nvlcfg::Handler:
            m_config.Handlers().Remove(name);
            break;
        case nvlcfg::RecordSet:
            RequireParent(m_handler, "remove RecordSet", name, "Handler");
            m_handler->RecordSets().Remove(name);
            break;
        case nvlcfg::Source:
            RequireParent(m_recordSet, "remove Source", name, "RecordSet");
            m_recordSet->Sources().Remove(name);
            break;
        case nvlcfg::Field:
            RequireParent(m_recordSet, "remove Field", name, "RecordSet");
            if (m_deferredRemoval) {
                m_recordSet->Fields().GetByName(name).Properties().SetPropertyBool(
                    nvlcfg::CField::rt_Deleted, true, true);
            } else {
                m_recordSet->Fields().Remove(name);
            }
            break;
        case nvlcfg::Record:
            RequireParent(m_recordSet, "remove Record", name, "RecordSet");
            if (m_deferredRemoval) {
                m_recordSet->Records().GetByName(name).Properties().SetPropertyBool(
                    nvlcfg::CRecord::rt_Deleted, true, true);
            } else {
                m_recordSet->Records().Remove(name);
            }
            break;
        case nvlcfg::SourceMapping:
            RequireParent(m_record, "remove SourceMapping", name, "Record");
            m_record->SourceMappings().Remove(name);
            break;
        default:
            throw CConfigXactApplyException("unknown item kind");
    }
}

}  // namespace nvlhand::impl
