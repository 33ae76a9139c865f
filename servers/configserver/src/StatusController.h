#pragma once

// The Configuration Server's side of the Status Server link: it asks the System Manager for a
// Kernel restart and the Kernel for handler restarts, keeps every request that found the link
// down and sends it on the next one-second tick once the link is up, and keeps the server's
// own status values. Lives on the active configuration thread, which creates it, starts it and
// ticks it; every operation runs there.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace btl {
class BTLEventManager;
}

// Where the controller's requests go: the connected Status Server. Each operation throws
// CStatusLinkDownException when no Status Server is connected.
class IStatusRequestLink {
public:
    virtual ~IStatusRequestLink() = default;
    virtual void SendKernelRestart() = 0;
    virtual void SendHandlerRestart(int32_t handlerId) = 0;
    virtual void SendFtolSettingsUpdated() = 0;
    virtual void SendPasswordUpdateResponse(int32_t sourceId, bool success) = 0;
    // The periodic call of a connected link.
    virtual void OnTimer() {}
};

class CConfigServerStatusController {
public:
    // `eventManager`: the active configuration thread's loop (borrowed); null in tests that
    // drive the controller directly.
    explicit CConfigServerStatusController(btl::BTLEventManager* eventManager);
    ~CConfigServerStatusController();
    CConfigServerStatusController(const CConfigServerStatusController&) = delete;
    CConfigServerStatusController& operator=(const CConfigServerStatusController&) = delete;

    // Opens the status link to the Status Server (called once, on the configuration thread).
    void Start();
    // Replaces the link (tests; Start sets the real one). Borrowed.
    void SetLink(IStatusRequestLink* link) { link_ = link; }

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

    bool IsKernelRestartPending() const { return kernelRestartPending_; }
    const std::set<int32_t>& GetPendingHandlerRestarts() const { return pendingHandlers_; }
    int64_t GetLastChangeTime() const { return lastChangeTime_; }
    const std::string& GetLastChangeUser() const { return lastChangeUser_; }

private:
    class CLink;

    btl::BTLEventManager* eventManager_;
    std::unique_ptr<CLink> ownLink_;
    IStatusRequestLink* link_ = nullptr;
    std::set<int32_t> pendingHandlers_;
    bool kernelRestartPending_ = false;
    bool ftolNoticePending_ = false;
    int64_t lastChangeTime_ = 0;
    std::string lastChangeUser_;
    int64_t scheduledTime_ = 0;
    std::string scheduledUser_;
    bool locked_ = false;
    std::string lockUser_;
};
