#include <ProcStatusKit/InfraStatusDataEP.h>
#include <ProcStatusKit/KernelStatusManager.h>
#include <ProcStatusKit/ProcStatusKit.h>
#include <ProcStatusKit/SysMgrStatusManager.h>

#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/StatusXactApplicator.h>

#include "KitImpl.h"
#include "KitStatusEndpoint.h"

namespace nvlprocstatuskit {

using nvlstatus::CStatusDataItem;
using nvlstatus::CStatusXact;
using nvlstatus::CStatusXactBuilder;

namespace {

class CKitException : public btl::BTLException {
public:
    explicit CKitException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

std::string Dotted(const HierarchyItemID& path) {
    std::string text;
    for (std::uint64_t index : path) {
        if (!text.empty()) text += '.';
        text += std::to_string(static_cast<std::int32_t>(index));
    }
    return text;
}

HierarchyItemID PathOf(const CStatusDataItem& item) {
    HierarchyItemID path;
    item.BuildMachineReadableID(path);
    return path;
}

nvldata::CRecipients To(const std::int32_t& source) {
    return nvldata::CRecipients{&source, 1};
}

}  // namespace

// The Kernel's copy of the System Manager's fault-tolerance items: a status tree that the
// System Manager's transactions are applied to, whose edits become the sink's notices.
class CProcStatusKit::Impl::FtolMirror : public nvlstatus::IStatusChange {
public:
    explicit FtolMirror(IKernelCmdSink* sink) : m_sink(sink) {
        m_model.SetStatusRoot(new CStatusDataItem(1, 0, 0, nvlstatus::SysMgr, nvlstatus::posSysMgr,
                                                  nullptr, m_model.GetNotifier()));
        m_model.GetNotifier()->Register(*this);
    }
    ~FtolMirror() { m_model.GetNotifier()->Deregister(*this); }

    void Apply(const CStatusXact& xact) {
        nvlstatus::CStatusXactApplicator applicator(*m_model.GetStatusRoot());
        xact.Apply(&applicator);
    }

