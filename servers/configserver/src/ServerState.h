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
    // The codec of the link to the fault-tolerant partner, or null while none is connected:
    // the accepted partner connection (secondary) when there is one, else the codec of the
    // connector's live link (primary). Both are set and cleared by the thread that owns the
    // link while the configuration threads read them, hence the atomics.
    nvlcfg::CConfigServerFtolCodec* GetPartnerCodec() const {
        nvlcfg::CConfigServerFtolCodec* accepted = partnerConnection_.load();
        return accepted != nullptr ? accepted : connectorCodec_.load();
    }
    nvlcfg::CConfigServerFtolCodec* SetPartnerConnection(nvlcfg::CConfigServerFtolCodec* codec) {
        return partnerConnection_.exchange(codec);
    }
    // Clears the accepted partner connection only when it is still `codec`.
    void ClearPartnerConnection(nvlcfg::CConfigServerFtolCodec* codec) {
        partnerConnection_.compare_exchange_strong(codec, nullptr);
    }
    // The connector's live link: set when its endpoint has a codec, cleared (only when still
    // `codec`) when that link closes or its endpoint goes.
    void SetConnectorCodec(nvlcfg::CConfigServerFtolCodec* codec) { connectorCodec_.store(codec); }
    void ClearConnectorCodec(nvlcfg::CConfigServerFtolCodec* codec) {
        connectorCodec_.compare_exchange_strong(codec, nullptr);
    }

private:
    std::atomic<CActiveConfiguration*> activeConfiguration_{nullptr};
    std::atomic<IWorkItemPoster*> editableConfiguration_{nullptr};
    std::atomic<nvlcfg::CConfigServerFtolCodec*> partnerConnection_{nullptr};
    std::atomic<nvlcfg::CConfigServerFtolCodec*> connectorCodec_{nullptr};
    std::atomic<int32_t> active_{1};
    CConfigService* service_;
};
