// Construction, copies and the handler-level groups of the status group manager.

#include <HandlerFrame/HandlerStatusManager.h>
#include <HandlerFrame/StatusGroupManager.h>
#include <PlexaroCore/StatusDataItem.h>

namespace nvlhand {

using nvlstatus::CStatusDataItem;

CStatusGroupManager::CStatusGroupManager(CHandlerStatusManager& manager) : m_manager(&manager) {}

CStatusGroupManager::CStatusGroupManager(const CStatusGroupManager& other) = default;

CStatusGroupManager::CStatusGroupManager(const CStatusGroupManager& other,
                                         CHandlerStatusManager& manager)
    : CStatusGroupManager(other) {
    m_manager = &manager;
}

CStatusGroupManager& CStatusGroupManager::operator=(const CStatusGroupManager& other) {
    m_manager = other.m_manager;
    m_hdlrPerformanceGroup = other.m_hdlrPerformanceGroup;
    m_hdlrComponentStatusGroup = other.m_hdlrComponentStatusGroup;
    m_hdlrHourlyGroup = other.m_hdlrHourlyGroup;
    m_hdlrSuspendControl = other.m_hdlrSuspendControl;
    m_output = other.m_output;
    if (this != &other) m_knownRecordSubItems = other.m_knownRecordSubItems;
    return *this;
}

// The items are the tree's; only the set is this object's.
CStatusGroupManager::~CStatusGroupManager() = default;

void CStatusGroupManager::CreateHandlerGroups(bool outputHandler, bool managedProcess) {
    m_output = outputHandler;
    m_hdlrPerformanceGroup = nullptr;
    m_hdlrComponentStatusGroup = nullptr;
    m_hdlrHourlyGroup = nullptr;
    m_hdlrSuspendControl = nullptr;
    m_hdlrComponentStatusGroup =
        m_manager->CreateComponentStatusGroup(nvlstatus::posHandlerSubItem);
    CreateHandlerPerformanceGroup(managedProcess);
    CStatusDataItem* root = m_manager->GetStatusRoot();
    CreateHourlyStatsGroup(*root, 114, nvlstatus::posHandler, managedProcess ? 0 : 100);
    m_hdlrHourlyGroup = root->GetSubItem(CHandlerStatusManager::c_hourlyGroupId, true);
    m_hdlrSuspendControl = root->GetSubItem(CHandlerStatusManager::c_suspendedId, true);
}

void CStatusGroupManager::CreateHourlyStatsGroup(CStatusDataItem& item, std::uint16_t metadataId,
                                                 nvlstatus::EHierarchyPosition position,
                                                 std::uint16_t suspendControlId) {
    if (item.Contains(CHandlerStatusManager::c_hourlyGroupId)) return;
    auto* group =
        new CStatusDataItem(CHandlerStatusManager::c_hourlyGroupId, metadataId, 0,
                            nvlstatus::ItemGroup, position, &item, m_manager->GetNotifier());
    if (!item.AddSubItem(group, CHandlerStatusManager::c_hourlyGroupId)) {
        delete group;
        return;
    }
    m_manager->RegisterGroup(group);
    // The updates of the current minute first, then those of each hour of the day.
    auto addMember = [&](std::uint64_t id, std::uint16_t metadata) {
        auto* member = new CStatusDataItem(id, metadata, 0, nvlstatus::Other, position, &item,
                                           m_manager->GetNotifier());
        if (!item.AddSubItem(member, id)) {
            delete member;
            return;
        }
        member->SetData(std::uint32_t{0}, false);
        group->AddSubItem(member);
    };
    addMember(22, 4);
    for (std::uint64_t hour = 0; hour < 24; ++hour) {
        addMember(102 + hour, static_cast<std::uint16_t>(65 + hour));
    }
    auto* suspended =
        new CStatusDataItem(CHandlerStatusManager::c_suspendedId, 0, suspendControlId,
                            nvlstatus::ControlOnly, position, &item, m_manager->GetNotifier());
    if (!item.AddSubItem(suspended, CHandlerStatusManager::c_suspendedId)) {
        delete suspended;
        return;
    }
    suspended->SetData(false, false);
    group->AddSubItem(suspended);
    m_manager->RegisterControl(suspended);
    FillFromPerfData(item);
}

}  // namespace nvlhand
