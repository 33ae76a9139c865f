#pragma once

// CStatusSubscriberStatusSubMgr keeps which source (a status subscriber behind a status link)
// is subscribed to which items of a status model, so that all of a source's subscriptions can
// be ended at once when it goes. A subscription is the source's ID in the item's recipients.
// It listens to the model's change notifier and forgets items that are removed. One thread
// (the model's) uses it; the model must outlive it.

#include <PlexaroCore/StatusManager.h>

#include <cstdint>
#include <map>
#include <set>

class CStatusSubscriberStatusSubMgr : public nvlstatus::IStatusChange {
public:
    explicit CStatusSubscriberStatusSubMgr(nvlstatus::CStatusManager& manager);
    CStatusSubscriberStatusSubMgr(const CStatusSubscriberStatusSubMgr&) = delete;
    CStatusSubscriberStatusSubMgr& operator=(const CStatusSubscriberStatusSubMgr&) = delete;
    virtual ~CStatusSubscriberStatusSubMgr();

    // Adds (on) or removes (off) the subscription of the source to the item.
    void Subscribe(nvlstatus::CStatusDataItem& item, std::int32_t source, bool on);
    // Ends every subscription of the source.
    void UnsubscribeAll(std::int32_t source);
    // Ends every subscription of every source.
    void UnsubscribeEveryone();

    std::size_t GetSubscriptionCount(std::int32_t source) const;

    void OnStatusAdd(nvlstatus::CStatusDataItem&) override {}
    void OnStatusEdit(nvlstatus::CStatusDataItem&) override {}
    void OnStatusRemove(nvlstatus::CStatusDataItem& item) override;
    void OnStatusRemoveFromGroup(nvlstatus::CStatusDataItem&,
                                 nvlstatus::CStatusDataItem&) override {}
    void OnStatusRename(nvlstatus::CStatusDataItem&) override {}
    void OnStatusAddSubItem(nvlstatus::CStatusDataItem&, nvlstatus::CStatusDataItem&) override {}
    void OnXactBeginning(const nvlstatus::CStatusDataItem&) override {}
    void OnXactEnded(const nvlstatus::CStatusDataItem&) override {}

private:
    void Forget(nvlstatus::CStatusDataItem& item);

    nvlstatus::CStatusManager& m_manager;
    std::map<std::int32_t, std::set<nvlstatus::CStatusDataItem*>> m_bySource;
};
