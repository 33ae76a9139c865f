#include <ProcStatusKit/StatusSubscriberStatusSubMgr.h>

using nvlstatus::CStatusDataItem;

CStatusSubscriberStatusSubMgr::CStatusSubscriberStatusSubMgr(nvlstatus::CStatusManager& manager)
    : m_manager(manager) {
    m_manager.GetNotifier()->Register(*this);
}

CStatusSubscriberStatusSubMgr::~CStatusSubscriberStatusSubMgr() {
    m_manager.GetNotifier()->Deregister(*this);
}

void CStatusSubscriberStatusSubMgr::Subscribe(CStatusDataItem& item, std::int32_t source, bool on) {
    if (on) {
        if (!item.IsSubscribedTo(source)) item.AddRecipient(source);
        m_bySource[source].insert(&item);
        return;
    }
    item.RemoveRecipient(source);
    auto entry = m_bySource.find(source);
    if (entry == m_bySource.end()) return;
    entry->second.erase(&item);
    if (entry->second.empty()) m_bySource.erase(entry);
}

void CStatusSubscriberStatusSubMgr::UnsubscribeAll(std::int32_t source) {
    auto entry = m_bySource.find(source);
    if (entry == m_bySource.end()) return;
    for (CStatusDataItem* item : entry->second) item->RemoveRecipient(source);
    m_bySource.erase(entry);
}

void CStatusSubscriberStatusSubMgr::UnsubscribeEveryone() {
    while (!m_bySource.empty()) UnsubscribeAll(m_bySource.begin()->first);
}

std::size_t CStatusSubscriberStatusSubMgr::GetSubscriptionCount(std::int32_t source) const {
    auto entry = m_bySource.find(source);
    return entry == m_bySource.end() ? 0 : entry->second.size();
}

void CStatusSubscriberStatusSubMgr::OnStatusRemove(CStatusDataItem& item) {
    Forget(item);
}

void CStatusSubscriberStatusSubMgr::Forget(CStatusDataItem& item) {
    // The item goes with everything it owns: none of them may stay in a source's set.
    for (auto entry = m_bySource.begin(); entry != m_bySource.end();) {
        auto& items = entry->second;
        for (auto it = items.begin(); it != items.end();) {
            CStatusDataItem* held = *it;
            const bool inside = held == &item || (item.GetOwnFlag() && [&] {
                                    for (const CStatusDataItem* up = held->GetParent();
                                         up != nullptr; up = up->GetParent()) {
                                        if (up == &item) return true;
                                    }
                                    return false;
                                }());
            it = inside ? items.erase(it) : std::next(it);
        }
        entry = items.empty() ? m_bySource.erase(entry) : std::next(entry);
    }
}
