// Status subscriptions to records: a record's statistics groups and its suspension control
// exist only while a status subscriber watches the record; they are built when the first
// subscriber comes and removed when the last one leaves, so that items the handler added to
// the record itself stay.

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>

#include <algorithm>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

using nvlstatus::CStatusDataItem;

HierarchyItemID PathOf(const CStatusDataItem& item) {
    HierarchyItemID path;
    item.BuildMachineReadableID(path);
    return path;
}

}  // namespace

bool CHandlerBaseImpl::IsStatusSubscriptionOpenForRecord(const CStatusDataItem& item) const {
    const HierarchyItemID path = PathOf(item);
    return std::find(m_subscribedRecords.begin(), m_subscribedRecords.end(), path) !=
           m_subscribedRecords.end();
}

nvldata::CRecord* CHandlerBaseImpl::FindDataRecord(const CStatusDataItem& item) {
    nvldata::CHandler* handler = GetDataHandler();
    if (handler == nullptr || !m_statusSync) return nullptr;
    for (auto set = handler->RecordSets().begin(); set != handler->RecordSets().end(); ++set) {
        if (m_statusSync->RecordSetItem(*set) != item.GetParent()) continue;
        for (auto record = set->Records().begin(); record != set->Records().end(); ++record) {
            if (m_statusSync->RecordItem(*set, *record) == &item) return &*record;
        }
    }
    return nullptr;
}

void CHandlerBaseImpl::OnRecordItemSubscribed(CStatusDataItem& item) {
    const HierarchyItemID path = PathOf(item);
    const bool first = std::find(m_subscribedRecords.begin(), m_subscribedRecords.end(), path) ==
                       m_subscribedRecords.end();
    if (first) {
        m_subscribedRecords.push_back(path);
        CreateRecordGroups(item);
        m_base.OnStatusRecordSubscriptionOpened(item);
    }
    nvldata::CRecord* record = FindDataRecord(item);
    CStatusDataItem* control = item.GetSubItem(CHandlerStatusManager::c_suspendedId, true);
    if (control == nullptr || record == nullptr) {
        btl::LogErr("Unable to set suspension state for record [%s]",
                    record != nullptr ? record->GetName().c_str() : "");
        return;
    }
    const auto& props = record->Properties();
    control->SetData(!props.IsPropertyNull(nvldata::CRecord::prop_CacheStatus) &&
                     props.GetPropertyBool(nvldata::CRecord::prop_CacheStatus));
}

void CHandlerBaseImpl::OnRecordItemUnwatched(CStatusDataItem& item) {
    const HierarchyItemID path = PathOf(item);
    auto listed = std::find(m_subscribedRecords.begin(), m_subscribedRecords.end(), path);
    if (listed == m_subscribedRecords.end()) return;
    m_subscribedRecords.erase(listed);
    RemoveRecordGroups(item);
    m_base.OnStatusRecordSubscriptionClosed(item);
}

// The record's groups are the status manager's; building them twice or removing them while
// another client watches does nothing.
void CHandlerBaseImpl::CreateRecordGroups(CStatusDataItem& item) {
    m_statusManager->OnRecordSubscriptionOpened(item);
}

void CHandlerBaseImpl::RemoveRecordGroups(CStatusDataItem& item) {
    m_statusManager->OnRecordSubscriptionClosed(item);
}

}  // namespace nvlhand::impl
