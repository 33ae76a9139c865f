// One local record set: following the configuration and the data model, and rebuilding from
// them when a change cannot be followed step by step.

#include "MpgLocalRecordSets.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

namespace nvlhand::impl::mpg {

namespace {

std::optional<std::string> StringProperty(const nvlcfg::CSource& source, unsigned int id) {
    const auto& props = source.Properties();
    if (props.IsPropertyNull(id)) return std::nullopt;
    return props.GetPropertyString(id);
}

bool BoolOrFalse(const nvldata::CRecordSet& recordSet, nvldata::CRecordSet::PropIds id) {
    const auto& props = recordSet.Properties();
    return !props.IsPropertyNull(id) && props.GetPropertyBool(id);
}

}  // namespace

CMpgLocalRecordSet::CMpgLocalRecordSet(CMpgLocalRecordSets& owner,
                                       const nvlcfg::CRecordSet& config,
                                       nvldata::CRecordSet& data, std::uint64_t layer)
    : m_owner(owner), m_config(&config), m_data(&data), m_layer(layer), m_name(data.GetName()) {
    Listen();
}

CMpgLocalRecordSet::~CMpgLocalRecordSet() {
    Teardown(false);
    StopListening();
}

void CMpgLocalRecordSet::Listen() {
    const_cast<nvlcfg::CRecordSet*>(m_config)->GetChangeNotifier().Register(*this);
    m_data->GetChangeNotifier().RegisterSchema(*this);
    m_listening = true;
}

void CMpgLocalRecordSet::StopListening() {
    if (!m_listening) return;
    m_listening = false;
    const_cast<nvlcfg::CRecordSet*>(m_config)->GetChangeNotifier().Deregister(*this);
    m_data->GetChangeNotifier().DeregisterSchema(*this);
}

void CMpgLocalRecordSet::Teardown(bool deferred) {
    for (auto& [name, field] : m_fields) field->Unsubscribe(deferred);
    m_fields.clear();
    for (auto& field : m_drNameFields) field->Unsubscribe(deferred);
    m_drNameFields.clear();
    m_waiting.clear();
    m_drNameMode = false;
    for (auto& [name, record] : m_records) record->UnmapAll(deferred);
    m_records.clear();
    for (auto& [name, source] : m_sources) source->Unsubscribe(deferred);
    m_sources.clear();
}

void CMpgLocalRecordSet::Remove() {
    Teardown(false);
    StopListening();
    m_removed = true;
}

CMpgLocalSource* CMpgLocalRecordSet::FindSource(const std::string& name) {
    auto it = m_sources.find(name);
    if (it != m_sources.end()) return it->second.get();
    btl::LogErr(
        "LOGIC ERROR: Record Set %s has a reference to an unknown Source named %s. Please check "
        "configuration and contact technical support.",
        m_name.c_str(), name.c_str());
    RequestRebuild("a reference to the unknown source [" + name + "]");
    return nullptr;
}

const CMpgLocalRecord* CMpgLocalRecordSet::FindRecord(const std::string& name) const {
    auto it = m_records.find(name);
    return it == m_records.end() ? nullptr : it->second.get();
}

void CMpgLocalRecordSet::RequestRebuild(const std::string& why) {
    for (const std::string& known : m_rebuildReasons)
        if (known == why) return;
    m_rebuildReasons.push_back(why);
}

// Kind

void CMpgLocalRecordSet::UpdateTypeSlot(TMpgSlot<bool>& slot,
                                        const nvldata::CRecordSet& recordSet,
                                        nvldata::CRecordSet::PropIds id) {
    std::optional<bool> value;
    if (!recordSet.Properties().IsPropertyNull(id))
        value = recordSet.Properties().GetPropertyBool(id);
    switch (slot.Update(value)) {
        case TMpgSlot<bool>::first_value:
            if (m_dynamicRecords.IsKnown() && m_pageBased.IsKnown()) FixKind();
            break;
        case TMpgSlot<bool>::same_value:
            break;
        case TMpgSlot<bool>::changed_value:
            RequestRebuild("a change of the record set's type");
            break;
    }
}

void CMpgLocalRecordSet::FixKind() {
    const bool page = m_pageBased.Get().value_or(false);
    const bool dynamic = m_dynamicRecords.Get().value_or(false);
    m_kind = static_cast<EKind>(1 + (page ? 1 : 0) + (dynamic ? 2 : 0));
}

void CMpgLocalRecordSet::OnRecordSetEdit(const nvldata::CHandler&,
                                         const nvldata::CRecordSet& recordSet,
                                         nvldata::CRecordSet::PropIds id) {
    switch (id) {
        case nvldata::CRecordSet::prop_DynamicFields:
            if (BoolOrFalse(recordSet, id)) m_dynamicFields = true;
            break;
        case nvldata::CRecordSet::prop_DynamicRecords:
            UpdateTypeSlot(m_dynamicRecords, recordSet, id);
            break;
        case nvldata::CRecordSet::prop_PageBased:
            UpdateTypeSlot(m_pageBased, recordSet, id);
            break;
        default:
            break;
    }
}

// Sources

void CMpgLocalRecordSet::AddSource(const nvlcfg::CSource& source) {
    auto& slot = m_sources[source.GetName()];
    if (slot) slot->Unsubscribe(false);
    slot = std::make_unique<CMpgLocalSource>(*this, source);
}

void CMpgLocalRecordSet::ApplySourceProperty(CMpgLocalSource& local,
                                             const nvlcfg::CSource& source, unsigned int id) {
    if (!local.OnPropertyEdit(id, StringProperty(source, id)))
        RequestRebuild("a change of the handler or record set of source [" + source.GetName() +
                       "]");
}

void CMpgLocalRecordSet::OnSourceAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                     const nvlcfg::CSource& source) {
    AddSource(source);
}

