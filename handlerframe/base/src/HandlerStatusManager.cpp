#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>

#include <memory>

namespace nvlhand {

void CHandlerStatusManager::InitialiseHandlerItem(std::uint64_t id, std::uint16_t metadataId,
                                                  std::uint16_t controlId, bool outputHandler,
                                                  bool managedProcess) {
    m_output = outputHandler;
    auto root =
        std::make_unique<nvlstatus::CStatusDataItem>(id, metadataId, controlId, nvlstatus::Handler,
                                                     nvlstatus::posHandler, nullptr, GetNotifier());
    SetStatusRoot(root.release());
    CreateComponentStatusGroup(nvlstatus::posHandlerSubItem);
    CreateHandlerPerformanceGroup(managedProcess);
    CreateHourlyStatsGroup(*GetStatusRoot(), 114, nvlstatus::posHandler,
                           managedProcess ? 0 : 100);
}

void CHandlerStatusManager::CreateHourlyStatsGroup(nvlstatus::CStatusDataItem& item,
                                                   std::uint16_t metadataId,
                                                   nvlstatus::EHierarchyPosition position,
                                                   std::uint16_t suspendControlId) {
    using nvlstatus::CStatusDataItem;
    if (item.Contains(c_hourlyGroupId)) return;
    auto* group = new CStatusDataItem(c_hourlyGroupId, metadataId, 0, nvlstatus::ItemGroup,
                                      position, &item, GetNotifier());
    if (!item.AddSubItem(group, c_hourlyGroupId)) {
        delete group;
        return;
    }
    RegisterGroup(group);
    // The updates of the current minute first, then those of each hour of the day.
    auto addMember = [&](std::uint64_t id, std::uint16_t metadata) {
        auto* member = new CStatusDataItem(id, metadata, 0, nvlstatus::Other, position, &item,
                                           GetNotifier());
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
    auto* suspended = new CStatusDataItem(c_suspendedId, 0, suspendControlId,
                                          nvlstatus::ControlOnly, position, &item, GetNotifier());
    if (!item.AddSubItem(suspended, c_suspendedId)) {
        delete suspended;
        return;
    }
    suspended->SetData(false, false);
    group->AddSubItem(suspended);
    RegisterControl(suspended);
    FillFromPerfData(item);
}

void CHandlerStatusManager::SetLogCounts(std::int32_t warnings, std::int32_t errors) {
    nvlstatus::CStatusDataItem* root = GetStatusRoot();
    if (root == nullptr) return;
    EditSubItem(root, c_warningsId, warnings);
    EditSubItem(root, c_errorsId, errors);
}

}  // namespace nvlhand
