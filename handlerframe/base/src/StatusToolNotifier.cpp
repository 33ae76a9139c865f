#include "StatusToolNotifier.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>

#include "PropertyToXact.h"

namespace nvlhand::impl {

using nvldata::CDataXact;

CStatusToolNotifier::CStatusToolNotifier(IStatusToolXactSink& sink, nvldata::CData& data)
    : m_sink(sink), m_data(data) {
    m_data.GetChangeNotifier().RegisterXact(*this);
    m_data.GetChangeNotifier().RegisterSchema(*this);
}

CStatusToolNotifier::~CStatusToolNotifier() {
    m_data.GetChangeNotifier().DeregisterSchema(*this);
    m_data.GetChangeNotifier().DeregisterXact(*this);
}

void CStatusToolNotifier::AddClient(std::int32_t client) {
    for (auto& group : m_groups) {
        if (!group->filter.empty()) continue;
        if (std::find(group->clients.begin(), group->clients.end(), client) == group->clients.end())
            group->clients.push_back(client);
        return;
    }
    m_groups.push_back(std::make_unique<Group>());
    m_groups.back()->clients.push_back(client);
}

void CStatusToolNotifier::RemoveClient(std::int32_t client) {
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        Group& group = **it;
        if (!group.filter.empty()) continue;
        group.clients.erase(std::remove(group.clients.begin(), group.clients.end(), client),
                            group.clients.end());
        if (group.clients.empty()) m_groups.erase(it);
        return;
    }
}

// --- a group's filter ---------------------------------------------------------------------

bool CStatusToolNotifier::Group::Accepts(const auto& properties) const {
    if (properties.IsPropertyNull(0)) return true;
    return filter.count(properties.GetPropertyLong(0)) != 0;
}

// --- the transaction bracket --------------------------------------------------------------

void CStatusToolNotifier::OnXactBegin(const nvldata::CData&) {
    m_changed = false;
}

void CStatusToolNotifier::OnXactEnded(const nvldata::CData&) {
    m_addedRecordSet = nullptr;
    if (!m_changed) return;
    m_changed = false;
    for (auto& group : m_groups) {
        if (group->xact.GetOpsCount() != 0) {
            group->CloseAll();
            m_sink.SendStatusToolXact_(group->clients, group->xact);
        }
        group->Reset();
    }
}

template <class Write>
void CStatusToolNotifier::ForEachGroup(const nvldata::CRecordSet& recordSet, Write&& write) {
    for (auto& group : m_groups) {
        if (!group->Accepts(recordSet.Properties())) continue;
        write(*group);
        m_changed = true;
    }
}

// --- the schema changes -------------------------------------------------------------------

void CStatusToolNotifier::OnHandlerEdit(const nvldata::CHandler& handler,
                                        nvldata::CHandler::PropIds id) {
    for (auto& group : m_groups) {
        if (!group->Accepts(handler.Properties())) continue;
        group->SelectHandler(handler);
        WritePropertyToXact(group->xact, handler.Properties(), id, true);
        m_changed = true;
    }
}

void CStatusToolNotifier::OnRecordSetAdd(const nvldata::CHandler&,
                                         const nvldata::CRecordSet& recordSet) {
    m_addedRecordSet = &recordSet;
}

void CStatusToolNotifier::OnRecordSetEdit(const nvldata::CHandler& handler,
                                          const nvldata::CRecordSet& recordSet,
                                          nvldata::CRecordSet::PropIds id) {
    const bool added = m_addedRecordSet == &recordSet;
    if (added) m_addedRecordSet = nullptr;
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectRecordSet(handler, recordSet, added);
        group.CloseItems();
        WritePropertyToXact(group.xact, recordSet.Properties(), id, true);
    });
}

void CStatusToolNotifier::OnRecordSetRemove(const nvldata::CHandler& handler,
                                            const nvldata::CRecordSet& recordSet) {
    if (m_addedRecordSet == &recordSet) m_addedRecordSet = nullptr;
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectHandler(handler);
        group.xact.Remove(CDataXact::ent_RecordSet, recordSet.GetName());
    });
}

void CStatusToolNotifier::OnRecordAdd(const nvldata::CHandler& handler,
                                      const nvldata::CRecordSet& recordSet,
                                      nvldata::CRecord& record) {
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectRecordSet(handler, recordSet, false);
        group.SelectRecord(record, true);
    });
}

void CStatusToolNotifier::OnRecordRemove(const nvldata::CHandler& handler,
                                         const nvldata::CRecordSet& recordSet,
                                         nvldata::CRecord& record) {
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectRecordSet(handler, recordSet, false);
        group.CloseItems();
        group.xact.Remove(CDataXact::ent_Record, record.GetName());
    });
}

void CStatusToolNotifier::OnRecordEdit(const nvldata::CHandler& handler,
                                       const nvldata::CRecordSet& recordSet,
                                       const nvldata::CRecord& record,
                                       nvldata::CRecord::PropIds id) {
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectRecordSet(handler, recordSet, false);
        group.SelectRecord(record, false);
        WritePropertyToXact(group.xact, record.Properties(), id, true);
    });
}

void CStatusToolNotifier::OnFieldDefAdd(const nvldata::CHandler& handler,
                                        const nvldata::CRecordSet& recordSet,
                                        const nvldata::CFieldDef& fieldDef) {
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectRecordSet(handler, recordSet, false);
        group.SelectFieldDef(fieldDef, true);
    });
}

void CStatusToolNotifier::OnFieldDefEdit(const nvldata::CHandler& handler,
                                         const nvldata::CRecordSet& recordSet,
                                         const nvldata::CFieldDef& fieldDef,
                                         nvldata::CFieldDef::PropIds id) {
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectRecordSet(handler, recordSet, false);
        group.SelectFieldDef(fieldDef, false);
        WritePropertyToXact(group.xact, fieldDef.Properties(), id, true);
    });
}

void CStatusToolNotifier::OnFieldDefRemove(const nvldata::CHandler& handler,
                                           const nvldata::CRecordSet& recordSet,
                                           const nvldata::CFieldDef& fieldDef) {
    ForEachGroup(recordSet, [&](Group& group) {
        group.SelectRecordSet(handler, recordSet, false);
        group.CloseItems();
        group.xact.Remove(CDataXact::ent_FieldDef, fieldDef.GetName());
    });
}

void CStatusToolNotifier::OnHandlerRename(const nvldata::CHandler&, const std::string&) {
    btl::LogErr("LOGIC ERROR: OnHandlerRename called in handler library");
}

void CStatusToolNotifier::OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                            const std::string&) {
    btl::LogErr("LOGIC ERROR: OnRecordSetRename called in handler library");
}

void CStatusToolNotifier::OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                         const nvldata::CRecord&, const std::string&) {
    btl::LogErr("LOGIC ERROR: OnRecordRename called in handler library");
}

void CStatusToolNotifier::OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                                           const nvldata::CFieldDef&, const std::string&) {
    btl::LogErr("LOGIC ERROR: OnFieldDefRename called in handler library");
}

}  // namespace nvlhand::impl
