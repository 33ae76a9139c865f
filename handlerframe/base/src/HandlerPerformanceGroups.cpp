// The performance groups of the handler's status tree and the record groups that exist while
// a status client watches a record.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <HandlerFrame/StatusGroupManager.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>

#include <ctime>
#include <vector>

#include "PerformanceDataPublisher.h"

namespace nvlhand {

namespace {

using nvlstatus::CStatusDataItem;
using nvlstatus::EHierarchyPosition;

constexpr std::uint64_t kFrameworkIdLimit = 144;
constexpr std::uint64_t kPerformanceGroupId = CHandlerStatusManager::c_performanceGroupId;
constexpr std::uint64_t kHourlyGroupId = CHandlerStatusManager::c_hourlyGroupId;
constexpr std::uint64_t kSuspendedId = CHandlerStatusManager::c_suspendedId;

// The handler clock shows local time as its fields read.
std::int64_t HandlerClockValue() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(timegm(&local));
}

}  // namespace

CStatusDataItem* CStatusGroupManager::AddGroup(CStatusDataItem& owner, std::uint64_t id,
                                               std::uint16_t metadataId, std::uint16_t controlId,
                                               EHierarchyPosition position) {
    if (owner.Contains(id)) return nullptr;
    auto* group = new CStatusDataItem(id, metadataId, controlId, nvlstatus::ItemGroup, position,
                                      &owner, m_manager->GetNotifier());
    if (!owner.AddSubItem(group, id)) {
        delete group;
        return nullptr;
    }
    m_manager->RegisterGroup(group);
    return group;
}

template <class V>
void CStatusGroupManager::AddMember(CStatusDataItem& owner, CStatusDataItem& group,
                                    std::uint64_t id, std::uint16_t metadataId,
                                    EHierarchyPosition position, V value) {
    auto* member = new CStatusDataItem(id, metadataId, 0, nvlstatus::Other, position, &owner,
                                       m_manager->GetNotifier());
    if (!owner.AddSubItem(member, id)) {
        delete member;
        return;
    }
    member->SetData(value, false);
    group.AddSubItem(member);
}

bool CStatusGroupManager::AddUpdateFigures(CStatusDataItem& owner, CStatusDataItem& group,
                                           EHierarchyPosition position) {
    // A status tree kept without statistics (no publisher at all) simply has no figures.
    if (m_manager->GetPerformanceDataPublisher() == nullptr) return false;
    const std::int32_t type = m_manager->GetStatsType();
    if (type < 0 || type > 4) {
        btl::LogErr("Performance data publisher not configured");
        return false;
    }
    const bool handler = &owner == m_manager->GetStatusRoot();
    const std::uint32_t zero = 0;
    if (type == 4 || handler) AddMember(owner, group, 25, 7, position, zero);
    if (type >= 3) {
        AddMember(owner, group, 26, 8, position, zero);
        AddMember(owner, group, 29, 11, position, zero);
        AddMember(owner, group, 34, 12, position, std::int64_t{0});
    }
    if (type >= 2) {
        AddMember(owner, group, 23, 5, position, zero);
        AddMember(owner, group, 30, 13, position, zero);
        AddMember(owner, group, 35, 14, position, std::int64_t{0});
    }
    if (type >= 1) {
        AddMember(owner, group, 24, 6, position, zero);
        AddMember(owner, group, 31, 15, position, zero);
        AddMember(owner, group, 36, 16, position, std::int64_t{0});
        AddMember(owner, group, 20, 41, position, zero);
    }
    return true;
}

void CStatusGroupManager::CreateHandlerPerformanceGroup(bool managedProcess) {
    CStatusDataItem* root = m_manager->GetStatusRoot();
    if (root == nullptr) return;
    const auto position = nvlstatus::posHandlerSubItem;
    CStatusDataItem* group =
        AddGroup(*root, kPerformanceGroupId, 49, managedProcess ? 0 : 54, position);
    if (group == nullptr) return;
    m_hdlrPerformanceGroup = group;
    m_manager->RegisterControl(group);
    const std::uint32_t zero = 0;
    AddUpdateFigures(*root, *group, position);
    AddMember(*root, *group, 38, 93, position, zero);
    AddMember(*root, *group, 39, 94, position, zero);
    AddMember(*root, *group, 40, m_output ? 23 : 20, position, 0.0f);
    AddMember(*root, *group, 68, 50, position, std::uint16_t{0});
    AddMember(*root, *group, 126, 89, position, HandlerClockValue());
    AddMember(*root, *group, 140, 130, position, zero);
    FillFromPerfData(*root);
}

