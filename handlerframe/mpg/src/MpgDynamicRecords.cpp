// Dynamic records and fields: local records made for every source record of a dynamic record
// set (named after the source record or after its name field, waiting for a name another
// record holds), and local fields made for every source field of a dynamic-field record set.

#include "MpgFieldUpdate.h"
#include "MpgLocalRecordSets.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ContainerExceptions.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <algorithm>

namespace nvlhand::impl::mpg {

namespace {

constexpr const char* c_drNameFieldKey = "__DRNameSourceField";

bool IsDeleted(const nvldata::CRecord& record) {
    const auto& props = record.Properties();
    return !props.IsPropertyNull(nvldata::CRecord::prop_Deleted) &&
           props.GetPropertyBool(nvldata::CRecord::prop_Deleted);
}

std::string TrimSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// CMpgLocalSource

void CMpgLocalSource::OnKnownSourceField(const std::string& name) {
    m_owner.AddDynamicField(*this, name);
}

void CMpgLocalSource::OnKnownSourceRecord(CMpgRecordSub& sub) {
    m_owner.MapDynamicRecord(*this, sub);
}

// CMpgLocalField

void CMpgLocalField::SubscribeAs(bool drName, CMpgLocalSource& source,
                                 const std::string& fieldName) {
    m_drNameField = drName;
    m_dynamicField = !drName;
    m_source = &source;
    m_sub = &source.GetSub()->GetFieldSub(fieldName);
    m_sub->Subscribe(this);
}

void CMpgLocalField::OnSourceFieldDrop() {
    if (m_dynamicField) m_owner.DropDynamicField(*this);
}

// CMpgLocalRecordSet

bool CMpgLocalRecordSet::IsSoftRemoval() const { return m_owner.IsSoftRemoval(); }

void CMpgLocalRecordSet::SetupDrNameField(CMpgLocalSource& source) {
    if (!IsDynamic() || source.GetSub() == nullptr) return;
    const std::string fieldName = source.GetDrNameField();
    if (fieldName.empty()) return;
    m_drNameMode = true;
    auto field = std::make_unique<CMpgLocalField>(*this, nullptr, nullptr, false);
    field->SubscribeAs(true, source, fieldName);
    m_drNameFields.push_back(std::move(field));
}

void CMpgLocalRecordSet::MapDynamicRecord(CMpgLocalSource& source, CMpgRecordSub& sub) {
    if (!IsDynamic()) return;
    if (m_deferring) {
        source.Defer(sub);
        return;
    }
    const bool drName = !source.GetDrNameField().empty();
    auto it = m_records.find(sub.GetName());
    if (it != m_records.end()) {
        it->second->MapDynamic(source, sub, drName);
        return;
    }
    nvldata::CRecord* record = nullptr;
    if (m_drNameMode) {
        record = &m_data->CreateUnidentifiedRecord(false);
    } else if (nvldata::CRecord* existing = m_data->Records().FindByName(sub.GetName())) {
        // Taken over: a record marked deleted, or one left by an earlier mapping of this
        // record set (a rebuild keeps the data records).
        existing->Properties().SetPropertyBool(nvldata::CRecord::prop_Deleted, false, true);
        record = existing;
    } else {
        record = &m_data->Records().Add(sub.GetName());
    }
    auto local = std::make_unique<CMpgLocalRecord>(*this, record);
    local->SetKey(sub.GetName());
    local->MapDynamic(source, sub, drName);
    m_records[sub.GetName()] = std::move(local);
}

void CMpgLocalRecordSet::EndDeferring(std::set<std::pair<std::string, std::string>>& replay) {
    if (!m_deferring) return;
    m_deferring = false;
    for (auto& [name, source] : m_sources) {
        const std::vector<CMpgRecordSub*> deferred = source->TakeDeferred();
        for (CMpgRecordSub* sub : deferred) MapDynamicRecord(*source, *sub);
        if (!deferred.empty() && source->GetSub() != nullptr)
            replay.emplace(source->GetHandlerName(), source->GetRecordSetName());
    }
}

void CMpgLocalRecordSet::AddDynamicField(CMpgLocalSource& source, const std::string& name) {
    if (!m_dynamicFields || m_fields.count(name) != 0 || source.GetSub() == nullptr) return;
    try {
        nvldata::CFieldDef* def = m_data->FieldDefs().FindByName(name);
        if (def == nullptr) def = &m_data->FieldDefs().Add(name);
        def->Properties().SetPropertyBool(nvldata::CFieldDef::prop_Contributed, true, true);
        auto field = std::make_unique<CMpgLocalField>(*this, def, nullptr, false);
        field->SubscribeAs(false, source, name);
        m_fields[name] = std::move(field);
    } catch (const nvlcmn::CAlreadyExistsException&) {
        btl::LogErr(
            "LOGIC ERROR: Failed to add Dynamic Field [%s] to Record Set [%s]. Unexpected "
            "duplicate field name.",
            name.c_str(), m_name.c_str());
    } catch (const nvlcmn::CAddRefusedException& e) {
        btl::LogDbg("Attempt to add Dynamic Field [%s] to Record Set [%s] was refused [%s].",
                      name.c_str(), m_name.c_str(), e.what());
    }
}

void CMpgLocalRecordSet::DropDynamicField(CMpgLocalField& field) {
    // Found by identity: the definition may already be gone from the data model.
    auto it = std::find_if(m_fields.begin(), m_fields.end(),
                           [&](const auto& entry) { return entry.second.get() == &field; });
    if (it == m_fields.end()) {
        btl::LogErr(
            "LOGIC ERROR: mapping engine received drop dynamic field notification for unknown "
            "field %s for record set %s.",
            field.GetFieldDef() != nullptr ? field.GetFieldDef()->GetName().c_str() : "",
            m_name.c_str());
        return;
    }
    const std::string name = it->first;
    if (m_data->FieldDefs().FindByName(name) != nullptr) m_data->FieldDefs().Remove(name);
    field.SetFieldDef(nullptr);
    field.Unsubscribe(false);
    m_fields.erase(it);
}

void CMpgLocalRecordSet::DropDynamicRecord(const std::string& key) {
    auto it = m_records.find(key);
    if (it == m_records.end()) {
        btl::LogErr(
            "LOGIC ERROR: local recordset received dynamic record drop notification for unknown "
            "record %s for record set %s.",
            key.c_str(), m_name.c_str());
        return;
    }
    m_records.erase(it);
}

void CMpgLocalRecordSet::AddWait(const std::string& name, const std::string& key) {
    m_waiting[name].push_back(key);
}

void CMpgLocalRecordSet::WithdrawWait(const std::string& name, const std::string& key) {
    auto it = m_waiting.find(name);
    if (it == m_waiting.end()) return;
    auto& keys = it->second;
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (keys.empty()) m_waiting.erase(it);
}

void CMpgLocalRecordSet::ProcessReleasedNames(nvldata::CData& data) {
    if (!IsDynamic() || !m_drNameMode) return;
    std::set<std::string> released;
    released.swap(m_releasedNames);
    for (const std::string& name : released) {
        if (m_data->Records().FindByName(name) != nullptr) continue;
        auto waiting = m_waiting.find(name);
        if (waiting == m_waiting.end()) continue;
        if (!waiting->second.empty()) {
            const std::string key = waiting->second.front();
            waiting->second.erase(waiting->second.begin());
            if (waiting->second.empty()) m_waiting.erase(waiting);
            auto record = m_records.find(key);
            if (record == m_records.end()) {
                btl::LogWarn(
                    "LOGIC ERROR: unable to find dynamic record %s in record set %s, that had "
                    "registered interest in the availability of name %s.",
                    key.c_str(), m_name.c_str(), name.c_str());
            } else {
                nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataImage);
                record->second->OnNameAvailable(name);
            }
        } else {
            m_waiting.erase(waiting);
        }
    }
    // Names released while the waiters were served wait for the next pass.
}

bool CMpgLocalRecordSet::LookupSourceRecord(const std::string& sourceName,
                                            const std::string& recordName,
                                            std::string& sourceRecord) const {
    const CMpgLocalSource* source = PeekSource(sourceName);
    if (source == nullptr) return false;
    if (const CMpgLocalRecord* record = FindRecord(recordName)) {
        if (IsDynamic()) {
            if (const CMpgRecordSub* sub = record->FindSubThrough(*source)) {
                sourceRecord = sub->GetName();
                return true;
            }
            return false;
        }
        const std::string* mapped = record->FindSourceRecord(*source);
        if (mapped == nullptr) return false;
        sourceRecord = *mapped;
        return true;
    }
    if (!IsDynamic() || !m_drNameMode || recordName.empty()) return false;
    for (const auto& [key, record] : m_records) {
        if (record->GetName() != recordName) continue;
        if (const CMpgRecordSub* sub = record->FindSubThrough(*source)) {
            sourceRecord = sub->GetName();
            return true;
        }
    }
    return false;
}

// CMpgLocalRecord

void CMpgLocalRecord::MapDynamic(CMpgLocalSource& source, CMpgRecordSub& sub, bool drName) {
    CMapping* mapping = FindMapping(sub);
    if (mapping == nullptr) {
        m_mappings.push_back(CMapping{&sub, {}});
        mapping = &m_mappings.back();
    }
    const bool linked = std::any_of(mapping->links.begin(), mapping->links.end(),
                                    [&](const auto& l) { return l->source == &source; });
    if (!linked) mapping->links.push_back(std::make_unique<CMpgLink>(&source, this));
    sub.Subscribe(this);
    if (drName) m_drSub = &sub;
}

CMpgRecordSub* CMpgLocalRecord::FindSubThrough(const CMpgLocalSource& source) const {
    for (const CMapping& mapping : m_mappings)
        for (const auto& link : mapping.links)
            if (link->source == &source) return mapping.sub;
    return nullptr;
}

void CMpgLocalRecord::DiscardDataRecord(nvldata::CRecord& record) {
    nvldata::CRecordSet& data = m_owner.GetData();
    if (record.GetName().empty())
        data.DestroyUnidentifiedRecord(record);
    else if (m_owner.IsSoftRemoval())
        record.Properties().SetPropertyBool(nvldata::CRecord::prop_Deleted, true, true);
    else
        data.Records().Remove(record.GetName());
}

void CMpgLocalRecord::WithdrawWait() {
    if (m_pendingName.empty()) return;
    m_owner.WithdrawWait(m_pendingName, m_key);
    m_pendingName.clear();
}

void CMpgLocalRecord::OnDrNameUpdate(const CMpgFieldUpdate& update) {
    if (update.partial || update.value == nullptr || m_record == nullptr) return;
    const std::string newName = TrimSpaces(update.value->GetRawString());
    const std::string current = m_record->GetName();
    if (newName == current) return;

    nvldata::CRecordSet& data = m_owner.GetData();
    const bool soft = m_owner.IsSoftRemoval();
    nvldata::CRecord* replacement = nullptr;
    try {
        if (newName.empty()) {
            replacement = &data.CreateUnidentifiedRecord(false);
        } else if (!current.empty()) {
            nvldata::CRecord* existing = soft ? data.Records().FindByName(newName) : nullptr;
            if (existing != nullptr && IsDeleted(*existing)) {
                existing->Properties().SetPropertyBool(nvldata::CRecord::prop_Deleted, false,
                                                       true);
                replacement = existing;
            } else {
                replacement = &data.Records().Add(newName);
            }
        } else {
            data.IdentifyUnidentifiedRecord(*m_record, newName, soft);
        }
    } catch (const nvlcmn::CAlreadyExistsException&) {
        btl::LogWarn(
            "Failed to add Dynamic Record [%s] to Record Set [%s]. A Record with that name "
            "already exists. Will retry later if name becomes available. ",
            newName.c_str(), m_owner.GetName().c_str());
        if (!current.empty()) replacement = &data.CreateUnidentifiedRecord(false);
    } catch (const nvlcmn::CAddRefusedException&) {
        btl::LogWarn(
            "Failed to add Dynamic Record [%s] to Record Set [%s]. The Record name may not be "
            "valid or the Record Set may already contain the maximum number of Dynamic Records.",
            newName.c_str(), m_owner.GetName().c_str());
        if (!current.empty()) replacement = &data.CreateUnidentifiedRecord(false);
    }

    if (replacement != nullptr) {
        replacement->CopyLayer(*m_record, m_owner.GetLayer());
        nvldata::CRecord* old = m_record;
        m_record = replacement;
        DiscardDataRecord(*old);
    }

    if (!m_pendingName.empty() && (newName.empty() || m_record->GetName() == m_pendingName)) {
        WithdrawWait();
    } else if (m_record->GetName().empty() && !newName.empty() && newName != m_pendingName) {
        WithdrawWait();
        m_pendingName = newName;
        m_owner.AddWait(newName, m_key);
    }
}

void CMpgLocalRecord::OnNameAvailable(const std::string& name) {
    if (name != m_pendingName || m_record == nullptr || !m_record->GetName().empty()) return;
    m_pendingName.clear();
    try {
        m_owner.GetData().IdentifyUnidentifiedRecord(*m_record, name, m_owner.IsSoftRemoval());
        btl::LogInfo(
            "Successfully assigned previously unavailable name to Dynamic Record [%s] in Record "
            "Set [%s].",
            name.c_str(), m_owner.GetName().c_str());
    } catch (const nvlcmn::CAlreadyExistsException&) {
        btl::LogWarn(
            "Failed to add Dynamic Record [%s] to Record Set [%s] after name became available. "
            "A Record with that name already exists.",
            name.c_str(), m_owner.GetName().c_str());
    } catch (const nvlcmn::CAddRefusedException&) {
        btl::LogWarn(
            "Failed to add Dynamic Record [%s] to Record Set [%s] after name became available. "
            "The Record name may not be valid or the Record Set may already contain the maximum "
            "number of Dynamic Records.",
            name.c_str(), m_owner.GetName().c_str());
    }
}

void CMpgLocalRecord::OnSourceRecordDrop(CMpgRecordSub& sub) {
    if (!m_owner.IsDynamic()) return;
    sub.Unsubscribe(this, false);
    auto it = std::find_if(m_mappings.begin(), m_mappings.end(),
                           [&](const CMapping& m) { return m.sub == &sub; });
    if (it != m_mappings.end()) m_mappings.erase(it);  // its links leave the current records
    WithdrawWait();
    if (m_drSub == &sub) m_drSub = nullptr;
    if (!m_mappings.empty()) return;
    if (m_record != nullptr) {
        nvldata::CRecord* old = m_record;
        m_record = nullptr;
        DiscardDataRecord(*old);
    }
    // Destroys this record: nothing of it may be touched afterwards.
    const std::string key = m_key;
    m_owner.DropDynamicRecord(key);
}

}  // namespace nvlhand::impl::mpg
