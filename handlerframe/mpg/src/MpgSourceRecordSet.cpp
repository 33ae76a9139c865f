// One source record set: the bookkeeping of its field definitions and records, and the
// notifications that carry each received change to the local side.

#include "MpgSourceRecordSet.h"

#include "MpgFieldUpdate.h"
#include "MpgLocalObjects.h"

#include <Brantel/BTLLogging.h>

namespace nvlhand::impl::mpg {

std::string TrimSpaces(const std::string& name) {
    if (name.empty() || (name.front() != ' ' && name.back() != ' ')) return name;
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const auto last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

CMpgSourceRecordSet::CMpgSourceRecordSet(std::string name, const std::string& handlerName,
                                         std::int32_t handlerId)
    : m_name(std::move(name)),
      m_handlerId(handlerId),
      m_sub(CMpgSubMgr::Instance()->GetRecordSetSub(handlerName, m_name)) {}

CMpgSourceRecordSet::~CMpgSourceRecordSet() {
    while (!m_records.empty()) DestroyRecord(m_records.begin());
    while (!m_fieldsByName.empty()) DestroyField(m_fieldsByName.begin());
}

void CMpgSourceRecordSet::DestroyField(FieldMap::iterator it) {
    CMpgSourceFieldDef& def = *it->second;
    if (def.sub->GetSourceNotif() == this) {
        def.sub->SetSourceNotif(nullptr);
        def.sub->OnMaybeCollectable();
    }
    auto byId = m_fieldsById.find(def.fid);
    if (byId != m_fieldsById.end() && byId->second == &def) m_fieldsById.erase(byId);
    if (m_curField == &def) m_curField = nullptr;
    m_fieldsByName.erase(it);  // the node leaves the unseen list as it is destroyed
}

void CMpgSourceRecordSet::DestroyRecord(RecordMap::iterator it) {
    CMpgSourceRecord& rec = *it->second;
    if (rec.sub->GetSourceNotif() == this) {
        rec.sub->SetSourceNotif(nullptr);
        rec.sub->OnMaybeCollectable();
    }
    if (m_curRecord == &rec) m_curRecord = nullptr;
    m_records.erase(it);
}

void CMpgSourceRecordSet::MarkAllUnseen() {
    m_unseenFields.clear();
    m_unseenRecords.clear();
    for (auto& [fid, def] : m_fieldsById) m_unseenFields.pushBack(def);
    // Definitions whose ID never came are unseen too: a re-announcement replaces them all.
    for (auto& [name, def] : m_fieldsByName)
        if (!def->isInIsvList()) m_unseenFields.pushBack(def.get());
    for (auto& [name, rec] : m_records) m_unseenRecords.pushBack(rec.get());
}

void CMpgSourceRecordSet::RemoveUnseen() {
    while (!m_unseenRecords.empty()) RemoveRecord(m_unseenRecords.getFirst()->name);
    while (!m_unseenFields.empty()) RemoveField(m_unseenFields.getFirst()->name);
}

// Field definitions

void CMpgSourceRecordSet::BeginAddField(const std::string& name) {
    auto it = m_fieldsByName.find(name);
    if (it != m_fieldsByName.end()) {
        m_curField = it->second.get();
        m_curField->removeFromIsvList();
        return;
    }
    auto def = std::make_unique<CMpgSourceFieldDef>();
    def->name = name;
    def->drName = name == "DYN_REC_NAME";
    def->slot = m_nextSlot++;
    def->sub = &m_sub.GetFieldSub(name);
    def->sub->SetSourceNotif(this);
    m_curField = def.get();
    m_fieldsByName.emplace(name, std::move(def));
    m_sub.Notify([&](CMpgLocalSource& s) { s.OnSourceFieldAdded(name); });
    m_curField->sub->Notify([](CMpgLocalField&) {});
}

void CMpgSourceRecordSet::BeginEditField(const std::string& name) {
    auto it = m_fieldsByName.find(name);
    if (it == m_fieldsByName.end()) {
        m_curField = nullptr;
        btl::LogMsg("Received unknown field definition %s in incoming record set %s",
                    name.c_str(), m_name.c_str());
        return;
    }
    m_curField = it->second.get();
}

void CMpgSourceRecordSet::BeginEditField(std::int32_t fid) {
    auto it = m_fieldsById.find(fid);
    if (it == m_fieldsById.end()) {
        m_curField = nullptr;
        btl::LogMsg(
            "An edit operation began for an unknown field definition id:%d in incoming record "
            "set %s",
            fid, m_name.c_str());
        return;
    }
    m_curField = it->second;
}

void CMpgSourceRecordSet::SetCurrentFieldId(std::int32_t fid) {
    if (m_curField == nullptr) return;
    auto old = m_fieldsById.find(m_curField->fid);
    if (old != m_fieldsById.end() && old->second->name == m_curField->name)
        m_fieldsById.erase(old);
    m_curField->fid = fid;
    m_fieldsById[fid] = m_curField;
}

void CMpgSourceRecordSet::RemoveField(const std::string& name) {
    auto it = m_fieldsByName.find(name);
    if (it == m_fieldsByName.end()) return;
    CMpgFieldSub& sub = *it->second->sub;
    sub.SetSourceNotif(nullptr);
    m_sub.Notify([](CMpgLocalSource&) {});
    sub.Notify([](CMpgLocalField& f) { f.OnSourceFieldDrop(); });
    sub.OnMaybeCollectable();
    DestroyField(it);
}

// Records

void CMpgSourceRecordSet::BeginAddRecord(const std::string& rawName) {
    const std::string name = TrimSpaces(rawName);
    auto it = m_records.find(name);
    if (it != m_records.end()) {
        m_curRecord = it->second.get();
        m_curRecord->removeFromIsvList();
        m_curRecord->sub->Notify(
            [&](CMpgLocalRecord& r) { r.OnSourceRecordBeginEdit(*m_curRecord->sub); });
        return;
    }
    auto rec = std::make_unique<CMpgSourceRecord>();
    rec->name = name;
    rec->sub = &m_sub.GetRecordSub(name);
    rec->sub->SetSourceNotif(this);
    CMpgSourceRecord* added = rec.get();
    m_records.emplace(name, std::move(rec));
    m_curRecord = added;
    m_sub.Notify([&](CMpgLocalSource& s) { s.OnSourceRecordAdded(*added->sub); });
    added->sub->Notify([](CMpgLocalRecord&) {});
    added->sub->Notify([&](CMpgLocalRecord& r) { r.OnSourceRecordBeginEdit(*added->sub); });
}

void CMpgSourceRecordSet::BeginEditRecord(const std::string& rawName) {
    const std::string name = TrimSpaces(rawName);
    auto it = m_records.find(name);
    if (it == m_records.end()) {
        m_curRecord = nullptr;
        btl::LogMsg("Received unknown record %s in incoming record set %s", name.c_str(),
                    m_name.c_str());
        return;
    }
    m_curRecord = it->second.get();
    CMpgRecordSub& sub = *m_curRecord->sub;
    sub.Notify([&](CMpgLocalRecord& r) { r.OnSourceRecordBeginEdit(sub); });
}

void CMpgSourceRecordSet::EndRecord() {
    if (m_curRecord == nullptr) return;
    CMpgRecordSub& sub = *m_curRecord->sub;
    m_curRecord = nullptr;
    sub.Notify([&](CMpgLocalRecord& r) { r.OnSourceRecordEndEdit(sub); });
}

void CMpgSourceRecordSet::RemoveRecord(const std::string& rawName) {
    const std::string name = TrimSpaces(rawName);
    auto it = m_records.find(name);
    if (it == m_records.end()) return;
    CMpgRecordSub& sub = *it->second->sub;
    sub.SetSourceNotif(nullptr);
    DestroyRecord(it);
    m_sub.Notify([](CMpgLocalSource&) {});
    sub.Notify([&](CMpgLocalRecord& r) { r.OnSourceRecordDrop(sub); });
    sub.OnMaybeCollectable();
}

// Field operations

CMpgSourceFieldDef* CMpgSourceRecordSet::FieldById(std::int32_t fid,
                                                   const char* unknownFormat) const {
    auto it = m_fieldsById.find(fid);
    if (it != m_fieldsById.end()) return it->second;
    btl::LogMsg(unknownFormat, fid, m_curRecord->name.c_str(), m_name.c_str());
    return nullptr;
}

nvldata::CValue& CMpgSourceRecordSet::Cached(CMpgSourceRecord& record,
                                             const CMpgSourceFieldDef& field) {
    if (record.values.size() <= field.slot) {
        const std::size_t old = record.values.size();
        record.values.resize(field.slot + 1);
        for (std::size_t k = old; k < record.values.size(); ++k) record.values[k].SetUnpopulated();
    }
    return record.values[field.slot];
}

void CMpgSourceRecordSet::UpdateField(std::int32_t fid, const nvldata::CValue& value) {
    CMpgSourceFieldDef* def = FieldById(
        fid, "Received an update for unknown field ID %d for record %s in incoming record set %s");
    if (def == nullptr) return;
    nvldata::CValue& cached = Cached(*m_curRecord, *def);
    if (def->drName && value.GetType() == nvldata::CValue::type_String) {
        const std::string& raw = value.GetRawString();
        if (!raw.empty() && (raw.front() == ' ' || raw.back() == ' ')) {
            cached.SetString(TrimSpaces(raw), value.GetOrigReprHint());
            if (value.IsPostUserTracked())
                cached.SetPostUser(value.GetPostUser());
            else
                cached.ResetPostUser(true);
        } else {
            cached.SetValue(value, false);
        }
    } else {
        cached.SetValue(value, false);
    }
    CMpgFieldUpdate update;
    update.value = &cached;
    update.hint = cached.HasQUTEX() ? c_hintQutex : cached.GetOrigReprHint();
    def->sub->Notify([&](CMpgLocalField& f) { f.OnFieldUpdate(update); });
}

void CMpgSourceRecordSet::UpdateFieldPartial(std::int32_t fid, const std::string& text,
                                             std::uint64_t offset, std::int64_t time,
                                             std::int32_t hint) {
    CMpgSourceFieldDef* def = FieldById(
        fid,
        "Received a partial update for unknown field ID %d for record %s in incoming record set "
        "%s");
    if (def == nullptr) return;
    nvldata::CValue& cached = Cached(*m_curRecord, *def);
    if (hint == c_hintQutex)
        cached.SetPartialQUTEX(text, offset, time);
    else
        cached.SetPartial(text, offset, time, static_cast<nvldata::CValue::EOrigReprHint>(hint));
    CMpgFieldUpdate update;
    update.partial = true;
    update.text = &text;
    update.offset = offset;
    update.time = time;
    update.hint = hint;
    def->sub->Notify([&](CMpgLocalField& f) { f.OnFieldUpdate(update); });
}

void CMpgSourceRecordSet::UpdatePostUser(std::int32_t fid, std::uint32_t address,
                                         std::uint32_t id) {
    CMpgSourceFieldDef* def = FieldById(
        fid,
        "Received a post user update for unknown field ID %d for record %s in incoming record "
        "set %s");
    if (def == nullptr) return;
    Cached(*m_curRecord, *def).SetPostUser(address, id);
    def->sub->Notify([&](CMpgLocalField& f) { f.OnPostUserUpdate(address, id); });
}

void CMpgSourceRecordSet::ResetPostUser(std::int32_t fid) {
    CMpgSourceFieldDef* def = FieldById(
        fid,
        "Received a reset post user update for unknown field ID %d for record %s in incoming "
        "record set %s");
    if (def == nullptr) return;
    Cached(*m_curRecord, *def).ResetPostUser(true);
    def->sub->Notify([](CMpgLocalField& f) { f.OnPostUserReset(); });
}

// Whole record set

void CMpgSourceRecordSet::NotifyRemoval() {
    m_sub.SetSourceNotif(nullptr);
    for (auto& [name, def] : m_fieldsByName) {
        CMpgFieldSub& sub = *def->sub;
        sub.SetSourceNotif(nullptr);
        sub.Notify([](CMpgLocalField& f) { f.OnSourceFieldDrop(); });
        sub.OnMaybeCollectable();
    }
    for (auto& [name, rec] : m_records) {
        CMpgRecordSub& sub = *rec->sub;
        sub.SetSourceNotif(nullptr);
        sub.Notify([&](CMpgLocalRecord& r) { r.OnSourceRecordDrop(sub); });
        sub.OnMaybeCollectable();
    }
    m_sub.Notify([](CMpgLocalSource&) {});
}

void CMpgSourceRecordSet::Replay() {
    for (auto& [name, rec] : m_records) {
        CMpgRecordSub& sub = *rec->sub;
        sub.Notify([&](CMpgLocalRecord& r) { r.OnSourceRecordBeginEdit(sub); });
        for (auto& [fid, def] : m_fieldsById) {
            if (def->slot >= rec->values.size()) continue;
            const nvldata::CValue& value = rec->values[def->slot];
            if (value.GetType() == nvldata::CValue::type_Unpopulated) continue;
            CMpgFieldUpdate update;
            update.value = &value;
            update.hint = value.HasQUTEX() ? c_hintQutex : value.GetOrigReprHint();
            def->sub->Notify([&](CMpgLocalField& f) { f.OnFieldUpdate(update); });
        }
        sub.Notify([&](CMpgLocalRecord& r) { r.OnSourceRecordEndEdit(sub); });
    }
}

bool CMpgSourceRecordSet::OnSourceDropNoSubscribers(CMpgRecordSub& sub) {
    auto it = m_records.find(sub.GetName());
    if (it != m_records.end()) {
        it->second->sub->SetSourceNotif(nullptr);
        DestroyRecord(it);
    }
    return true;
}

bool CMpgSourceRecordSet::OnSourceDropNoSubscribers(CMpgFieldSub& sub) {
    // A page row of a page-based source stays: its rows are fixed by the source's layout.
    if (m_pageBased) return false;
    auto it = m_fieldsByName.find(sub.GetName());
    if (it != m_fieldsByName.end()) {
        it->second->sub->SetSourceNotif(nullptr);
        DestroyField(it);
    }
    return true;
}

}  // namespace nvlhand::impl::mpg