void CMpgLocalRecordSet::OnSourceEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                      const nvlcfg::CSource& source, nvlcfg::CSource::PropIds id) {
    auto it = m_sources.find(source.GetName());
    if (it == m_sources.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received config model source edit notification for "
            "unknown source %s for record set %s.",
            source.GetName().c_str(), m_name.c_str());
        return;
    }
    ApplySourceProperty(*it->second, source, id);
}

void CMpgLocalRecordSet::OnSourceRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                        const nvlcfg::CSource& source) {
    RequestRebuild("the removal of source [" + source.GetName() + "]");
}

void CMpgLocalRecordSet::OnSourceRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                        const nvlcfg::CSource& source,
                                        const std::string& oldName) {
    RequestRebuild("the renaming of source [" + oldName + "] to [" + source.GetName() + "]");
}

// Fields

void CMpgLocalRecordSet::AddConfigField(const nvlcfg::CField& field) {
    auto& slot = m_fields[field.GetName()];
    if (slot) slot->Unsubscribe(false);
    slot = std::make_unique<CMpgLocalField>(*this, nullptr, &field, true);
}

void CMpgLocalRecordSet::AddDataField(const nvldata::CFieldDef& fieldDef) {
    const nvlcfg::CField* config = m_config->Fields().FindByName(fieldDef.GetName());
    auto& slot = m_fields[fieldDef.GetName()];
    if (slot) slot->Unsubscribe(false);
    slot = std::make_unique<CMpgLocalField>(*this, &fieldDef, config, false);
}

void CMpgLocalRecordSet::OnFieldAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                    const nvlcfg::CField& field) {
    if (IsLogical()) return;
    AddConfigField(field);
}

void CMpgLocalRecordSet::OnFieldEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                     const nvlcfg::CField& field, nvlcfg::CField::PropIds id) {
    auto it = m_fields.find(field.GetName());
    if (it == m_fields.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received config model field edit notification for "
            "unknown field %s for record set %s.",
            field.GetName().c_str(), m_name.c_str());
        return;
    }
    it->second->OnPropertyEdit(id);
}

void CMpgLocalRecordSet::OnFieldRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                       const nvlcfg::CField& field) {
    if (IsLogical()) return;
    auto it = m_fields.find(field.GetName());
    if (it == m_fields.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received config model field remove notification for "
            "unknown field %s for record set %s.",
            field.GetName().c_str(), m_name.c_str());
        return;
    }
    it->second->Unsubscribe(false);
    m_fields.erase(it);
}

void CMpgLocalRecordSet::OnFieldDefAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                       const nvldata::CFieldDef& fieldDef) {
    if (m_dynamicFields || !IsLogical()) return;
    AddDataField(fieldDef);
}

