#pragma once

// CKernelStatusManager: the Kernel's status model. Under the root (index 1), item 2 stands for
// the Kernel; it holds the Kernel's own component group (9999999: error and warning counts,
// logging level, protocol logging, log file size) and one status group per handler, keyed by
// the handler ID, each listed in the Kernel's group collection (10000010).
//
// A handler group holds items 133 (name), 61 (process running), 60 (restart count), 64 (last
// ping time), 62 (scheduled resume time), 63 (scheduled stop time) and 127 (handler type); 62
// and 63 start empty. Values set here notify the tree's listeners at once. One thread (the
// kit's event manager thread) uses it.

#include <PlexaroCore/StatusManager.h>

#include <cstdint>
#include <string>

class CKernelStatusManager : public nvlstatus::CStatusManager {
public:
    // Handler item IDs.
    static constexpr std::uint64_t c_itemName = 133;
    static constexpr std::uint64_t c_itemRunning = 61;
    static constexpr std::uint64_t c_itemRestartCount = 60;
    static constexpr std::uint64_t c_itemLastPing = 64;
    static constexpr std::uint64_t c_itemResumeTime = 62;
    static constexpr std::uint64_t c_itemStopTime = 63;
    static constexpr std::uint64_t c_itemType = 127;
    // The collection under item 2 that lists the handler groups.
    static constexpr std::uint64_t c_handlerGroupCollection = 10000010;

    // Builds the root, the Kernel item and the Kernel's component group.
    CKernelStatusManager();

    // Creates the status group of the handler; a second call for one ID logs and does nothing.
    void AddHandler(std::int32_t handlerId);
    void SetHandlerName(std::int32_t handlerId, const std::string& name);
    void SetHandlerType(std::int32_t handlerId, std::int32_t type);

    // Sets one item of a handler group; a missing group logs "Unable to update status data
    // item for non-existent group %d" and changes nothing.
    void UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId, bool value);
    void UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId, std::int32_t value);
    void UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId, std::int64_t value);
    void UpdateHandlerGroupItem(std::int32_t handlerId, std::uint64_t itemId,
                                const std::string& value);
    // Sets one item of the Kernel's component group.
    void UpdateKernelItem(std::uint64_t itemId, std::int32_t value);

    // The handler's group, or null.
    nvlstatus::CStatusDataItem* GetHandlerGroup(std::int32_t handlerId) const;
    nvlstatus::CStatusDataItem* GetKernelItem() const { return m_kernelItem; }

private:
    template <class V>
    void UpdateGroupItem(std::int32_t handlerId, std::uint64_t itemId, const V& value);

    nvlstatus::CStatusDataItem* m_kernelItem = nullptr;
};
