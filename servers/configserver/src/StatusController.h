#pragma once

// The Configuration Server's side of its Status Server link. It keeps the server's own status
// items (last change, scheduled apply, configuration lock, password expiry), accepts the Status
// Server's connection on the status address and serves its subscribers, learns this server's
// active or backup role from the System Manager's items, and asks the System Manager for a
// Kernel restart and the Kernel for handler restarts. A request that finds the link down is
// kept and sent on a later one-second tick once the link is up.
//
// Lives on the active configuration thread, which creates it, starts it and ticks it; every
// operation runs there.

#include <Brantel/BTLEndpointAcceptors.h>
#include <Brantel/BTLEvent.h>
#include <PlexaroCore/LoggingProc.h>
#include <PlexaroCore/StatusManager.h>

#include <atomic>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "StatusEndpoint.h"

namespace btl {
class BTLEventManager;
}
class IWorkItemPoster;

class CConfigServerStatusController : public nvlstatus::IStatusChange {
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

    // For the endpoint: a subscription request of `source`, and status from other processes.
    void OnSubscription(CStatusEndpoint& endpoint, int32_t source, const HierarchyItemID& path,
                        bool open);
    void ApplyStatus(const nvlstatus::CStatusXact& xact);
    // Ends every subscription of `source`.
    void UnsubscribeAll(int32_t source);

    bool IsKernelRestartPending() const { return kernelRestartPending_; }
    const std::set<int32_t>& GetPendingHandlerRestarts() const { return pendingHandlers_; }
    nvlstatus::CStatusManager& GetModel() { return model_; }

    // nvlstatus::IStatusChange: item edits drive the role decision and the subscribers' updates.
    void OnStatusEdit(nvlstatus::CStatusDataItem& item) override;
    void OnStatusAdd(nvlstatus::CStatusDataItem&) override {}
    void OnStatusRemove(nvlstatus::CStatusDataItem&) override {}
    void OnStatusRemoveFromGroup(nvlstatus::CStatusDataItem&,
                                 nvlstatus::CStatusDataItem&) override {}
    void OnStatusRename(nvlstatus::CStatusDataItem&) override {}
    void OnStatusAddSubItem(nvlstatus::CStatusDataItem&, nvlstatus::CStatusDataItem&) override {}
    void OnXactBeginning(const nvlstatus::CStatusDataItem&) override {}
    void OnXactEnded(const nvlstatus::CStatusDataItem&) override {}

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

    void BuildModel();
    // The endpoint of the connected Status Server; throws CClientConnectorDisconnectedException
    // when there is none.
    CStatusEndpoint& ConnectedEndpoint();
    void SendImage(CStatusEndpoint& endpoint, int32_t source, nvlstatus::CStatusDataItem& item,
                   const HierarchyItemID& path);
    nvlstatus::CStatusDataItem* Item(uint64_t index);
    void OnActiveAvailable();
    void OnActiveDecision(bool active);

    btl::BTLEventManager* eventManager_;
    IWorkItemPoster* activeConfiguration_;
    nvlstatus::CStatusManager model_;
    std::unique_ptr<TSingleClientAcceptorDR<CStatusEndpoint>> acceptor_;
    std::unique_ptr<CLogHelper> logHelper_;
    std::set<int32_t> pendingHandlers_;
    bool kernelRestartPending_ = false;
    bool ftolNoticePending_ = false;
    bool activeDecisionReceived_ = false;
    int32_t lastAvailable_ = -1;  // the System Manager's last values; -1 before the first
    int32_t lastActive_ = -1;
};
