#pragma once

// nvlhand::CHandlerStatusManager: the handler's status tree. The root item is the handler
// (identifier: the handler's numeric ID); under it the component status group (57) with the
// warning (58) and error (59) counts of the process log, the logging level (129), protocol
// logging (130) and the log file size (134); the hourly statistics group (101) with the
// updates of the current minute (22) and of each hour of the day (102 to 125), and the
// suspension control (128, a boolean offering command 100).
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/StatusManager.h>

#include <cstdint>

namespace nvlhand {

class CHandlerStatusManager : public nvlstatus::CStatusManager {
public:
    static constexpr std::uint64_t c_componentGroupId = 57;
    static constexpr std::uint64_t c_warningsId = 58;
    static constexpr std::uint64_t c_errorsId = 59;
    static constexpr std::uint64_t c_hourlyGroupId = 101;
    static constexpr std::uint64_t c_suspendedId = 128;

    CHandlerStatusManager() = default;

    // Creates the root item (type Handler, position Handler) and the handler's groups. A
    // managed-process agent offers no suspension command on its item 128.
    void InitialiseHandlerItem(std::uint64_t id, std::uint16_t metadataId, std::uint16_t controlId,
                               bool outputHandler, bool managedProcess = false);
    // Builds the hourly statistics group 101 under `item` (metadata `metadataId`, members at
    // `position`) and the suspension control 128 offering `suspendControlId`.
    void CreateHourlyStatsGroup(nvlstatus::CStatusDataItem& item, std::uint16_t metadataId,
                                nvlstatus::EHierarchyPosition position,
                                std::uint16_t suspendControlId);
    bool IsOutputHandler() const { return m_output; }
    // Sets items 58 and 59 when the root exists.
    void SetLogCounts(std::int32_t warnings, std::int32_t errors);

private:
    bool m_output = false;
};

}  // namespace nvlhand
