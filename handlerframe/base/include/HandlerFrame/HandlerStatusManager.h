#pragma once

// nvlhand::CHandlerStatusManager: the handler's status tree. The root item is the handler
// (identifier: the handler's numeric ID); under it the component status group (57) with the
// warning (58) and error (59) counts of the process log, the logging level (129), protocol
// logging (130) and the log file size (134).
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

    CHandlerStatusManager() = default;

    // Creates the root item (type Handler, position Handler) and the handler's groups.
    void InitialiseHandlerItem(std::uint64_t id, std::uint16_t metadataId, std::uint16_t controlId,
                               bool outputHandler);
    bool IsOutputHandler() const { return m_output; }
    // Sets items 58 and 59 when the root exists.
    void SetLogCounts(std::int32_t warnings, std::int32_t errors);

private:
    bool m_output = false;
};

}  // namespace nvlhand
