#pragma once

// nvlhand::impl::CStatusToolNotifier: forwards the schema changes of the data model (handler
// edits, record sets, records and field definitions added, edited or removed) to the Status
// Tool clients that have had the model's image. Clients are kept in groups, each with a
// partition filter (a set of partition numbers; items without a partition pass every group)
// and one transaction of its own; when the data transaction ends, each group's transaction
// that holds operations goes to the group's clients. Accepted clients join the group with the
// empty filter. A record set added within a transaction is written as an addition at its
// first edit, so it reaches the clients as one add followed by its properties.
//
// Ownership: the model and the sink are not owned and must outlive the notifier, which
// registers with the model at construction and deregisters at destruction.
// Thread: the data model's (the handler's event-loop) thread.

#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/UpdateTracker.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DataXactCursor.h"

namespace nvlhand::impl {

// Where the notifier's transactions go.
class IStatusToolXactSink {
public:
    // Errors are the sink's to report.
    virtual void SendStatusToolXact_(const std::vector<std::int32_t>& recipients,
                                     const nvldata::CDataXact& xact) = 0;

protected:
    ~IStatusToolXactSink() = default;
};

class CStatusToolNotifier final : public nvldata::IDataChangeXact,
                                  public nvldata::utils::CTrackerSchemaListener {
public:
    CStatusToolNotifier(IStatusToolXactSink& sink, nvldata::CData& data);
    ~CStatusToolNotifier();
    CStatusToolNotifier(const CStatusToolNotifier&) = delete;
    CStatusToolNotifier& operator=(const CStatusToolNotifier&) = delete;

    // Adds the client to the group with the empty filter (created when missing).
    void AddClient(std::int32_t client);
    // Removes the client from the group with the empty filter; a group left empty goes.
    void RemoveClient(std::int32_t client);
    void RemoveAllClients() { m_groups.clear(); }
    std::size_t GetGroupCount() const { return m_groups.size(); }

    void OnXactBegin(const nvldata::CData& data) override;
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData& data) override;

    void OnHandlerEdit(const nvldata::CHandler& handler, nvldata::CHandler::PropIds id) override;
    void OnHandlerRename(const nvldata::CHandler& handler, const std::string&) override;
    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                         nvldata::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvldata::CHandler& handler,
                           const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRename(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                           const std::string&) override;
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;
    void OnRecordRename(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        const nvldata::CRecord& record, const std::string&) override;
    void OnRecordEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                      const nvldata::CRecord& record, nvldata::CRecord::PropIds id) override;
    void OnFieldDefAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                       const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        const nvldata::CFieldDef& fieldDef,
                        nvldata::CFieldDef::PropIds id) override;
    void OnFieldDefRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRename(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef, const std::string&) override;

private:
    // One group's clients and partition filter, and its transaction with its edit cursor.
    struct Group : CDataXactCursor {
        std::set<std::int32_t> filter;
        std::vector<std::int32_t> clients;

        bool Accepts(const auto& properties) const;
    };

    // Runs `write` on every group that accepts the record set's partition.
    template <class Write>
    void ForEachGroup(const nvldata::CRecordSet& recordSet, Write&& write);

    IStatusToolXactSink& m_sink;
    nvldata::CData& m_data;
    bool m_changed = false;
    std::vector<std::unique_ptr<Group>> m_groups;
    const nvldata::CRecordSet* m_addedRecordSet = nullptr;
};

}  // namespace nvlhand::impl
