#pragma once

// nvlhand::CStatusGroupManager: builds the status groups of a handler's status tree for its
// CHandlerStatusManager and keeps the handler-level groups it built. The status items belong
// to the tree, never to this object: copying or destroying a group manager touches no item.
// A copy works on the same tree and keeps its own copy of the set of known record sub-items.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/StatusDataItem.h>

#include <cstdint>
#include <set>

namespace nvlhand {

class CHandlerStatusManager;

class CStatusGroupManager {
public:
    // Works on `manager`'s tree; the manager must outlive this object.
    explicit CStatusGroupManager(CHandlerStatusManager& manager);
    CStatusGroupManager(const CStatusGroupManager& other);
    // The same groups and set as `other`, working on `manager` (used when a status manager is
    // copied, so that the copy's group manager reads the copy's publisher).
    CStatusGroupManager(const CStatusGroupManager& other, CHandlerStatusManager& manager);
    CStatusGroupManager& operator=(const CStatusGroupManager& other);
    ~CStatusGroupManager();

    // The handler's groups under the manager's root: the component status group (57), the
    // performance group (9) and the hourly statistics group (101) with the suspension
    // control (128). A managed-process agent offers no commands 54 and 100.
    void CreateHandlerGroups(bool outputHandler, bool managedProcess);
    // Builds the hourly statistics group 101 under `item` (metadata `metadataId`, members at
    // `position`) and the suspension control 128 offering `suspendControlId`.
    void CreateHourlyStatsGroup(nvlstatus::CStatusDataItem& item, std::uint16_t metadataId,
                                nvlstatus::EHierarchyPosition position,
                                std::uint16_t suspendControlId);
    // The handler's performance group 9 (command 54 offered unless a managed-process agent).
    void CreateHandlerPerformanceGroup(bool managedProcess);
    // A record set's performance group 9 (none with statistics type 0) and hourly group 101.
    void CreateRecordSetGroups(nvlstatus::CStatusDataItem& recordSet);
    // The first status client opened `record`: its performance and hourly groups.
    void OnRecordSubscriptionOpened(nvlstatus::CStatusDataItem& record);
    // The last status client left `record`: the groups go; items the handler added stay.
    void OnRecordSubscriptionClosed(nvlstatus::CStatusDataItem& record);

    bool IsOutputHandler() const { return m_output; }
    // Null until the groups are created.
    nvlstatus::CStatusDataItem* GetHdlrPerformanceGroup() const { return m_hdlrPerformanceGroup; }
    nvlstatus::CStatusDataItem* GetHdlrComponentStatusGroup() const {
        return m_hdlrComponentStatusGroup;
    }
    nvlstatus::CStatusDataItem* GetHdlrHourlyStatsGroup() const { return m_hdlrHourlyGroup; }
    // The identifiers of the framework's items under a record, learnt from the first record
    // whose groups were built.
    const std::set<std::uint64_t>& GetKnownRecordSubItems() const { return m_knownRecordSubItems; }

private:
    nvlstatus::CStatusDataItem* AddGroup(nvlstatus::CStatusDataItem& owner, std::uint64_t id,
                                         std::uint16_t metadataId, std::uint16_t controlId,
                                         nvlstatus::EHierarchyPosition position);
    template <class V>
    void AddMember(nvlstatus::CStatusDataItem& owner, nvlstatus::CStatusDataItem& group,
                   std::uint64_t id, std::uint16_t metadataId,
                   nvlstatus::EHierarchyPosition position, V value);
    // The update figures of the statistics type; false (after an error line) when the type
    // is not known.
    bool AddUpdateFigures(nvlstatus::CStatusDataItem& owner, nvlstatus::CStatusDataItem& group,
                          nvlstatus::EHierarchyPosition position);
    void FillFromPerfData(nvlstatus::CStatusDataItem& item);

    CHandlerStatusManager* m_manager;
    nvlstatus::CStatusDataItem* m_hdlrPerformanceGroup = nullptr;
    nvlstatus::CStatusDataItem* m_hdlrComponentStatusGroup = nullptr;
    nvlstatus::CStatusDataItem* m_hdlrHourlyGroup = nullptr;
    nvlstatus::CStatusDataItem* m_hdlrSuspendControl = nullptr;
    bool m_output = false;
    std::set<std::uint64_t> m_knownRecordSubItems;
};

}  // namespace nvlhand
