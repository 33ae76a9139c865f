#pragma once

// The process's shared record of whether this server is the active one. Readable and
// changeable from any thread.

#include <atomic>
#include <cstdint>

#include "WorkItem.h"

class CConfigService;
class CActiveConfiguration;

namespace nvlcfg {
class CConfigServerFtolCodec;
}

class CServerState {
public:
    explicit CServerState(CConfigService* service) : service_(service) {}
    CServerState(const CServerState&) = delete;
    CServerState& operator=(const CServerState&) = delete;

    // The state record of the process's service object.
    static CServerState& Instance();

    bool IsActive() const { return active_.load() != 0; }
    // Sets the active flag and returns the previous one.
    bool SetActive(bool active) { return active_.exchange(active ? 1 : 0) != 0; }
    CConfigService* GetService() const { return service_; }
    // Written once during start-up (and cleared at shutdown), read afterwards.
    CActiveConfiguration* GetActiveConfiguration() const { return activeConfiguration_.load(); }
    void SetActiveConfiguration(CActiveConfiguration* active) {
        activeConfiguration_.store(active);
    }

    // The editable configuration thread's queue; null until that thread runs.
    IWorkItemPoster* GetEditableConfiguration() const { return editableConfiguration_.load(); }
    void SetEditableConfiguration(IWorkItemPoster* editable) {
        editableConfiguration_.store(editable);
    }
    // The codec of the link to the fault-tolerant partner, or null while none is connected.
    // The accepted partner connection is set and cleared by the server thread while the
    // configuration threads read it, hence the atomic exchange.
    nvlcfg::CConfigServerFtolCodec* GetPartnerCodec() const { return partnerConnection_.load(); }
    nvlcfg::CConfigServerFtolCodec* SetPartnerConnection(nvlcfg::CConfigServerFtolCodec* codec) {
        return partnerConnection_.exchange(codec);
    }

private:
    std::atomic<CActiveConfiguration*> activeConfiguration_{nullptr};
    std::atomic<IWorkItemPoster*> editableConfiguration_{nullptr};
    std::atomic<nvlcfg::CConfigServerFtolCodec*> partnerConnection_{nullptr};
    std::atomic<int32_t> active_{1};
    CConfigService* service_;
};
