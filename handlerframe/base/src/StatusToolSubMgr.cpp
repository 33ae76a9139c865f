#include "StatusToolSubMgr.h"

#include <PlexaroCore/Data.h>
#include <PlexaroCore/Record.h>

#include <algorithm>
#include <memory>

namespace nvlhand::impl {

CStatusToolSubMgrData::~CStatusToolSubMgrData() {
    for (std::int32_t client : m_clients) m_owner.DropRecord_(client, m_record);
}

bool CStatusToolSubMgrData::AddSub(std::int32_t client) {
    if (std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end()) return false;
    m_clients.push_back(client);
    return true;
}

bool CStatusToolSubMgrData::RemoveSub(std::int32_t client) {
    auto found = std::find(m_clients.begin(), m_clients.end(), client);
    if (found == m_clients.end()) return false;
    m_clients.erase(found);
    return true;
}

CStatusToolSubMgr::CStatusToolSubMgr(nvldata::CData& data)
    : m_slot(data.RecordLocalDataRegistrar().Register()) {}

CStatusToolSubMgr::~CStatusToolSubMgr() {
    std::set<nvldata::CRecord*> watched;
    for (const auto& entry : m_clients) watched.insert(entry.second.begin(), entry.second.end());
    for (nvldata::CRecord* record : watched) record->LocalData().Set(m_slot, nullptr);
}

CStatusToolSubMgrData* CStatusToolSubMgr::Find(const nvldata::CRecord& record) const {
    return static_cast<CStatusToolSubMgrData*>(record.LocalData().Get(m_slot));
}

std::set<nvldata::CRecord*>* CStatusToolSubMgr::ClientSet(std::int32_t client) {
    for (auto& entry : m_clients) {
        if (entry.first == client) return &entry.second;
    }
    return nullptr;
}

void CStatusToolSubMgr::Subscribe(nvldata::CRecord& record, std::int32_t client, bool subscribe) {
    CStatusToolSubMgrData* subs = Find(record);
    if (subscribe) {
        if (subs == nullptr) {
            auto created = std::make_unique<CStatusToolSubMgrData>(*this, record);
            record.LocalData().Set(m_slot, created.get());
            subs = created.release();
        }
        if (!subs->AddSub(client)) return;
        std::set<nvldata::CRecord*>* records = ClientSet(client);
        if (records == nullptr) {
            m_clients.emplace_back(client, std::set<nvldata::CRecord*>{});
            records = &m_clients.back().second;
        }
        records->insert(&record);
        return;
    }
    if (subs != nullptr) subs->RemoveSub(client);
    DropRecord_(client, record);
    ReleaseIfUnwatched(record);
}

void CStatusToolSubMgr::UnsubscribeAll(std::int32_t client) {
    std::set<nvldata::CRecord*>* records = ClientSet(client);
    if (records == nullptr) return;
    const std::set<nvldata::CRecord*> watched = *records;
    for (nvldata::CRecord* record : watched) {
        if (CStatusToolSubMgrData* subs = Find(*record)) subs->RemoveSub(client);
        ReleaseIfUnwatched(*record);
    }
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                   [&](const auto& entry) { return entry.first == client; }),
                    m_clients.end());
}

void CStatusToolSubMgr::ReleaseIfUnwatched(nvldata::CRecord& record) {
    CStatusToolSubMgrData* subs = Find(record);
    if (subs != nullptr && subs->GetSubs().empty()) record.LocalData().Set(m_slot, nullptr);
}

void CStatusToolSubMgr::DropRecord_(std::int32_t client, nvldata::CRecord& record) {
    for (auto entry = m_clients.begin(); entry != m_clients.end(); ++entry) {
        if (entry->first != client) continue;
        entry->second.erase(&record);
        if (entry->second.empty()) m_clients.erase(entry);
        return;
    }
}

std::vector<std::int32_t> CStatusToolSubMgr::GetRecipients(const nvldata::CRecord& record) const {
    const CStatusToolSubMgrData* subs = Find(record);
    return subs != nullptr ? subs->GetSubs() : std::vector<std::int32_t>{};
}

std::vector<std::int32_t> CStatusToolSubMgr::GetClients() const {
    std::vector<std::int32_t> clients;
    for (const auto& entry : m_clients) clients.push_back(entry.first);
    return clients;
}

std::set<nvldata::CRecord*> CStatusToolSubMgr::GetRecords(std::int32_t client) const {
    for (const auto& entry : m_clients) {
        if (entry.first == client) return entry.second;
    }
    return {};
}

bool CStatusToolDataUpdateFilter::IsTracked(nvldata::CRecord& record, const nvldata::CFieldDef&) {
    const CStatusToolSubMgrData* subs = m_subMgr.Find(record);
    return subs != nullptr && !subs->GetSubs().empty();
}

}  // namespace nvlhand::impl