    void OnStatusEdit(CStatusDataItem& item) override {
        if (m_sink == nullptr) return;
        switch (item.GetIndex()) {
            case CSysMgrStatusManager::c_itemActive: {
                bool active = false;
                item.GetData(active);
                m_sink->OnFTOLActivatedNotify(active);
                break;
            }
            case CSysMgrStatusManager::c_itemLastPing: {
                std::int64_t time = 0;
                item.GetData(time);
                m_sink->OnFTOLLastPingNotify(time);
                break;
            }
            case CSysMgrStatusManager::c_itemBecameActive: {
                std::int64_t time = 0;
                item.GetData(time);
                m_sink->OnFTOLBecameLiveNotify(time);
                break;
            }
            case CSysMgrStatusManager::c_itemPartner: {
                std::string partner;
                item.GetData(partner);
                m_sink->OnFTOLPartnerNotify(partner);
                break;
            }
            default:
                break;
        }
    }
    void OnStatusAdd(CStatusDataItem&) override {}
    void OnStatusRemove(CStatusDataItem&) override {}
    void OnStatusRemoveFromGroup(CStatusDataItem&, CStatusDataItem&) override {}
    void OnStatusRename(CStatusDataItem&) override {}
    void OnStatusAddSubItem(CStatusDataItem&, CStatusDataItem&) override {}
    void OnXactBeginning(const CStatusDataItem&) override {}
    void OnXactEnded(const CStatusDataItem&) override {}

private:
    IKernelCmdSink* m_sink;
    nvlstatus::CStatusManager m_model;
};

CProcStatusKit::Impl::Impl(const CProcStatusKitInitParams& params,
                           btl::BTLEventManager& eventManager)
    : m_params(params), m_eventManager(eventManager) {
    const char* connectionName = nullptr;
    switch (params.GetProcessType()) {
        case eProcessSysMgr:
            m_model = std::make_unique<CSysMgrStatusManager>(params.IsFtolEnabled(),
                                                             params.IsComponentFailoverEnabled());
            connectionName = "System Manager status connection";
            break;
        case eProcessKernel:
            m_model = std::make_unique<CKernelStatusManager>();
            m_ftolMirror = std::make_unique<FtolMirror>(params.GetKernelCmdSink());
            connectionName = "Kernel status connection";
            break;
        default:
            throw CKitException("The process status kit does not serve process type " +
                                std::to_string(params.GetProcessType()));
    }
    m_subscriptions = std::make_unique<CStatusSubscriberStatusSubMgr>(*m_model);
    m_tracker = std::make_unique<nvlstatus::CStatusTracker>(this, m_model.get());
    const std::string address = GetStatusAddress(params.GetProcessType());
    m_acceptor = std::make_unique<TSingleClientAcceptorDR<CKitStatusEndpoint>>(
        connectionName, &m_eventManager, btl::BTLIpcAddress(address),
        CKitStatusEndpoint::InitParams{this});
}

CProcStatusKit::Impl::~Impl() {
    // The link first: its endpoint calls back into the bookkeeping below.
    m_acceptor.reset();
    m_tracker.reset();
    m_subscriptions.reset();
}

void CProcStatusKit::Impl::Shutdown() {
    m_acceptor.reset();
}

nvlstatus::CInfraStatusDataCodec* CProcStatusKit::Impl::LiveCodec() {
    if (!m_acceptor) return nullptr;
    try {
        CKitStatusEndpoint* endpoint = m_acceptor->Endpoint();
        return endpoint->HasCodec() ? &endpoint->GetCodec() : nullptr;
    } catch (const CClientConnectorDisconnectedException&) {
        return nullptr;
    }
}

void CProcStatusKit::Impl::OnTimer() {
    nvlstatus::CInfraStatusDataCodec* codec = LiveCodec();
    if (codec == nullptr) {
        // Nobody to tell: the queued changes would only pile up.
        while (m_tracker->GetFirstUpdate() != nullptr) m_tracker->PopFront();
        return;
    }
    try {
        codec->GetDriver().WriteMsg();
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to send status and control transaction - %s", error.what());
    }
}

bool CProcStatusKit::Impl::SendOneUpdate(nvlstatus::CInfraStatusDataCodec& codec) {
    while (CStatusDataItem* item = m_tracker->GetFirstUpdate()) {
        m_tracker->PopFront();
        if (!item->HasSubscriptions() ||
            item->GetDataType() == nvlstatus::CNVLStatusVariant::type_None) {
            continue;
        }
        CStatusXact xact;
        CStatusXactBuilder(*item, xact, CStatusXactBuilder::xact_Edit).BuildEdit(PathOf(*item));
        const auto& recipients = item->GetRecipientsVec();
        codec.Send(nvldata::CRecipients{recipients.data(), recipients.size()}, xact);
        return true;
    }
    return false;
}

void CProcStatusKit::Impl::Image(CStatusDataItem& item, std::int32_t source, CStatusXact& xact) {
    const HierarchyItemID path = PathOf(item);
    CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Add).BuildAdd(path);
    m_subscriptions->Subscribe(item, source, true);
    if (item.IsGroup()) {
        // A group only refers to its members: their adds inside the group make the membership.
        for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
            CStatusDataItem& member = *it->second;
            CStatusXactBuilder(member, xact, CStatusXactBuilder::xact_Add).BuildAdd(PathOf(member));
            if (member.IsGroup()) {
                CStatusXactBuilder(member, xact, CStatusXactBuilder::xact_EndAdd).BuildEndAdd();
            }
        }
        CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_EndAdd).BuildEndAdd();
        for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
            CStatusDataItem& member = *it->second;
            if (member.IsGroup()) continue;
            if (member.GetDataType() != nvlstatus::CNVLStatusVariant::type_None) {
                CStatusXactBuilder(member, xact, CStatusXactBuilder::xact_Edit)
                    .BuildEdit(PathOf(member));
            }
            m_subscriptions->Subscribe(member, source, true);
        }
        return;
    }
    if (item.GetDataType() != nvlstatus::CNVLStatusVariant::type_None) {
        CStatusXactBuilder(item, xact, CStatusXactBuilder::xact_Edit).BuildEdit(path);
    }
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
        Image(*it->second, source, xact);
    }
}

