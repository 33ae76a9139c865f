// Local sources, fields and records: their subscriptions and the links between them.

#include "MpgLocalObjects.h"

#include "MpgFieldUpdate.h"
#include "MpgLocalRecordSets.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <algorithm>

namespace nvlhand::impl::mpg {

// CMpgLocalSource

CMpgLocalSource::CMpgLocalSource(CMpgLocalRecordSet& owner, const nvlcfg::CSource& config)
    : m_owner(owner), m_config(config) {}

CMpgLocalSource::~CMpgLocalSource() {
    m_current.clear();
    Unsubscribe(false);
}

bool CMpgLocalSource::OnPropertyEdit(unsigned int propertyId,
                                     const std::optional<std::string>& value) {
    TMpgSlot<std::string>* slot = nullptr;
    std::optional<std::string> stored = value;
    switch (propertyId) {
        case nvlcfg::CSource::Handler:
            slot = &m_handler;
            break;
        case nvlcfg::CSource::RecordSet:
            slot = &m_recordSet;
            break;
        case nvlcfg::CSource::DRNameSourceField:
            slot = &m_drNameField;
            if (!stored) stored = std::string();
            break;
        default:
            return true;
    }
    switch (slot->Update(stored)) {
        case TMpgSlot<std::string>::same_value:
            return true;
        case TMpgSlot<std::string>::changed_value:
            return false;
        case TMpgSlot<std::string>::first_value:
            break;
    }
    if (!m_handler.IsKnown() || !m_recordSet.IsKnown() || !m_drNameField.IsKnown()) return true;
    if (m_handler.IsNull() || m_recordSet.IsNull()) {
        btl::LogWarn("Source %s of record set %s names no handler or record set; it maps nothing.",
                     m_config.GetName().c_str(), m_owner.GetName().c_str());
        return true;
    }
    m_sub = &CMpgSubMgr::Instance()->GetRecordSetSub(*m_handler.Get(), *m_recordSet.Get());
    // The name field first, so that records seen at once are made without name.
    m_owner.SetupDrNameField(*this);
    m_sub->Subscribe(this);
    return true;
}

void CMpgLocalSource::Unsubscribe(bool deferred) {
    if (m_sub == nullptr) return;
    CMpgRecordSetSub* sub = m_sub;
    m_sub = nullptr;
    sub->Unsubscribe(this, deferred);
}

void CMpgLocalSource::ApplyUpdate(const CMpgLocalField& field, const CMpgFieldUpdate& update) {
    for (CMpgLink* link : m_current) link->record->ApplyFieldUpdate(field, update);
}

void CMpgLocalSource::ApplyPostUser(const CMpgLocalField& field, std::uint32_t address,
                                    std::uint32_t id) {
    for (CMpgLink* link : m_current) link->record->ApplyPostUser(field, address, id);
}

void CMpgLocalSource::ResetPostUser(const CMpgLocalField& field) {
    for (CMpgLink* link : m_current) link->record->ResetPostUser(field);
}

// CMpgLocalField

CMpgLocalField::CMpgLocalField(CMpgLocalRecordSet& owner, const nvldata::CFieldDef* fieldDef,
                               const nvlcfg::CField* config, bool withFormatter)
    : m_owner(owner),
      m_fieldDef(fieldDef),
      m_config(config),
      m_formatter(withFormatter ? std::make_unique<nvlrules::CExcelFormatter>() : nullptr) {}

CMpgLocalField::~CMpgLocalField() { Unsubscribe(false); }

void CMpgLocalField::Unsubscribe(bool deferred) {
    m_source = nullptr;
    if (m_sub == nullptr) return;
    CMpgFieldSub* sub = m_sub;
    m_sub = nullptr;
    sub->Unsubscribe(this, deferred);
}

void CMpgLocalField::OnPropertyEdit(unsigned int propertyId) {
    if (m_config == nullptr) return;
    const auto& props = m_config->Properties();
    const bool isNull = props.IsPropertyNull(propertyId);
    if (!m_owner.IsLogical()) {
        switch (propertyId) {
            case nvlcfg::CField::Row: {
                m_fieldDef = nullptr;
                if (isNull) return;
                std::string rowName;
                nvlconst::BuildHandlerPageRowFieldName(props.GetPropertyLong(propertyId), rowName);
                m_fieldDef = m_owner.GetData().FieldDefs().FindByName(rowName);
                if (m_fieldDef == nullptr)
                    btl::LogErr("Field %s of record set %s is placed on the missing page row %s.",
                                m_config->GetName().c_str(), m_owner.GetName().c_str(),
                                rowName.c_str());
                return;
            }
            case nvlcfg::CField::FormattingStyle:
                m_formatter->SetExcelStyle(isNull ? std::string()
                                                  : props.GetPropertyString(propertyId));
                return;
            case nvlcfg::CField::Alignment:
                m_formatter->SetAlignment(isNull ? std::string("L")
                                                 : props.GetPropertyString(propertyId));
                return;
            case nvlcfg::CField::ScaleFactor:
                m_formatter->SetScalingFactor(isNull ? 0 : props.GetPropertyLong(propertyId));
                return;
            default:
                break;
        }
    }
    bool changed = false;
    switch (propertyId) {
        case nvlcfg::CField::Source:
        case nvlcfg::CField::SourceField: {
            std::optional<std::string> value;
            if (!isNull) value = props.GetPropertyString(propertyId);
            TMpgSlot<std::string>& slot =
                propertyId == nvlcfg::CField::Source ? m_sourceName : m_sourceField;
            changed = slot.Update(value) != TMpgSlot<std::string>::same_value;
            break;
        }
        case nvlcfg::CField::rt_SourceRow: {
            std::optional<std::int32_t> value;
            if (!isNull) value = props.GetPropertyLong(propertyId);
            changed = m_sourceRow.Update(value) != TMpgSlot<std::int32_t>::same_value;
            break;
        }
        default:
            return;
    }
    if (changed) Resubscribe();
}

void CMpgLocalField::Resubscribe() {
    if (m_sub != nullptr) {
        CMpgFieldSub* sub = m_sub;
        m_sub = nullptr;
        sub->Unsubscribe(this, true);
    }
    m_source = nullptr;
    if (m_sourceName.IsNull()) return;
    if (m_sourceRow.IsNull() && m_sourceField.IsNull()) return;
    CMpgLocalSource* source = m_owner.FindSource(*m_sourceName.Get());
    if (source == nullptr || source->GetSub() == nullptr) return;
    std::string name;
    if (!m_sourceRow.IsNull())
        nvlconst::BuildHandlerPageRowFieldName(*m_sourceRow.Get(), name);
    else
        name = *m_sourceField.Get();
    m_source = source;
    m_sub = &source->GetSub()->GetFieldSub(name);
    m_sub->Subscribe(this);
}

void CMpgLocalField::OnFieldUpdate(const CMpgFieldUpdate& update) {
    if (m_source != nullptr) m_source->ApplyUpdate(*this, update);
}

void CMpgLocalField::OnPostUserUpdate(std::uint32_t address, std::uint32_t id) {
    if (m_source != nullptr && m_fieldDef != nullptr) m_source->ApplyPostUser(*this, address, id);
}

void CMpgLocalField::OnPostUserReset() {
    if (m_source != nullptr && m_fieldDef != nullptr) m_source->ResetPostUser(*this);
}

// CMpgLocalRecord

CMpgLocalRecord::CMpgLocalRecord(CMpgLocalRecordSet& owner, nvldata::CRecord* record)
    : m_owner(owner), m_record(record) {}

CMpgLocalRecord::~CMpgLocalRecord() { UnmapAll(false); }

const std::string& CMpgLocalRecord::GetName() const {
    static const std::string c_empty;
    return m_record != nullptr ? m_record->GetName() : c_empty;
}

CMpgLocalRecord::CMapping* CMpgLocalRecord::FindMapping(const CMpgRecordSub& sub) {
    for (CMapping& mapping : m_mappings)
        if (mapping.sub == &sub) return &mapping;
    return nullptr;
}

void CMpgLocalRecord::UnmapAll(bool deferred) {
    std::vector<CMapping> mappings;
    mappings.swap(m_mappings);
    for (CMapping& mapping : mappings) {
        mapping.links.clear();  // links leave their sources' current records
        mapping.sub->Unsubscribe(this, deferred);
    }
}

void CMpgLocalRecord::MapSource(CMpgLocalSource& source, const std::string& sourceRecord) {
    if (source.GetSub() == nullptr) return;
    for (auto it = m_mappings.begin(); it != m_mappings.end(); ++it) {
        auto& links = it->links;
        auto link = std::find_if(links.begin(), links.end(),
                                 [&](const auto& l) { return l->source == &source; });
        if (link == links.end()) continue;
        links.erase(link);
        if (links.empty()) {
            CMpgRecordSub* sub = it->sub;
            m_mappings.erase(it);
            sub->Unsubscribe(this, true);
        }
        break;
    }
    CMpgRecordSub& sub = source.GetSub()->GetRecordSub(sourceRecord);
    CMapping* mapping = FindMapping(sub);
    if (mapping == nullptr) {
        m_mappings.push_back(CMapping{&sub, {}});
        mapping = &m_mappings.back();
    }
    mapping->links.push_back(std::make_unique<CMpgLink>(&source, this));
    sub.Subscribe(this);
}

const std::string* CMpgLocalRecord::FindSourceRecord(const CMpgLocalSource& source) const {
    for (const CMapping& mapping : m_mappings)
        for (const auto& link : mapping.links)
            if (link->source == &source) return &mapping.sub->GetName();
    return nullptr;
}

void CMpgLocalRecord::OnSourceRecordBeginEdit(CMpgRecordSub& sub) {
    CMapping* mapping = FindMapping(sub);
    if (mapping == nullptr) {
        m_mappings.push_back(CMapping{&sub, {}});
        return;
    }
    for (auto& link : mapping->links)
        if (!link->isInIsvList()) link->source->CurrentRecords().pushBack(link.get());
}

void CMpgLocalRecord::OnSourceRecordEndEdit(CMpgRecordSub& sub) {
    CMapping* mapping = FindMapping(sub);
    if (mapping == nullptr) return;
    for (auto& link : mapping->links) link->removeFromIsvList();
}

}  // namespace nvlhand::impl::mpg
