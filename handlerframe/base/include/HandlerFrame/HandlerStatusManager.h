#pragma once

// nvlhand::CHandlerStatusManager: the handler's status tree. The root item is the handler
// (identifier: the handler's numeric ID); under it the component status group (57) with the
// warning (58) and error (59) counts of the process log, the logging level (129), protocol
// logging (130) and the log file size (134); the hourly statistics group (101) with the
// updates of the current minute (22) and of each hour of the day (102 to 125), and the
// suspension control (128, a boolean offering command 100); the performance group (9) with
// the update figures of the statistics type (25 to 40), processor usage (68), the handler
// clock (126) and the record count (140). Record sets get their performance and hourly
// groups when created, records only while a status client watches them.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/StatusGroupManager.h>
#include <PlexaroCore/StatusManager.h>

#include <cstdint>

namespace nvlhand {

namespace impl {
class CPerformanceDataPublisher;
}

class CHandlerStatusManager : public nvlstatus::CStatusManager {
public:
    static constexpr std::uint64_t c_componentGroupId = 57;
    static constexpr std::uint64_t c_warningsId = 58;
    static constexpr std::uint64_t c_errorsId = 59;
    static constexpr std::uint64_t c_hourlyGroupId = 101;
    static constexpr std::uint64_t c_suspendedId = 128;
    static constexpr std::uint64_t c_performanceGroupId = 9;

    CHandlerStatusManager();
    // A copy shares the status tree and the publisher of `other` and owns neither: it must
    // not outlive `other`, and destroying it leaves every status item in place.
    CHandlerStatusManager(const CHandlerStatusManager& other);
    CHandlerStatusManager& operator=(const CHandlerStatusManager& other);
    ~CHandlerStatusManager() override;

    // Creates the root item (type Handler, position Handler) and the handler's groups. A
    // managed-process agent offers no suspension command on its item 128.
    void InitialiseHandlerItem(std::uint64_t id, std::uint16_t metadataId, std::uint16_t controlId,
                               bool outputHandler, bool managedProcess = false);
    // Builds the hourly statistics group 101 under `item` (metadata `metadataId`, members at
    // `position`) and the suspension control 128 offering `suspendControlId`.
    void CreateHourlyStatsGroup(nvlstatus::CStatusDataItem& item, std::uint16_t metadataId,
                                nvlstatus::EHierarchyPosition position,
                                std::uint16_t suspendControlId) {
        m_groups.CreateHourlyStatsGroup(item, metadataId, position, suspendControlId);
    }
    bool IsOutputHandler() const { return m_groups.IsOutputHandler(); }
    // Sets items 58 and 59 when the root exists.
    void SetLogCounts(std::int32_t warnings, std::int32_t errors);

    // The publisher of the update figures (not owned; null until the statistics start). Its
    // statistics type decides which figures the performance groups hold.
    void SetPerformancePublisher(impl::CPerformanceDataPublisher* publisher) {
        m_publisher = publisher;
    }
    impl::CPerformanceDataPublisher* GetPerformanceDataPublisher() const { return m_publisher; }
    // The statistics type (0 none to 4 second); -1 while no publisher is set.
    std::int32_t GetStatsType() const;
    // The builder of the groups, and the handler-level groups it built.
    CStatusGroupManager& GetStatusGroupManager() { return m_groups; }
    const CStatusGroupManager& GetStatusGroupManager() const { return m_groups; }
    // The handler's performance group 9 (command 54 offered unless a managed-process agent).
    void CreateHandlerPerformanceGroup(bool managedProcess) {
        m_groups.CreateHandlerPerformanceGroup(managedProcess);
    }
    // A record set's performance group 9 (none with statistics type 0) and hourly group 101.
    void CreateRecordSetGroups(nvlstatus::CStatusDataItem& recordSet) {
        m_groups.CreateRecordSetGroups(recordSet);
    }
    // The first status client opened `record`: its performance and hourly groups.
    void OnRecordSubscriptionOpened(nvlstatus::CStatusDataItem& record) {
        m_groups.OnRecordSubscriptionOpened(record);
    }
    // The last status client left `record`: the groups go; items the handler added stay.
    void OnRecordSubscriptionClosed(nvlstatus::CStatusDataItem& record) {
        m_groups.OnRecordSubscriptionClosed(record);
    }

private:
    impl::CPerformanceDataPublisher* m_publisher = nullptr;
    CStatusGroupManager m_groups;
};

}  // namespace nvlhand
