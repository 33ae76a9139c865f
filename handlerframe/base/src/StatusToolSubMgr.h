#pragma once

// The Status Tool's record subscriptions. CStatusToolSubMgr keeps, per client (in arrival
// order), the records it watches; each watched record carries a CStatusToolSubMgrData in the
// sub-manager's record local-data slot, listing the clients that watch it. The local data
// exists exactly while at least one client watches the record: it is created by the first
// subscription and removed with the last one. When the record itself goes, its local data is
// deleted with it and takes the record out of every client's set.
//
// CStatusToolDataUpdateFilter lets an update tracker collect a record's field updates only
// while the record is watched.
//
// Threads: the data model's (the handler's event-loop) thread.

#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/UpdateTracker.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace nvldata {
class CData;
class CRecord;
}  // namespace nvldata

namespace nvlhand::impl {

class CStatusToolSubMgr;

class CStatusToolSubMgrData final : public nvlcmn::ILocalData {
public:
    CStatusToolSubMgrData(CStatusToolSubMgr& owner, nvldata::CRecord& record)
        : m_owner(owner), m_record(record) {}
    // Takes the record out of the set of every client still listed.
    ~CStatusToolSubMgrData() override;
    CStatusToolSubMgrData(const CStatusToolSubMgrData&) = delete;
    CStatusToolSubMgrData& operator=(const CStatusToolSubMgrData&) = delete;

    const std::vector<std::int32_t>& GetSubs() const { return m_clients; }
    nvldata::CRecord& GetRec() const { return m_record; }
    // False when the client is already listed.
    bool AddSub(std::int32_t client);
    // False when the client is not listed.
    bool RemoveSub(std::int32_t client);

private:
    CStatusToolSubMgr& m_owner;
    nvldata::CRecord& m_record;
    std::vector<std::int32_t> m_clients;
};

class CStatusToolSubMgr {
public:
    // Registers the record local-data slot with the model's record registrar.
    explicit CStatusToolSubMgr(nvldata::CData& data);
    CStatusToolSubMgr(const CStatusToolSubMgr&) = delete;
    CStatusToolSubMgr& operator=(const CStatusToolSubMgr&) = delete;
    // Removes the local data of every watched record (the records must still exist).
    ~CStatusToolSubMgr();

    std::uint64_t GetLocalDataId() const { return m_slot; }
    // Opens (a repeated subscription changes nothing) or closes the client's watch on `record`.
    void Subscribe(nvldata::CRecord& record, std::int32_t client, bool subscribe);
    void UnsubscribeAll(std::int32_t client);
    // The clients watching `record`; empty when nobody does.
    std::vector<std::int32_t> GetRecipients(const nvldata::CRecord& record) const;
    // The record's subscription data, or null when nobody watches it.
    CStatusToolSubMgrData* Find(const nvldata::CRecord& record) const;
    // Clients that watch at least one record, in arrival order.
    std::vector<std::int32_t> GetClients() const;
    // Records the client watches (empty for an unknown client).
    std::set<nvldata::CRecord*> GetRecords(std::int32_t client) const;

private:
    friend class CStatusToolSubMgrData;
    void DropRecord_(std::int32_t client, nvldata::CRecord& record);
    std::set<nvldata::CRecord*>* ClientSet(std::int32_t client);
    // Removes the local data of a record that nobody watches any more.
    void ReleaseIfUnwatched(nvldata::CRecord& record);

    std::uint64_t m_slot;
    std::vector<std::pair<std::int32_t, std::set<nvldata::CRecord*>>> m_clients;
};

class CStatusToolDataUpdateFilter final : public nvldata::utils::IUpdateTrackerFilter {
public:
    explicit CStatusToolDataUpdateFilter(const CStatusToolSubMgr& subMgr) : m_subMgr(subMgr) {}
    bool IsTracked(nvldata::CRecord& record, const nvldata::CFieldDef&) override;

private:
    const CStatusToolSubMgr& m_subMgr;
};

}  // namespace nvlhand::impl