void CProcStatusKit::Impl::Unsubscribe(CStatusDataItem& item, std::int32_t source) {
    m_subscriptions->Subscribe(item, source, false);
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
        if (it->second->IsSubscribedTo(source)) Unsubscribe(*it->second, source);
    }
}

void CProcStatusKit::Impl::ServeSubscription(nvlstatus::CInfraStatusDataCodec& codec,
                                             std::int32_t source, const HierarchyItemID& path,
                                             bool open) {
    CStatusDataItem* root = m_model->GetStatusRoot();
    CStatusDataItem* item = nullptr;
    if (path.size() >= 2) {
        item = root->GetSubItem(path, true);
    } else if (path.size() == 1) {
        if (path[0] == root->GetIndex()) {
            item = root;
        } else {
            btl::LogErr("Attempt to subscribe to unknown root item %d by client %d",
                        static_cast<int>(path[0]), static_cast<int>(source));
        }
    }
    // The System Manager's item 78 stands for all of its fault-tolerance items.
    if (item != nullptr && m_params.GetProcessType() == eProcessSysMgr && path.size() == 2 &&
        path[1] == CSysMgrStatusManager::c_itemFtolEnabled) {
        item = root->GetSubItem(CSysMgrStatusManager::c_ftolGroup, true);
    }
    if (item == nullptr) {
        btl::LogDbg("Unable to locate requested status data item [%s]. Requesting peer [%d]",
                    Dotted(path).c_str(), static_cast<int>(source));
        codec.SubscriptionRequestOK(To(source), path, false);
        return;
    }
    if (!open) {
        Unsubscribe(*item, source);
        return;
    }
    CStatusXact xact;
    Image(*item, source, xact);
    codec.Send(To(source), xact);
    codec.SubscriptionRequestOK(To(source), PathOf(*item), true);
}

bool CProcStatusKit::Impl::RunCommand(std::int32_t, std::uint16_t controlId,
                                      std::uint16_t commandId,
                                      const nvlstatus::CCommandTarget& target) {
    switch (m_params.GetProcessType()) {
        case eProcessKernel:
            return RunHandlerCommand(controlId, commandId, target);
        case eProcessSysMgr:
            return RunSysMgrCommand(controlId, commandId);
        default:
            return false;
    }
}

bool CProcStatusKit::Impl::RunHandlerCommand(std::uint16_t controlId, std::uint16_t commandId,
                                             const nvlstatus::CCommandTarget& target) {
    IKernelCmdSink* sink = m_params.GetKernelCmdSink();
    if (controlId != 1 || sink == nullptr) {
        btl::LogErr("Unable to apply handler command.");
        return false;
    }
    const auto& ids = target.GetIdentifierVec();
    if (ids.size() < 2) {
        btl::LogErr("Invalid status identifier");
        return false;
    }
    // The handler's item is [2, ID] below the Kernel's root: [1, 2, ID] in full.
    const auto handlerId = static_cast<std::int32_t>(ids.size() >= 3 ? ids[2] : ids[1]);
    switch (commandId) {
        case 0:
            btl::LogInfo("Starting handler, handler ID [%zd]",
                         static_cast<std::ptrdiff_t>(handlerId));
            sink->StartHandler(handlerId);
            return true;
        case 1:
            btl::LogInfo("Stopping handler, handler ID [%zd]",
                         static_cast<std::ptrdiff_t>(handlerId));
            sink->StopHandler(handlerId);
            return true;
        case 2:
            btl::LogInfo("Restarting handler, handler ID [%zd]",
                         static_cast<std::ptrdiff_t>(handlerId));
            sink->RestartHandler(handlerId);
            return true;
        default:
            btl::LogErr("Unable to apply undefined handler operation [%d]",
                        static_cast<int>(commandId));
            return false;
    }
}

