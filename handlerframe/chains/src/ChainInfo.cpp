#include <HandlerFrame/ChainInfo.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/RecordSet.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusManager.h>
#include <PlexaroCore/StatusModelBuilder.h>

namespace nvlhand {

namespace {
// Metadata types of the chain's status items.
constexpr std::uint16_t c_mdStatus = 105;
constexpr std::uint16_t c_mdGroup = 106;
constexpr std::uint16_t c_mdRecordCount = 107;
constexpr std::uint16_t c_mdLastSnap = 108;
constexpr std::uint16_t c_mdChainName = 109;
constexpr std::uint16_t c_mdAddCount = 110;
constexpr std::uint16_t c_mdDroppedCount = 111;
constexpr std::uint16_t c_mdDuplicateCount = 112;
constexpr auto c_position = static_cast<nvlstatus::EHierarchyPosition>(7);
}  // namespace

void CChainInfo::SetError(EErrorType type, bool on) {
    if (type < 0 || type >= eErrorTypeCount) return;
    m_errors[type] = on;
    UpdateCStatus();
}

void CChainInfo::ClearError() {
    for (bool& flag : m_errors) flag = false;
    m_status = eCleared;
    m_savedStatus = eCleared;
}

void CChainInfo::UpdateCStatus() {
    if (m_errors[eOtherError] || m_errors[eCircularReference])
        m_status = eError;
    else if (m_errors[eBadNextLR] || m_errors[eDuplicateEntry] || m_errors[eErrorKind4])
        m_status = eWarning;
    else
        m_status = eOK;
}

CChainStatusPageManager::CChainStatusPageManager(nvldata::CData& data, IChainHost& host)
    : m_host(host), m_slot(data.RecordSetLocalDataRegistrar().Register()) {}

CChainInfo* CChainStatusPageManager::GetChainInfo(const nvldata::CRecordSet& recordSet) {
    auto* info = dynamic_cast<CChainInfo*>(recordSet.LocalData().Get(m_slot));
    if (info == nullptr) {
        info = new CChainInfo();
        recordSet.LocalData().Set(m_slot, info);
    }
    return info;
}

bool CChainStatusPageManager::HasChainInfo(const nvldata::CRecordSet& recordSet) const {
    return recordSet.LocalData().Get(m_slot) != nullptr;
}

void CChainStatusPageManager::DeleteChainInfo(const nvldata::CRecordSet& recordSet) {
    delete recordSet.LocalData().Detach(m_slot);
}

void CChainStatusPageManager::CreateChainStatusPage(const nvldata::CRecordSet& host,
                                                    const std::string& chainName,
                                                    const nvldata::CRecordSet& chainRecordSet) {
    nvlstatus::CStatusManager* manager = m_host.GetStatusManager();
    if (manager == nullptr || host.Properties().IsNull(nvldata::CRecordSet::prop_StatusId)) return;
    const auto hostId = static_cast<std::uint64_t>(
        host.Properties().GetPropertyLong(nvldata::CRecordSet::prop_StatusId));
    nvlstatus::CStatusDataItem* hostItem = manager->GetStatusDataItem(hostId);
    if (hostItem == nullptr) return;
    CChainInfo* info = GetChainInfo(chainRecordSet);
    info->ClearError();

    if (info->IsNew()) {
        info->SetIdRecSet(hostId);
        info->SetIdLastSnap(hostItem->AllocateID());
        info->SetIdNumberOfRecs(hostItem->AllocateID());
        info->SetIdAddCount(hostItem->AllocateID());
        info->SetIdDroppedCount(hostItem->AllocateID());
        info->SetIdChainName(hostItem->AllocateID());
        info->SetIdStatus(hostItem->AllocateID());
        info->SetIdDuplicateCount(hostItem->AllocateID());

        nvlstatus::CStatusModelBuilder builder(*manager);
        nvlstatus::CStatusDataItem* group = builder.AddStatusGroup(
            nvlstatus::StatusGroupDef(hostItem->AllocateID(), c_mdGroup, 0, c_position, hostItem),
            false, nullptr, 0, false, true, false);
        using nvlstatus::StatusDef;
        StatusDef items[] = {
            StatusDef(info->GetIdChainName(), c_mdChainName, 0, nvlstatus::Other, c_position,
                      hostItem),
            StatusDef(info->GetIdLastSnap(), c_mdLastSnap, 0, nvlstatus::Other, c_position,
                      hostItem),
            StatusDef(info->GetIdStatus(), c_mdStatus, 0, nvlstatus::Other, c_position, hostItem),
            StatusDef(info->GetIdNumberOfRecs(), c_mdRecordCount, 0, nvlstatus::Other, c_position,
                      hostItem),
            StatusDef(info->GetIdDuplicateCount(), c_mdDuplicateCount, 0, nvlstatus::Other,
                      c_position, hostItem),
            StatusDef(info->GetIdAddCount(), c_mdAddCount, 0, nvlstatus::Other, c_position,
                      hostItem),
            StatusDef(info->GetIdDroppedCount(), c_mdDroppedCount, 0, nvlstatus::Other, c_position,
                      hostItem),
        };
        if (group != nullptr)
            builder.AddStatusGroup(hostItem, group, items, std::size(items), false, true, true);
        else
            builder.AddStatusDataItems(items, std::size(items), true, true);
    }

    const std::uint64_t id = info->GetIdRecSet();
    Display(id, info->GetIdStatus(), std::int32_t{0});
    Display(id, info->GetIdChainName(), chainName);
    Display(id, info->GetIdNumberOfRecs(), std::uint32_t{0});
    Display(id, info->GetIdLastSnap(), std::int64_t{0});
    Display(id, info->GetIdAddCount(), std::uint32_t{0});
    Display(id, info->GetIdDroppedCount(), std::uint32_t{0});
    Display(id, info->GetIdDuplicateCount(), std::uint32_t{0});
}

nvlstatus::CStatusDataItem* CChainStatusPageManager::FindItem(std::uint64_t hostId,
                                                              std::uint64_t itemId) const {
    nvlstatus::CStatusManager* manager = m_host.GetStatusManager();
    if (manager == nullptr || hostId == CChainInfo::c_idNone) return nullptr;
    nvlstatus::CStatusDataItem* host = manager->GetStatusDataItem(hostId);
    if (host == nullptr) return nullptr;
    return host->GetSubItem(itemId, true);
}

template <class V>
void CChainStatusPageManager::Display(std::uint64_t hostId, std::uint64_t itemId, const V& value) {
    if (nvlstatus::CStatusDataItem* item = FindItem(hostId, itemId)) item->SetData(value, true);
}

#define PLX_CHAIN_DISPLAY(Name, Id, Expr)                                           \
    void CChainStatusPageManager::Name(const nvldata::CRecordSet& chainRecordSet) { \
        CChainInfo* info = GetChainInfo(chainRecordSet);                            \
        Display(info->GetIdRecSet(), info->Id(), Expr);                             \
    }
PLX_CHAIN_DISPLAY(DisplayChainStatus, GetIdStatus, static_cast<std::int32_t>(info->GetCStatus()))
PLX_CHAIN_DISPLAY(DisplayChainName, GetIdChainName, info->GetChainName())
PLX_CHAIN_DISPLAY(DisplayChainRecCount, GetIdNumberOfRecs,
                  static_cast<std::uint32_t>(info->GetNRecords()))
PLX_CHAIN_DISPLAY(DisplayChainSnapTime, GetIdLastSnap, info->GetLastSnapTime())
PLX_CHAIN_DISPLAY(DisplayChainAddCount, GetIdAddCount,
                  static_cast<std::uint32_t>(info->GetNAddRecords()))
PLX_CHAIN_DISPLAY(DisplayChainDroppedCount, GetIdDroppedCount,
                  static_cast<std::uint32_t>(info->GetNDropRecords()))
PLX_CHAIN_DISPLAY(DisplayChainDuplicateCount, GetIdDuplicateCount,
                  static_cast<std::uint32_t>(info->GetNDuplicateRecords()))
#undef PLX_CHAIN_DISPLAY

}  // namespace nvlhand
