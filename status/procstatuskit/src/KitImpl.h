#pragma once

// The inside of CProcStatusKit: the model, the subscriber bookkeeping, the change tracker, the
// status link acceptor and, for the Kernel, the mirror of the System Manager's fault-tolerance
// items. The endpoint (KitStatusEndpoint.h) calls back into it for everything that needs the
// model. One thread: the event manager's.

#include <ProcStatusKit/ProcStatusKit.h>
#include <ProcStatusKit/StatusSubscriberStatusSubMgr.h>

#include <Brantel/BTLEndpointAcceptors.h>
#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCore/StatusManager.h>
#include <PlexaroCore/StatusTracker.h>

#include <memory>

namespace nvlprocstatuskit {

class CKitStatusEndpoint;

class CProcStatusKit::Impl : public nvlstatus::IStatusTrackerIf {
public:
    Impl(const CProcStatusKitInitParams& params, btl::BTLEventManager& eventManager);
    ~Impl();

    void OnTimer();
    void Shutdown();

    const CProcStatusKitInitParams& Params() const { return m_params; }
    nvlstatus::CStatusManager& Model() { return *m_model; }
    CStatusSubscriberStatusSubMgr& Subscriptions() { return *m_subscriptions; }

    // Serves one subscription request of a source that passed the rights check.
    void ServeSubscription(nvlstatus::CInfraStatusDataCodec& codec, std::int32_t source,
                           const HierarchyItemID& path, bool open);
    // Runs a command of a source that passed the rights check; true when it was carried out.
    bool RunCommand(std::int32_t source, std::uint16_t controlId, std::uint16_t commandId,
                    const nvlstatus::CCommandTarget& target);
    // Status received from another server (the Kernel's view of the System Manager).
    void ApplyPeerStatus(std::int32_t source, const nvlstatus::CStatusXact& xact);
    // One queued change of a subscribed item to the link; false when nothing was left.
    bool SendOneUpdate(nvlstatus::CInfraStatusDataCodec& codec);

    void SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                  const nvlstatus::CStatusXact& xact, ESendMsg kind) override;
    void OnStatusRemove(nvlstatus::CStatusDataItem& item) override;
    void OnStatusRemoveFromGroup(nvlstatus::CStatusDataItem& item,
                                 nvlstatus::CStatusDataItem& group) override;
    void OnStatusXactEnded(const nvlstatus::CStatusDataItem& item) override;
    void OnStatusAddSubItem(nvlstatus::CStatusDataItem& item,
                            nvlstatus::CStatusDataItem& subItem) override;

private:
    class FtolMirror;

    nvlstatus::CInfraStatusDataCodec* LiveCodec();
    void Image(nvlstatus::CStatusDataItem& item, std::int32_t source, nvlstatus::CStatusXact& xact);
    void Unsubscribe(nvlstatus::CStatusDataItem& item, std::int32_t source);
    bool RunHandlerCommand(std::uint16_t controlId, std::uint16_t commandId,
                           const nvlstatus::CCommandTarget& target);
    bool RunSysMgrCommand(std::uint16_t controlId, std::uint16_t commandId);

    CProcStatusKitInitParams m_params;
    btl::BTLEventManager& m_eventManager;
    std::unique_ptr<nvlstatus::CStatusManager> m_model;
    std::unique_ptr<CStatusSubscriberStatusSubMgr> m_subscriptions;
    std::unique_ptr<nvlstatus::CStatusTracker> m_tracker;
    std::unique_ptr<FtolMirror> m_ftolMirror;
    std::unique_ptr<TSingleClientAcceptorDR<CKitStatusEndpoint>> m_acceptor;
};

}  // namespace nvlprocstatuskit