bool CProcStatusKit::Impl::RunSysMgrCommand(std::uint16_t controlId, std::uint16_t commandId) {
    ISysMgrCmdSink* sink = m_params.GetSysMgrCmdSink();
    if (sink != nullptr && controlId == 1300) {
        switch (commandId) {
            case 0:
                sink->StartKernel();
                return true;
            case 1:
                sink->StopKernel();
                return true;
            case 2:
                sink->RestartKernel();
                return true;
            case 3:
                sink->MakeLive();
                return true;
            case 4:
                sink->FtolSettingsChanged();
                return true;
            default:
                btl::LogErr("Unable to apply undefined system manager operation");
                return false;
        }
    }
    if (sink != nullptr && controlId == 1301) {
        switch (commandId) {
            case 0:
                sink->ResetProcessorPeak();
                return true;
            case 1:
                sink->ResetMemoryPeak();
                return true;
            default:
                btl::LogErr("Unable to apply unknown system performance command.");
                return false;
        }
    }
    btl::LogErr("Unable to apply unknown command in system manager.");
    return false;
}

void CProcStatusKit::Impl::ApplyPeerStatus(std::int32_t source, const CStatusXact& xact) {
    if (m_ftolMirror && source == CInfraStatusDataEP::c_sourceSysMgr) m_ftolMirror->Apply(xact);
}

void CProcStatusKit::Impl::SendStatusAndControlXact(const nvldata::CRecipients& recipients,
                                                    const CStatusXact& xact, ESendMsg) {
    if (recipients.count == 0) return;
    try {
        if (nvlstatus::CInfraStatusDataCodec* codec = LiveCodec()) codec->Send(recipients, xact);
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to send status and control transaction - %s", error.what());
    }
}

void CProcStatusKit::Impl::OnStatusRemove(CStatusDataItem& item) {
    if (!item.HasSubscriptions()) return;
    CStatusXact xact;
    xact.Remove(PathOf(item));
    const auto recipients = item.GetRecipientsVec();
    SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                             ESendMsg{});
}

void CProcStatusKit::Impl::OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) {
    if (!group.HasSubscriptions()) return;
    CStatusXact xact;
    xact.RemoveFromGroup(PathOf(item), PathOf(group));
    const auto& recipients = group.GetRecipientsVec();
    SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                             ESendMsg{});
}

void CProcStatusKit::Impl::OnStatusXactEnded(const CStatusDataItem&) {
    OnTimer();
}

void CProcStatusKit::Impl::OnStatusAddSubItem(CStatusDataItem& parent, CStatusDataItem& item) {
    // A new item under a subscribed one reaches the same subscribers, who now follow it too.
    const auto recipients = parent.GetRecipientsVec();
    if (recipients.empty()) return;
    CStatusXact xact;
    for (std::int32_t source : recipients) Image(item, source, xact);
    SendStatusAndControlXact(nvldata::CRecipients{recipients.data(), recipients.size()}, xact,
                             ESendMsg{});
}

CProcStatusKit::CProcStatusKit() = default;

CProcStatusKit::~CProcStatusKit() = default;

void CProcStatusKit::Initialise(const CProcStatusKitInitParams& params,
                                btl::BTLEventManager& eventManager) {
    if (m_impl) throw CKitException("The process status kit is initialised already");
    m_impl = std::make_unique<Impl>(params, eventManager);
}

void CProcStatusKit::OnTimer() {
    if (m_impl) m_impl->OnTimer();
}

void CProcStatusKit::Shutdown() {
    if (m_impl) m_impl->Shutdown();
}

CKernelStatusManager* CProcStatusKit::GetKernelStatusManager() const {
    return m_impl ? dynamic_cast<CKernelStatusManager*>(&m_impl->Model()) : nullptr;
}

CSysMgrStatusManager* CProcStatusKit::GetSysMgrStatusManager() const {
    return m_impl ? dynamic_cast<CSysMgrStatusManager*>(&m_impl->Model()) : nullptr;
}

nvlstatus::CStatusManager* CProcStatusKit::GetStatusManager() const {
    return m_impl ? &m_impl->Model() : nullptr;
}

std::string CProcStatusKit::GetStatusAddress(std::int32_t processType) {
    switch (processType) {
        case eProcessSysMgr:
            return nvlconst::GetSysMgrStsConnection();
        case eProcessKernel:
            return nvlconst::GetKernelStsConnection();
        case eProcessConfigServer:
            return nvlconst::GetStatusServerConfigStsConnection();
        default:
            return {};
    }
}

}  // namespace nvlprocstatuskit
