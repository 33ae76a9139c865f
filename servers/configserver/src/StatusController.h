#pragma once

// The Configuration Server's side of its Status Server link. It keeps the server's own status
// items (last change, scheduled apply, configuration lock, password expiry), accepts the Status
// Server's connection on the status address and serves its subscribers, learns this server's
// active or backup role from the System Manager's items, and asks the System Manager for a
// Kernel restart and the Kernel for handler restarts. A request that finds the link down is
// kept and sent on a later one-second tick once the link is up. Changes of subscribed items
// are queued by a tracker (each item once, with its value at the time of sending) and sent one
// transaction at a time while the link can take more.
//
// Lives on the active configuration thread, which creates it, starts it and ticks it; every
// operation runs there.

#include <Brantel/BTLEndpointAcceptors.h>
#include <Brantel/BTLEvent.h>
#include <PlexaroCore/LoggingProc.h>
#include <PlexaroCore/StatusManager.h>
#include <PlexaroCore/StatusTracker.h>

#include <atomic>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "StatusEndpoint.h"

namespace btl {
class BTLEventManager;
}
class CStatusSubscriberStatusSubMgr;
class IWorkItemPoster;

// The server's own status tree: the root (1), the component item (3) with the standard
// component status group of every process (warnings 58, errors 59, logging level and the
// like), and the groups of the last change and scheduled apply (84) and of the built-in
// administrator's password expiry (141), whose items are filed under the component item.
class CConfigServerStatusManager : public nvlstatus::CStatusManager {
public:
    static constexpr uint64_t c_componentItem = 3;

    CConfigServerStatusManager();
    // The item with this index under the component item, or null.
    nvlstatus::CStatusDataItem* ComponentSubItem(uint64_t index) const;
};

class CConfigServerStatusController : public nvlstatus::IStatusTrackerIf {
public:
    // `eventManager`: the active configuration thread's loop (borrowed; null: no link, as in
    // tests that drive the controller alone). `activeConfiguration` takes the work items the
    // link produces (password changes, role switches); may be null.
    CConfigServerStatusController(btl::BTLEventManager* eventManager,
                                  IWorkItemPoster* activeConfiguration);
    virtual ~CConfigServerStatusController();
    CConfigServerStatusController(const CConfigServerStatusController&) = delete;
    CConfigServerStatusController& operator=(const CConfigServerStatusController&) = delete;

    // Listens for the Status Server on its address (once, on the configuration thread).
    void Start();

    void RequestKernelRestart();
    void RequestHandlerRestart(int32_t handlerId);
    void SendFtolSettingsUpdated();
    void SendPasswordUpdateResponse(int32_t sourceId, bool success);
    // Sends at most one kind of pending request.
    void SendPendingRequests();
    // The one-second tick: the link's periodic call, then the pending requests.
    void OnTimer();

    void SetLastChange(const std::string& user);
    void SetScheduledStatus(int64_t applyTime, const std::string& user);
    void SetLockStatus(bool locked, const std::string& user);
    void SetPasswordExpiryStatus(bool applies, int32_t days);

    // For the endpoint: a subscription request of `source` (which passed the rights check),
    // and status from other processes.
    void OnSubscription(CStatusEndpoint& endpoint, int32_t source, const HierarchyItemID& path,
                        bool open);
    void ApplyStatus(const nvlstatus::CStatusXact& xact);
    // Ends every subscription of `source`; of every source when the link has closed.
    void UnsubscribeAll(int32_t source);
    void UnsubscribeEveryone();
    // The link can take more: sends the first queued change of a subscribed item, if any (one
    // transaction per call; the link calls again while it can write).
    void StatusAndControlOnWriteMsg();

    bool IsKernelRestartPending() const { return kernelRestartPending_; }
    const std::set<int32_t>& GetPendingHandlerRestarts() const { return pendingHandlers_; }
    CConfigServerStatusManager& GetModel() { return model_; }

    // nvlstatus::IStatusTrackerIf
    void SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                  const nvlstatus::CStatusXact& xact, ESendMsg kind) override;
    void OnStatusRemove(nvlstatus::CStatusDataItem& item) override;
    void OnStatusRemoveFromGroup(nvlstatus::CStatusDataItem&,
                                 nvlstatus::CStatusDataItem&) override {}
    void OnStatusXactEnded(const nvlstatus::CStatusDataItem& item) override;
    void OnStatusAddSubItem(nvlstatus::CStatusDataItem&, nvlstatus::CStatusDataItem&) override {}

private:
    // Counts the process's error and warning lines (on whatever thread logs) and sets items 58
    // and 59 on the controller's thread.
    class CLogHelper : public btl::IBTLEventManagerSink, public nvllog::ILogEventCountSink {
    public:
        explicit CLogHelper(CConfigServerStatusController& controller);
        void OnLogEventCount(bool isError, uint32_t count) override;
        bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
        btl::BTLEvent& Event() { return event_; }

    private:
        CConfigServerStatusController& controller_;
        std::atomic<uint32_t> warnings_{0};
        std::atomic<uint32_t> errors_{0};
        btl::BTLEvent event_;
    };

    // The endpoint of the connected Status Server; throws CClientConnectorDisconnectedException
    // when there is none.
    CStatusEndpoint& ConnectedEndpoint();
    nvlstatus::CStatusDataItem* Item(uint64_t index) { return model_.ComponentSubItem(index); }
    // The sub-items of `item` for `source`: each added, given its value and subscribed to.
    void AppendSubItems(nvlstatus::CStatusDataItem& item, int32_t source,
                        nvlstatus::CStatusXact& xact);
    void UnsubscribeSubItems(nvlstatus::CStatusDataItem& item, int32_t source);
    // The item's add, then its value as a second transaction; subscribed to when `subscribe`.
    void SendItemAlone(CStatusEndpoint& endpoint, int32_t source, nvlstatus::CStatusDataItem& item,
                       bool subscribe);
    void OnActiveAvailable();
    void OnActiveDecision(bool active);

    btl::BTLEventManager* eventManager_;
    IWorkItemPoster* activeConfiguration_;
    CConfigServerStatusManager model_;
    std::unique_ptr<CStatusSubscriberStatusSubMgr> subscriptions_;
    std::unique_ptr<nvlstatus::CStatusTracker> tracker_;
    std::unique_ptr<TSingleClientAcceptorDR<CStatusEndpoint>> acceptor_;
    std::unique_ptr<CLogHelper> logHelper_;
    std::set<int32_t> pendingHandlers_;
    bool kernelRestartPending_ = false;
    bool ftolNoticePending_ = false;
    bool activeDecisionReceived_ = false;
    int32_t lastAvailable_ = -1;  // the System Manager's last values; -1 before the first
    int32_t lastActive_ = -1;
};