void CMpgLocalRecordSet::OnFieldDefRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                          const nvldata::CFieldDef& fieldDef) {
    if (!IsLogical()) {
        // A page row going away: no field may keep writing into it.
        for (auto& [name, field] : m_fields) {
            if (field->GetFieldDef() == &fieldDef) {
                field->SetFieldDef(nullptr);
                RequestRebuild("the removal of page row [" + fieldDef.GetName() + "]");
            }
        }
        return;
    }
    if (m_dynamicFields) return;
    auto it = m_fields.find(fieldDef.GetName());
    if (it == m_fields.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received data model field remove notification for "
            "unknown field %s for record set %s.",
            fieldDef.GetName().c_str(), m_name.c_str());
        return;
    }
    it->second->Unsubscribe(false);
    m_fields.erase(it);
}

void CMpgLocalRecordSet::OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                          const nvldata::CFieldDef& fieldDef,
                                          const std::string& oldName) {
    RequestRebuild("the renaming of field [" + oldName + "] to [" + fieldDef.GetName() + "]");
}

// Records

void CMpgLocalRecordSet::OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                     nvldata::CRecord& record) {
    if (m_kind == kind_Dynamic || m_kind == kind_DynamicPage) return;
    auto& slot = m_records[record.GetName()];
    if (slot) slot->UnmapAll(false);
    slot = std::make_unique<CMpgLocalRecord>(*this, &record);
}

void CMpgLocalRecordSet::OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                        nvldata::CRecord& record) {
    if (IsDynamic()) {
        if (m_drNameMode) m_releasedNames.insert(record.GetName());
        for (auto& [key, local] : m_records)
            if (local->GetRecord() == &record) local->ForgetRecord();
        return;
    }
    auto it = m_records.find(record.GetName());
    if (it == m_records.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received data model record remove notification for "
            "unknown record %s for record set %s.",
            record.GetName().c_str(), m_name.c_str());
        return;
    }
    it->second->UnmapAll(false);
    m_records.erase(it);
}

void CMpgLocalRecordSet::OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                        const nvldata::CRecord& record,
                                        const std::string& oldName) {
    if (IsDynamic()) {
        if (m_drNameMode) m_releasedNames.insert(oldName);
        return;
    }
    RequestRebuild("the renaming of record [" + oldName + "] to [" + record.GetName() + "]");
}

// Source mappings

void CMpgLocalRecordSet::MapRecord(CMpgLocalRecord& record,
                                   const nvlcfg::CSourceMapping& mapping) {
    const auto& props = mapping.Properties();
    if (props.IsPropertyNull(nvlcfg::CSourceMapping::Record)) return;
    CMpgLocalSource* source = FindSource(mapping.GetName());
    if (source == nullptr) return;
    record.MapSource(*source, props.GetPropertyString(nvlcfg::CSourceMapping::Record));
}

void CMpgLocalRecordSet::OnSourceMappingAdd(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                            const nvlcfg::CRecord& record,
                                            const nvlcfg::CSourceMapping&) {
    if (m_records.find(record.GetName()) == m_records.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received config model source mapping add notification "
            "for unknown record %s for record set %s.",
            record.GetName().c_str(), m_name.c_str());
    }
}

void CMpgLocalRecordSet::OnSourceMappingEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                             const nvlcfg::CRecord& record,
                                             const nvlcfg::CSourceMapping& mapping,
                                             nvlcfg::CSourceMapping::PropIds id) {
    auto it = m_records.find(record.GetName());
    if (it == m_records.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received config model source mapping edit notification "
            "for unknown record %s for record set %s.",
            record.GetName().c_str(), m_name.c_str());
        return;
    }
    if (id == nvlcfg::CSourceMapping::Record) MapRecord(*it->second, mapping);
}

void CMpgLocalRecordSet::OnSourceMappingRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                               const nvlcfg::CRecord& record,
                                               const nvlcfg::CSourceMapping& mapping) {
    RequestRebuild("the removal of source mapping [" + mapping.GetName() + "] of record [" +
                   record.GetName() + "]");
}