void CStatusGroupManager::CreateRecordSetGroups(CStatusDataItem& recordSet) {
    const auto position = nvlstatus::posRecordSetSubItem;
    if (m_manager->GetStatsType() != 0) {
        if (CStatusDataItem* group = AddGroup(recordSet, kPerformanceGroupId, 49, 0, position)) {
            AddUpdateFigures(recordSet, *group, position);
            AddMember(recordSet, *group, 38, 93, position, std::uint32_t{0});
            AddMember(recordSet, *group, 39, 94, position, std::uint32_t{0});
        }
    }
    CreateHourlyStatsGroup(recordSet, 115, position, 101);
}

void CStatusGroupManager::OnRecordSubscriptionOpened(CStatusDataItem& record) {
    if (record.GetStatusItemType() != nvlstatus::Record || record.Contains(kHourlyGroupId)) {
        return;
    }
    const auto position = nvlstatus::posRecordSubItem;
    const std::int32_t type = m_manager->GetStatsType();
    if (type != 0) {
        if (CStatusDataItem* group = AddGroup(record, kPerformanceGroupId, 49, 0, position)) {
            AddUpdateFigures(record, *group, position);
        }
    }
    CreateHourlyStatsGroup(record, 64, position, 102);
    // The suspension control shows whether the record is suspended now.
    if (auto* entity = static_cast<nvldata::CRecord*>(record.GetDataModelEntity())) {
        const auto& props = entity->Properties();
        const bool suspended = !props.IsPropertyNull(nvldata::CRecord::prop_CacheStatus) &&
                               props.GetPropertyBool(nvldata::CRecord::prop_CacheStatus);
        if (CStatusDataItem* control = record.GetSubItem(std::uint64_t{kSuspendedId})) {
            control->SetData(suspended, false);
        }
    }
    if (m_knownRecordSubItems.empty()) {
        for (auto it = record.GetSubItemBegin(); it != record.GetSubItemEnd(); ++it) {
            if (it->first < kFrameworkIdLimit) m_knownRecordSubItems.insert(it->first);
        }
    }
}

void CStatusGroupManager::OnRecordSubscriptionClosed(CStatusDataItem& record) {
    if (record.HasSubscriptions()) return;
    std::vector<CStatusDataItem*> gone;
    for (auto it = record.GetSubItemBegin(); it != record.GetSubItemEnd(); ++it) {
        if (m_knownRecordSubItems.count(it->first) != 0) gone.push_back(it->second);
    }
    // Groups and the group and control collections file their members without owning them:
    // emptied first, so that none is left holding a deleted item.
    for (CStatusDataItem* item : gone) {
        if (item->IsGroup()) item->RemoveAllSubItems();
    }
    for (CStatusDataItem* item : gone) record.RemoveSubItemAndNotify(item);
}

void CStatusGroupManager::FillFromPerfData(CStatusDataItem& item) {
    impl::CPerformanceDataPublisher* publisher = m_manager->GetPerformanceDataPublisher();
    if (publisher == nullptr) return;
    if (impl::PerfData* data = publisher->PerfDataOf(item)) {
        // The handler's performance group is filled before its hourly group exists: a missing
        // hourly item is expected here and filled when that group is built.
        for (std::uint64_t hour = 0; hour < 24; ++hour) {
            if (CStatusDataItem* sub = item.GetSubItem(102 + hour, true)) {
                sub->SetData(data->hours[hour], false);
            }
        }
        if (CStatusDataItem* sub = item.GetSubItem(std::uint64_t{22}, true))
            sub->SetData(data->thisMinute, false);
        publisher->SetItems(item, *data, &item == m_manager->GetStatusRoot());
    }
}

}  // namespace nvlhand
