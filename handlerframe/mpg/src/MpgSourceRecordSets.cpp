// The replay of received data transactions onto the source record sets.

#include <HandlerFrame/MpgSourceRecordSets.h>

#include "MpgFieldUpdate.h"
#include "MpgLocalObjects.h"
#include "MpgSourceRecordSet.h"

#include <Brantel/BTLLogging.h>

#include <limits>

namespace nvlhand::impl::mpg {

namespace {

// Property IDs of the data model's record sets and field definitions as they travel.
constexpr std::uint32_t c_propRecordSetId = 1;
constexpr std::uint32_t c_propPageBased = 4;
constexpr std::uint32_t c_propFieldId = 2;

// The ID under which a record set of a re-announced handler waits until it is announced again:
// its ID times -1000, which no announced record set has; IDs for which that product does not
// exist or is not distinct (0, negatives, very large IDs) wait under a value below any of them.
std::int32_t ParkedId(std::int32_t id, std::int32_t handlerId) {
    constexpr std::int32_t c_largest = std::numeric_limits<std::int32_t>::max() / 1000;
    if (id > 0 && id <= c_largest) return id * -1000;
    return std::numeric_limits<std::int32_t>::min() + (handlerId & 0xFFFF);
}

}  // namespace

CMpgSourceRecordSets::CMpgSourceRecordSets() = default;

CMpgSourceRecordSets::~CMpgSourceRecordSets() {
    m_adding.reset();
    for (auto& [key, set] : m_sets)
        if (set->GetSub().GetSourceNotif() == this) set->GetSub().SetSourceNotif(nullptr);
    m_sets.clear();
}

const CMpgSourceRecordSet* CMpgSourceRecordSets::Find(std::int32_t handlerId,
                                                      std::int32_t recordSetId) const {
    auto it = m_sets.find(SetKey(handlerId, recordSetId));
    return it == m_sets.end() ? nullptr : it->second.get();
}

bool CMpgSourceRecordSets::LookupHandlerId(const std::string& name, std::int32_t& id) const {
    auto it = m_handlerIds.find(name);
    if (it == m_handlerIds.end()) return false;
    id = it->second;
    return true;
}

void CMpgSourceRecordSets::ResetXactState() {
    m_kind = EKind::none;
    if (m_current != nullptr && m_current != m_adding.get()) m_current->ClearCursor();
    m_current = nullptr;
    m_adding.reset();
    m_isAdding = false;
    m_reannounced = false;
}

void CMpgSourceRecordSets::ApplyXact(std::int32_t sourceHandlerId,
                                     nvldata::CDataXactInfo::EXactType type,
                                     const nvldata::CDataXact& xact) {
    ResetXactState();
    m_sourceHandlerId = sourceHandlerId;
    m_skipNullValues = type == nvldata::CDataXactInfo::type_ConfigChange;
    try {
        xact.Apply(this, type == nvldata::CDataXactInfo::type_ConfigChange);
    } catch (...) {
        // A record set whose add did not end is dropped; the next transaction starts clean.
        ResetXactState();
        throw;
    }
    ResetXactState();
}

void CMpgSourceRecordSets::Replay(const std::string& handlerName,
                                  const std::string& recordSetName) {
    auto handler = m_handlerIds.find(handlerName);
    if (handler == m_handlerIds.end()) return;
    auto id = m_setIds.find(SetIdKey(handler->second, recordSetName));
    if (id == m_setIds.end()) return;
    auto set = m_sets.find(SetKey(handler->second, id->second));
    if (set != m_sets.end()) set->second->Replay();
}

void CMpgSourceRecordSets::OnApplyBegin() { m_current = nullptr; }
void CMpgSourceRecordSets::OnApplyEnd() { m_current = nullptr; }

// Handlers

void CMpgSourceRecordSets::LearnHandler(const std::string& name, bool rekey) {
    auto old = m_handlerNames.find(m_sourceHandlerId);
    if (old != m_handlerNames.end() && old->second != name) m_handlerIds.erase(old->second);
    m_handlerIds[name] = m_sourceHandlerId;
    m_handlerNames[m_sourceHandlerId] = name;
    if (!rekey) return;
    // A handler that announces itself again has new record set IDs: its known record sets
    // keep their state and subscriptions but answer to no ID until each is announced again.
    for (auto& [key, id] : m_setIds) {
        if (key.first != m_sourceHandlerId) continue;
        auto it = m_sets.find(SetKey(key.first, id));
        if (it == m_sets.end()) continue;
        std::int32_t parked = ParkedId(id, key.first);
        while (m_sets.count(SetKey(key.first, parked)) != 0) ++parked;  // never overwrite one
        std::unique_ptr<CMpgSourceRecordSet> set = std::move(it->second);
        m_sets.erase(it);
        set->SetRecordSetId(parked);
        m_sets[SetKey(key.first, parked)] = std::move(set);
        id = parked;
    }
}

// Record sets

void CMpgSourceRecordSets::BeginRecordSetAdd(const std::string& name) {
    m_isAdding = true;
    m_reannounced = false;
    m_current = nullptr;
    m_adding.reset();
    std::unique_ptr<CMpgSourceRecordSet> known = Detach(m_sourceHandlerId, name);
    if (known) {
        known->MarkAllUnseen();
        m_reannounced = true;
        m_adding = std::move(known);
    } else {
        auto handlerName = m_handlerNames.find(m_sourceHandlerId);
        m_adding = std::make_unique<CMpgSourceRecordSet>(
            name, handlerName == m_handlerNames.end() ? std::string() : handlerName->second,
            m_sourceHandlerId);
    }
    m_current = m_adding.get();
    m_current->ClearCursor();
    m_current->GetSub().SetSourceNotif(this);
    m_current->GetSub().Notify([](CMpgLocalSource&) {});
}

std::unique_ptr<CMpgSourceRecordSet> CMpgSourceRecordSets::Detach(std::int32_t handlerId,
                                                                  const std::string& name) {
    auto id = m_setIds.find(SetIdKey(handlerId, name));
    if (id == m_setIds.end()) return nullptr;
    auto it = m_sets.find(SetKey(handlerId, id->second));
    if (it == m_sets.end()) return nullptr;
    std::unique_ptr<CMpgSourceRecordSet> set = std::move(it->second);
    m_sets.erase(it);
    m_setIds.erase(id);
    return set;
}

void CMpgSourceRecordSets::EndRecordSet() {
    CMpgSourceRecordSet* set = m_current;
    if (m_isAdding && set != nullptr) {
        if (set->GetRecordSetId() == -1) {
            btl::LogErr(
                "LOGIC ERROR: Failed to add new source Record Set %s, no id was received from the "
                "input handler.",
                set->GetName().c_str());
            // Dropped: its subscribers hear of the removal, as for a removed record set.
            set->NotifyRemoval();
            if (set->GetSub().GetSourceNotif() == this) set->GetSub().SetSourceNotif(nullptr);
            m_current = nullptr;
            m_adding.reset();
            m_isAdding = false;
            m_reannounced = false;
            m_kind = EKind::handler;
            return;
        }
        const SetKey key(set->GetHandlerId(), set->GetRecordSetId());
        m_sets.erase(key);
        for (auto it = m_setIds.begin(); it != m_setIds.end();) {
            if (it->first.first == set->GetHandlerId() && it->first.second == set->GetName())
                it = m_setIds.erase(it);
            else
                ++it;
        }
        m_setIds[SetIdKey(set->GetHandlerId(), set->GetName())] = set->GetRecordSetId();
        m_sets[key] = std::move(m_adding);
        set->GetSub().SetSourceNotif(this);
    }
    if (set != nullptr) {
        set->GetSub().Notify([](CMpgLocalSource&) {});
        if (m_reannounced) set->RemoveUnseen();
        set->ClearCursor();
    }
    m_isAdding = false;
    m_reannounced = false;
    m_current = nullptr;
    m_adding.reset();
    m_kind = EKind::handler;
}

void CMpgSourceRecordSets::RemoveRecordSet(const std::string& name) {
    std::unique_ptr<CMpgSourceRecordSet> set = Detach(m_sourceHandlerId, name);
    if (!set) return;
    set->NotifyRemoval();
    if (m_current == set.get()) m_current = nullptr;
}

// IDataXactApply

void CMpgSourceRecordSets::OnBeginAdd(nvldata::CDataXact::Entity entity, const std::string& name) {
    m_kind = static_cast<EKind>(entity);
    switch (entity) {
        case nvldata::CDataXact::ent_Handler:
            LearnHandler(name, true);
            break;
        case nvldata::CDataXact::ent_RecordSet:
            BeginRecordSetAdd(name);
            break;
        case nvldata::CDataXact::ent_FieldDef:
            if (m_current != nullptr) m_current->BeginAddField(name);
            break;
        case nvldata::CDataXact::ent_Record:
            if (m_current != nullptr) m_current->BeginAddRecord(name);
            break;
        default:
            m_kind = EKind::none;
            break;
    }
}

void CMpgSourceRecordSets::OnBeginEditByName(nvldata::CDataXact::Entity entity,
                                             const std::string& name) {
    m_kind = static_cast<EKind>(entity);
    switch (entity) {
        case nvldata::CDataXact::ent_Handler:
            if (m_handlerIds.find(name) == m_handlerIds.end()) LearnHandler(name, false);
            break;
        case nvldata::CDataXact::ent_FieldDef:
            if (m_current != nullptr) m_current->BeginEditField(name);
            break;
        case nvldata::CDataXact::ent_Record:
            if (m_current != nullptr) m_current->BeginEditRecord(name);
            break;
        case nvldata::CDataXact::ent_RecordSet:
            break;
        default:
            m_kind = EKind::none;
            break;
    }
}

void CMpgSourceRecordSets::OnBeginEditById(nvldata::CDataXact::Entity entity, std::int32_t id) {
    m_kind = static_cast<EKind>(entity);
    switch (entity) {
        case nvldata::CDataXact::ent_RecordSet: {
            m_isAdding = false;
            m_reannounced = false;
            m_adding.reset();
            auto it = m_sets.find(SetKey(m_sourceHandlerId, id));
            if (it == m_sets.end()) {
                btl::LogMsg("Edit operation began on unknown source record set id:%d", id);
                m_current = nullptr;
                break;
            }
            m_current = it->second.get();
            m_current->ClearCursor();
            m_current->GetSub().Notify([](CMpgLocalSource&) {});
            break;
        }
        case nvldata::CDataXact::ent_FieldDef:
            if (m_current != nullptr) m_current->BeginEditField(id);
            break;
        case nvldata::CDataXact::ent_Handler:
        case nvldata::CDataXact::ent_Record:
            break;
        default:
            m_kind = EKind::none;
            break;
    }
}

void CMpgSourceRecordSets::OnEndEdit() {
    switch (m_kind) {
        case EKind::none:
        case EKind::handler:
            m_kind = EKind::none;
            break;
        case EKind::recordSet:
            EndRecordSet();
            break;
        case EKind::fieldDef:
            if (m_current != nullptr) m_current->EndField();
            m_kind = EKind::recordSet;
            break;
        case EKind::record:
            if (m_current != nullptr) m_current->EndRecord();
            m_kind = EKind::recordSet;
            break;
    }
}

void CMpgSourceRecordSets::OnEditPropertyString(std::uint32_t, const std::string&) {}

void CMpgSourceRecordSets::OnEditPropertyBool(std::uint32_t propertyId, bool value) {
    if (m_kind == EKind::recordSet && propertyId == c_propPageBased && m_current != nullptr)
        m_current->SetPageBased(value);
}

void CMpgSourceRecordSets::OnEditPropertyLong(std::uint32_t propertyId, std::int32_t value) {
    if (m_current == nullptr) return;
    if (m_kind == EKind::recordSet && propertyId == c_propRecordSetId)
        m_current->SetRecordSetId(value);
    else if (m_kind == EKind::fieldDef && propertyId == c_propFieldId)
        m_current->SetCurrentFieldId(value);
}

void CMpgSourceRecordSets::OnEditPropertyNull(std::uint32_t) {}

void CMpgSourceRecordSets::OnRemove(nvldata::CDataXact::Entity entity, const std::string& name) {
    switch (entity) {
        case nvldata::CDataXact::ent_RecordSet:
            RemoveRecordSet(name);
            break;
        case nvldata::CDataXact::ent_FieldDef:
            if (m_current != nullptr) m_current->RemoveField(name);
            break;
        case nvldata::CDataXact::ent_Record:
            if (m_current != nullptr) m_current->RemoveRecord(name);
            break;
        default:
            break;
    }
}

CMpgSourceRecordSet* CMpgSourceRecordSets::CurrentRecordWithSet() const {
    return m_current != nullptr && m_current->CurrentRecord() != nullptr ? m_current : nullptr;
}

void CMpgSourceRecordSets::OnUpdateField(std::uint64_t fieldId, std::uint64_t,
                                         const nvldata::CValue* value) {
    CMpgSourceRecordSet* set = CurrentRecordWithSet();
    if (set == nullptr || value == nullptr || (m_skipNullValues && value->IsNull())) return;
    set->UpdateField(static_cast<std::int32_t>(fieldId), *value);
}

void CMpgSourceRecordSets::OnUpdateFieldPartial(std::uint64_t fieldId, std::uint64_t,
                                                const std::string& text, std::uint64_t offset,
                                                std::int64_t time,
                                                nvldata::CValue::EOrigReprHint hint) {
    CMpgSourceRecordSet* set = CurrentRecordWithSet();
    if (set == nullptr) return;
    set->UpdateFieldPartial(static_cast<std::int32_t>(fieldId), text, offset, time, hint);
}

void CMpgSourceRecordSets::OnUpdatePostUser(std::uint64_t fieldId, std::uint64_t,
                                            std::uint32_t address, std::uint32_t id) {
    CMpgSourceRecordSet* set = CurrentRecordWithSet();
    if (set == nullptr) return;
    set->UpdatePostUser(static_cast<std::int32_t>(fieldId), address, id);
}

void CMpgSourceRecordSets::OnResetPostUser(std::uint64_t fieldId, std::uint64_t) {
    CMpgSourceRecordSet* set = CurrentRecordWithSet();
    if (set == nullptr) return;
    set->ResetPostUser(static_cast<std::int32_t>(fieldId));
}

void CMpgSourceRecordSets::OnBeginChunk(const std::int32_t*, const std::int32_t*) {}
void CMpgSourceRecordSets::OnEndChunk() {}

// IMpgSourceNotif

bool CMpgSourceRecordSets::OnSourceDropNoSubscribers(CMpgRecordSetSub& sub) {
    const auto [handlerName, recordSetName] = sub.SplitName();
    auto handler = m_handlerIds.find(handlerName);
    if (handler == m_handlerIds.end()) {
        btl::LogErr("LOGIC ERROR: unable to map handler name %s to id in %s.",
                    handlerName.c_str(),
                    "nvlhand::impl::mpg::CMpgSourceRecordSets::OnSourceDropNoSubscribers");
        return true;
    }
    std::unique_ptr<CMpgSourceRecordSet> set = Detach(handler->second, recordSetName);
    if (set && m_current == set.get()) m_current = nullptr;
    return true;
}

}  // namespace nvlhand::impl::mpg
