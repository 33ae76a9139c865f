#include <PlexaroCore/StatusTracker.h>

namespace nvlstatus {

CStatusTracker::CStatusTracker(IStatusTrackerIf* owner, CStatusManager* manager)
    : m_owner(owner), m_manager(manager) {
    if (m_manager != nullptr) m_manager->GetNotifier()->Register(*this);
}

CStatusTracker::~CStatusTracker() {
    if (m_manager != nullptr) m_manager->GetNotifier()->Deregister(*this);
    for (CStatusDataItem* item : m_queue)
        if (item != nullptr) item->SetTrackerSlot(0);
}

void CStatusTracker::PopFront() {
    if (m_queue.empty()) return;
    m_queue.front()->SetTrackerSlot(0);
    m_queue.pop_front();
    ++m_popped;
    --m_queued;
    DropLeadingHoles();
}

void CStatusTracker::DropLeadingHoles() {
    while (!m_queue.empty() && m_queue.front() == nullptr) {
        m_queue.pop_front();
        ++m_popped;
    }
}

void CStatusTracker::OnStatusEdit(CStatusDataItem& item) {
    if (!item.HasSubscriptions()) return;
    if (item.GetTrackerSlot() == 0) {
        m_queue.push_back(&item);
        item.SetTrackerSlot(m_popped + m_queue.size());
        ++m_queued;
    }
    OnXactEnded(item);
}

void CStatusTracker::Unqueue(CStatusDataItem& item) {
    const std::uint64_t slot = item.GetTrackerSlot();
    if (slot != 0 && slot > m_popped && slot - m_popped <= m_queue.size() &&
        m_queue[slot - 1 - m_popped] == &item) {
        m_queue[slot - 1 - m_popped] = nullptr;
        --m_queued;
    }
    item.SetTrackerSlot(0);
    // What the item owns is deleted with it.
    if (!item.IsGroup())
        for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it)
            Unqueue(*it->second);
}

void CStatusTracker::OnStatusRemove(CStatusDataItem& item) {
    Unqueue(item);
    DropLeadingHoles();
    if (item.HasSubscriptions() && m_owner != nullptr) m_owner->OnStatusRemove(item);
}

void CStatusTracker::OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) {
    if (group.HasSubscriptions() && m_owner != nullptr)
        m_owner->OnStatusRemoveFromGroup(item, group);
}

void CStatusTracker::OnStatusRename(CStatusDataItem& item) {
    if (!item.HasSubscriptions() || m_owner == nullptr) return;
    m_owner->SendStatusAndControlXact(
        nvldata::CRecipients{item.GetRecipients(), item.GetRecipCount()}, m_empty,
        IStatusTrackerIf::eSendRename);
}

void CStatusTracker::OnStatusAddSubItem(CStatusDataItem& item, CStatusDataItem& subItem) {
    if (item.HasSubscriptions() && m_owner != nullptr) m_owner->OnStatusAddSubItem(item, subItem);
}

void CStatusTracker::OnXactEnded(const CStatusDataItem& item) {
    if (m_owner != nullptr) m_owner->OnStatusXactEnded(item);
}

void CStatusSubscriptionHelpers::BuildSubList(const HierarchyItemID& prefix,
                                              const HierarchyItemID& ids,
                                              HierarchyItemIDList& out) {
    for (std::uint64_t id : ids) {
        HierarchyItemID path(prefix);
        path.push_back(id);
        out.push_back(std::move(path));
    }
}

void CStatusSubscriptionHelpers::BuildSubList(std::uint64_t first, const HierarchyItemID& ids,
                                              HierarchyItemIDList& out) {
    for (std::uint64_t id : ids) out.push_back(HierarchyItemID{first, id});
}

}  // namespace nvlstatus