void CMpgLocalRecordSet::OnSourceMappingRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                                               const nvlcfg::CRecord& record,
                                               const nvlcfg::CSourceMapping& mapping,
                                               const std::string& oldName) {
    RequestRebuild("the renaming of source mapping [" + oldName + "] to [" + mapping.GetName() +
                   "] of record [" + record.GetName() + "]");
}

// The record set itself

void CMpgLocalRecordSet::OnRecordSetRemove(const nvldata::CHandler&, const nvldata::CRecordSet&) {
    Remove();
    m_owner.Retire(*this);
}

void CMpgLocalRecordSet::OnRecordSetRename(const nvldata::CHandler&,
                                           const nvldata::CRecordSet& recordSet,
                                           const std::string& oldName) {
    m_name = recordSet.GetName();
    m_owner.Rekey(*this, oldName);
    RequestRebuild("the renaming of the record set from [" + oldName + "]");
}

// Rebuild

void CMpgLocalRecordSet::Rebuild(std::set<std::pair<std::string, std::string>>& replay) {
    if (!m_rebuildReasons.empty()) {
        std::string reasons;
        for (const std::string& why : m_rebuildReasons)
            reasons += (reasons.empty() ? "" : "; ") + why;
        btl::LogWarn(
            "Mapping of record set [%s] rebuilt from the current configuration after %s; its "
            "sources are replayed.",
            m_name.c_str(), reasons.c_str());
    }
    m_rebuildReasons.clear();
    Teardown(true);

    // The configuration record set may have been replaced under the same name.
    const nvlcfg::CHandler& cfgHandler = m_config->GetParent();
    if (const nvlcfg::CRecordSet* current = cfgHandler.RecordSets().FindByName(m_name);
        current != nullptr && current != m_config) {
        StopListening();
        m_config = current;
        Listen();
    }

    m_dynamicRecords = TMpgSlot<bool>();
    m_pageBased = TMpgSlot<bool>();
    m_dynamicRecords.Update(BoolOrFalse(*m_data, nvldata::CRecordSet::prop_DynamicRecords));
    m_pageBased.Update(BoolOrFalse(*m_data, nvldata::CRecordSet::prop_PageBased));
    FixKind();
    if (BoolOrFalse(*m_data, nvldata::CRecordSet::prop_DynamicFields)) m_dynamicFields = true;

    for (const nvlcfg::CSource& source : m_config->Sources()) {
        AddSource(source);
        CMpgLocalSource& local = *m_sources[source.GetName()];
        for (unsigned int id : {nvlcfg::CSource::Handler, nvlcfg::CSource::RecordSet,
                                nvlcfg::CSource::DRNameSourceField})
            ApplySourceProperty(local, source, id);
        if (local.GetSub() != nullptr)
            replay.emplace(local.GetHandlerName(), local.GetRecordSetName());
    }

    static constexpr nvlcfg::CField::PropIds c_fieldProps[] = {
        nvlcfg::CField::Row,         nvlcfg::CField::FormattingStyle, nvlcfg::CField::Alignment,
        nvlcfg::CField::ScaleFactor, nvlcfg::CField::Source,          nvlcfg::CField::SourceField,
        nvlcfg::CField::rt_SourceRow};
    if (IsLogical()) {
        if (!m_dynamicFields) {
            for (const nvldata::CFieldDef& def : m_data->FieldDefs()) AddDataField(def);
        }
    } else {
        for (const nvlcfg::CField& field : m_config->Fields()) AddConfigField(field);
    }
    for (auto& [name, field] : m_fields)
        for (nvlcfg::CField::PropIds id : c_fieldProps) field->OnPropertyEdit(id);

    if (m_kind == kind_Static || m_kind == kind_Page) {
        for (nvldata::CRecord& record : m_data->Records()) {
            auto local = std::make_unique<CMpgLocalRecord>(*this, &record);
            if (const nvlcfg::CRecord* config = m_config->Records().FindByName(record.GetName()))
                for (const nvlcfg::CSourceMapping& mapping : config->SourceMappings())
                    MapRecord(*local, mapping);
            m_records[record.GetName()] = std::move(local);
        }
    }
    // References that are still unresolved were reported; they wait for the next change.
    m_rebuildReasons.clear();
}

}  // namespace nvlhand::impl::mpg
