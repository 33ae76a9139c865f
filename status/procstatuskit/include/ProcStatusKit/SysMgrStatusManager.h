#pragma once

// CSysMgrStatusManager: the System Manager's status model. Under the root (index 1): the
// system group (its own figures and log counts), one component group per managed server
// (2 Kernel, 3 Configuration Server, 4 Status Server) and the "FTOL Partner" group of the
// fault-tolerance items. Every data item is filed under the root by its ID (so [1, 79] names
// item 79) and in its group; groups are listed in the root's group collection (131).
//
// A component group holds "running", "restarts of the day" and "last seen" items: 61, 60, 64
// in groups 3 and 4, 10000003, 10000002, 10000006 in group 2 (the Kernel's). One thread (the
// kit's event manager thread) uses it.

#include <PlexaroCore/StatusManager.h>

#include <cstdint>

class CSysMgrStatusManager : public nvlstatus::CStatusManager {
public:
    static constexpr std::uint64_t c_systemGroup = 57;
    static constexpr std::uint64_t c_kernelGroup = 2;
    static constexpr std::uint64_t c_configServerGroup = 3;
    static constexpr std::uint64_t c_statusServerGroup = 4;
    static constexpr std::uint64_t c_ftolGroup = 77;

    // Fault-tolerance items of the "FTOL Partner" group.
    static constexpr std::uint64_t c_itemFtolEnabled = 78;
    static constexpr std::uint64_t c_itemActive = 79;
    static constexpr std::uint64_t c_itemPartner = 80;
    static constexpr std::uint64_t c_itemLastPing = 81;
    static constexpr std::uint64_t c_itemBecameActive = 82;
    static constexpr std::uint64_t c_itemPingTimedOut = 83;
    static constexpr std::uint64_t c_itemComponentFailover = 137;
    static constexpr std::uint64_t c_itemPrimary = 139;

    // Builds the root, the system group, the three component groups and the "FTOL Partner"
    // group.
    CSysMgrStatusManager(bool ftolEnabled, bool componentFailoverEnabled);

    // Sets one item of a managed server's component group; an unknown group or item logs and
    // changes nothing.
    void UpdateProcessGroupItem(std::uint64_t groupId, std::uint64_t itemId, bool value);
    void UpdateProcessGroupItem(std::uint64_t groupId, std::uint64_t itemId, std::int32_t value);
    void UpdateProcessGroupItem(std::uint64_t groupId, std::uint64_t itemId, std::int64_t value);

    // Rebuilds the "FTOL Partner" group with its items at their initial values (78 set to the
    // flag, 79 false, 80 empty, 81 and 82 zero, 83 false, 137 set to the flag, 139 false).
    void ResetFTOLGroup(bool ftolEnabled, bool componentFailoverEnabled);

private:
    template <class V>
    void UpdateGroupItem(std::uint64_t groupId, std::uint64_t itemId, const V& value);
    void BuildFTOLGroup(bool ftolEnabled, bool componentFailoverEnabled);
};
