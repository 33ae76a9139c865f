#include <ProcStatusKit/SysMgrStatusManager.h>

#include <Brantel/BTLLogging.h>

#include <ctime>

using nvlstatus::CStatusDataItem;

namespace {

constexpr std::uint64_t c_rootIndex = 1;
// Managed servers of no known kind.
constexpr std::uint64_t c_otherProcessGroup = 144;

// The system group's figures beyond the component items (58, 59, ...): 32-bit percentages,
// then times.
constexpr std::uint64_t c_systemIntItems[] = {68, 69, 70, 71, 73, 75};
constexpr std::uint64_t c_systemTimeItems[] = {76, 135, 136};

std::uint16_t MetadataOf(std::uint64_t id) {
    return id <= 0xFFFF ? static_cast<std::uint16_t>(id) : 0;
}

}  // namespace

CSysMgrStatusManager::CSysMgrStatusManager(bool ftolEnabled, bool componentFailoverEnabled) {
    auto* root = new CStatusDataItem(c_rootIndex, 0, 0, nvlstatus::SysMgr, nvlstatus::posSysMgr,
                                     nullptr, GetNotifier());
    SetStatusRoot(root);

    CStatusDataItem* system = CreateComponentStatusGroup(nvlstatus::posSysMgrSubItem, root);
    auto addSystemItem = [&](std::uint64_t id, auto initial) {
        auto* item = new CStatusDataItem(id, MetadataOf(id), 0, nvlstatus::Other,
                                         nvlstatus::posSysMgrSubItem, root, GetNotifier());
        if (!root->AddSubItem(item, id)) {
            delete item;
            return;
        }
        item->SetData(initial, false);
        if (system != nullptr) system->AddSubItem(item);
    };
    for (std::uint64_t id : c_systemIntItems) addSystemItem(id, std::int32_t{0});
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    for (std::uint64_t id : c_systemTimeItems) addSystemItem(id, id == 76 ? std::int64_t{0} : now);

    struct ProcessGroupDef {
        std::uint64_t group;
        std::uint64_t running, restarts, lastSeen;
    };
    static constexpr ProcessGroupDef c_groups[] = {
        {c_kernelGroup, 10000003, 10000002, 10000006},
        {c_configServerGroup, 61, 60, 64},
        {c_statusServerGroup, 61, 60, 64},
        {c_otherProcessGroup, 61, 60, 64},
    };
    for (const ProcessGroupDef& def : c_groups) {
        auto* group = new CStatusDataItem(def.group, MetadataOf(def.group), 0, nvlstatus::Process,
                                          nvlstatus::posProcess, root, GetNotifier());
        root->AddSubItem(group, def.group);
        auto add = [&](std::uint64_t id, auto initial) {
            auto* item = new CStatusDataItem(id, MetadataOf(id), 0, nvlstatus::Other,
                                             nvlstatus::posProcessSubItem, group, GetNotifier());
            group->AddSubItem(item, id);
            item->SetData(initial, false);
        };
        add(def.running, false);
        add(def.restarts, std::int32_t{0});
        add(def.lastSeen, std::int64_t{0});
    }
    BuildFTOLGroup(ftolEnabled, componentFailoverEnabled);
}

void CSysMgrStatusManager::BuildFTOLGroup(bool ftolEnabled, bool componentFailoverEnabled) {
    CStatusDataItem* root = GetStatusRoot();
    auto* group = new CStatusDataItem(c_ftolGroup, MetadataOf(c_ftolGroup), 0, nvlstatus::ItemGroup,
                                      nvlstatus::posSysMgrSubItem, root, GetNotifier());
    RegisterGroup(group);
    auto add = [&](std::uint64_t id, auto initial) {
        auto* item = new CStatusDataItem(id, MetadataOf(id), 0, nvlstatus::Other,
                                         nvlstatus::posSysMgrSubItem, root, GetNotifier());
        if (!root->AddSubItem(item, id)) {
            delete item;
            return;
        }
        item->SetData(initial, false);
        group->AddSubItem(item);
    };
    add(c_itemFtolEnabled, ftolEnabled);
    add(c_itemActive, false);
    add(c_itemPartner, std::string());
    add(c_itemLastPing, std::int64_t{0});
    add(c_itemBecameActive, std::int64_t{0});
    add(c_itemPingTimedOut, false);
    add(c_itemComponentFailover, componentFailoverEnabled);
    add(c_itemPrimary, false);
}

void CSysMgrStatusManager::ResetFTOLGroup(bool ftolEnabled, bool componentFailoverEnabled) {
    CStatusDataItem* root = GetStatusRoot();
    static constexpr std::uint64_t c_items[] = {
        c_itemFtolEnabled,  c_itemActive,       c_itemPartner,           c_itemLastPing,
        c_itemBecameActive, c_itemPingTimedOut, c_itemComponentFailover, c_itemPrimary};
    if (CStatusDataItem* group = root->GetSubItem(c_ftolGroup, true)) DeregisterGroup(group);
    for (std::uint64_t id : c_items) {
        if (root->Contains(id)) root->RemoveSubItemAndNotify(id);
    }
    BuildFTOLGroup(ftolEnabled, componentFailoverEnabled);
}

template <class V>
void CSysMgrStatusManager::UpdateGroupItem(std::uint64_t groupId, std::uint64_t itemId,
                                           const V& value) {
    CStatusDataItem* group = GetStatusRoot()->GetSubItem(groupId, true);
    CStatusDataItem* item = group != nullptr ? group->GetSubItem(itemId, true) : nullptr;
    if (item == nullptr) {
        btl::LogErr("Unable to update status data item %d of group %d", static_cast<int>(itemId),
                    static_cast<int>(groupId));
        return;
    }
    item->SetData(value, true, false);
}

void CSysMgrStatusManager::UpdateProcessGroupItem(std::uint64_t groupId, std::uint64_t itemId,
                                                  bool value) {
    UpdateGroupItem(groupId, itemId, value);
}

void CSysMgrStatusManager::UpdateProcessGroupItem(std::uint64_t groupId, std::uint64_t itemId,
                                                  std::int32_t value) {
    UpdateGroupItem(groupId, itemId, value);
}

void CSysMgrStatusManager::UpdateProcessGroupItem(std::uint64_t groupId, std::uint64_t itemId,
                                                  std::int64_t value) {
    UpdateGroupItem(groupId, itemId, value);
}
