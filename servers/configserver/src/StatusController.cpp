#include "StatusController.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>

#include <ctime>

#include "StatusLinkErrors.h"

class CConfigServerStatusController::CLink {};

CConfigServerStatusController::CConfigServerStatusController(btl::BTLEventManager* eventManager)
    : eventManager_(eventManager) {}

CConfigServerStatusController::~CConfigServerStatusController() = default;

void CConfigServerStatusController::Start() {}

void CConfigServerStatusController::RequestKernelRestart() {
    btl::LogInfo("Config server requesting kernel restart");
    try {
        if (link_ == nullptr) throw CStatusLinkDownException("Config Server-Status Server Connection");
        link_->SendKernelRestart();
        kernelRestartPending_ = false;
    } catch (const CStatusLinkDownException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
        kernelRestartPending_ = true;
    }
}

void CConfigServerStatusController::RequestHandlerRestart(int32_t handlerId) {
    btl::LogInfo("Config server requesting restart of handler [%d].", handlerId);
    try {
        if (link_ == nullptr) throw CStatusLinkDownException("Config Server-Status Server Connection");
        link_->SendHandlerRestart(handlerId);
        pendingHandlers_.erase(handlerId);
    } catch (const CStatusLinkDownException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
        pendingHandlers_.insert(handlerId);
    }
}

void CConfigServerStatusController::SendFtolSettingsUpdated() {
    try {
        if (link_ == nullptr) throw CStatusLinkDownException("Config Server-Status Server Connection");
        link_->SendFtolSettingsUpdated();
        ftolNoticePending_ = false;
    } catch (const CStatusLinkDownException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
        ftolNoticePending_ = true;
    }
}

void CConfigServerStatusController::SendPasswordUpdateResponse(int32_t sourceId, bool success) {
    try {
        if (link_ == nullptr) throw CStatusLinkDownException("Config Server-Status Server Connection");
        link_->SendPasswordUpdateResponse(sourceId, success);
    } catch (const CStatusLinkDownException& e) {
        btl::LogErr("Status connection disconnected [%s]", e.what());
    }
}

void CConfigServerStatusController::SendPendingRequests() {
    if (ftolNoticePending_) {
        btl::LogInfo("Sending pending ftol settings update");
        SendFtolSettingsUpdated();
        // The settings notice supersedes the restarts.
        kernelRestartPending_ = false;
        pendingHandlers_.clear();
    } else if (kernelRestartPending_) {
        btl::LogInfo("Sending pending kernel restart request");
        RequestKernelRestart();
        pendingHandlers_.clear();
    } else if (!pendingHandlers_.empty()) {
        btl::LogInfo("Sending pending handler restart requests");
        std::set<int32_t> handlers;
        handlers.swap(pendingHandlers_);
        for (int32_t id : handlers) RequestHandlerRestart(id);
    }
}

void CConfigServerStatusController::OnTimer() {
    if (link_ == nullptr) return;
    link_->OnTimer();
    SendPendingRequests();
}

void CConfigServerStatusController::SetLastChange(const std::string& user) {
    lastChangeTime_ = static_cast<int64_t>(std::time(nullptr));
    lastChangeUser_ = user;
}

void CConfigServerStatusController::SetScheduledStatus(int64_t applyTime, const std::string& user) {
    scheduledTime_ = applyTime;
    scheduledUser_ = user;
}

void CConfigServerStatusController::SetLockStatus(bool locked, const std::string& user) {
    locked_ = locked;
    lockUser_ = user;
}
