#pragma once

// nvlstatus::CStatusTracker lets a status provider send value changes at the pace of its link.
// It listens to the provider's tree and queues each subscribed item whose value changed, once
// (in the order of first change); the owner drains the queue when its link can take more,
// sending one edit per item with the item's value at the time of sending. Structural changes
// (items removed, taken out of groups, added to groups, renamed) go to the owner at once.
//
// Cost: a value change is O(1) (whether an item is queued is a mark on the item, and the mark
// also tells where it stands in the queue, so a removed item leaves the queue in O(1) too). The
// mark belongs to one tracker: a tree has at most one tracker. A removed item leaves the queue
// with every item it owned, so GetFirstUpdate never returns a removed item.
//
// nvlstatus::CStatusSubscriptionHelpers builds the lists of paths a subscriber subscribes to.
// Everything runs on the thread that owns the tree.

#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/StatusManager.h>
#include <PlexaroCore/StatusXact.h>

#include <cstdint>
#include <deque>

namespace nvlstatus {

// Implemented by the tracker's owner.
class IStatusTrackerIf {
public:
    // The kind of send; the rename's empty transaction goes with eSendRename.
    enum ESendMsg : std::uint32_t { eSendRename = 2 };

    virtual void SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                          const CStatusXact& xact, ESendMsg kind) = 0;
    virtual void OnStatusRemove(CStatusDataItem& item) = 0;
    virtual void OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) = 0;
    virtual void OnStatusXactEnded(const CStatusDataItem& item) = 0;
    virtual void OnStatusAddSubItem(CStatusDataItem& item, CStatusDataItem& subItem) = 0;

protected:
    ~IStatusTrackerIf() = default;
};

class CStatusTracker : public IStatusChange {
public:
    // Not registered, no owner.
    CStatusTracker() = default;
    // Registers with the manager's notifier; neither is owned.
    CStatusTracker(IStatusTrackerIf* owner, CStatusManager* manager);
    CStatusTracker(const CStatusTracker&) = delete;
    CStatusTracker& operator=(const CStatusTracker&) = delete;
    // Deregisters and unmarks the queued items.
    virtual ~CStatusTracker();

    // The oldest queued item, or null.
    CStatusDataItem* GetFirstUpdate() const { return m_queue.empty() ? nullptr : m_queue.front(); }
    void PopFront();
    std::size_t GetQueuedCount() const { return m_queued; }

    void OnStatusAdd(CStatusDataItem&) override {}
    void OnStatusEdit(CStatusDataItem& item) override;
    void OnStatusRemove(CStatusDataItem& item) override;
    void OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) override;
    void OnStatusRename(CStatusDataItem& item) override;
    void OnStatusAddSubItem(CStatusDataItem& item, CStatusDataItem& subItem) override;
    void OnXactBeginning(const CStatusDataItem&) override {}
    void OnXactEnded(const CStatusDataItem& item) override;

private:
    void Unqueue(CStatusDataItem& item);
    void DropLeadingHoles();

    IStatusTrackerIf* m_owner = nullptr;
    CStatusManager* m_manager = nullptr;
    // Removed items leave a null behind; the front is never null.
    std::deque<CStatusDataItem*> m_queue;
    // How many entries have left the front of the queue: an item's mark is its entry's
    // position counted from the first entry ever queued, plus one.
    std::uint64_t m_popped = 0;
    std::size_t m_queued = 0;
    CStatusXact m_empty;
};

using HierarchyItemIDList = btl::BTLVector<HierarchyItemID, btl::NotPersistent>;

class CStatusSubscriptionHelpers {
public:
    // Appends prefix + [id] for each id.
    static void BuildSubList(const HierarchyItemID& prefix, const HierarchyItemID& ids,
                             HierarchyItemIDList& out);
    // Appends [first, id] for each id.
    static void BuildSubList(std::uint64_t first, const HierarchyItemID& ids,
                             HierarchyItemIDList& out);
};

}  // namespace nvlstatus
