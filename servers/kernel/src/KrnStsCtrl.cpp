#include "KrnStsCtrl.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLKernelObject.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>
#include <ProcStatusKit/KernelStatusManager.h>

#include <string>

#include "Application.h"

namespace {

constexpr uint32_t c_startWait_ms = 120000;

// The name and type of every handler, by handler ID; IDs outside 0 to count - 1 are left out.
class CHandlerInfo : public nvlcfg::IConfigEnum {
public:
    explicit CHandlerInfo(int32_t count) : names(count), types(count, 0) {}

    void OnEnumHandler(const nvlcfg::CHandler& handler) override {
        const auto& props = handler.Properties();
        const int32_t id = props.GetInt(nvlcfg::CHandler::rt_HandId);
        if (id < 0 || static_cast<size_t>(id) >= names.size()) return;
        names[id] = handler.GetName();
        types[id] = props.GetInt(nvlcfg::CHandler::rt_Type);
    }
    void OnEnumRecordSet(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override {}
    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override {}
    void OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CRecord&) override {}
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override {}
    void OnEnumField(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField&) override {}

    std::vector<std::string> names;
    std::vector<int32_t> types;
};

}  // namespace

CKrnStsCtrl::CKrnStsCtrl(int32_t handlerCount, CConfigManager& configManager)
    : m_handlerCount(handlerCount < 0 ? 0 : handlerCount), m_configManager(configManager) {
    m_started.Create(false, false, nullptr);
}

CKrnStsCtrl::~CKrnStsCtrl() = default;

void CKrnStsCtrl::Submit(thrdpool::CThreadPool& pool) {
    pool.AddTask(std::make_unique<CTaskAdapterParams>(c_taskId, this));
}

bool CKrnStsCtrl::WaitStarted(uint32_t timeout_ms) {
    return btl::WaitForObject(m_started, timeout_ms) == btl::kWaitObject0;
}

void CKrnStsCtrl::OnStart(CTaskAdapter* adapter) {
    m_adapter = adapter;
    btl::BTLEventManager* events = adapter->GetTaskEnv()->GetEventManager();
    CHandlerInfo info(m_handlerCount);
    try {
        m_configManager.EnumerateHandlers(info);
    } catch (const std::exception& error) {
        btl::LogErr("Unable to read the handlers of the configuration [%s]", error.what());
    }
    m_kit = std::make_unique<nvlprocstatuskit::CProcStatusKit>();
    m_kit->Initialise(
        nvlprocstatuskit::CProcStatusKitInitParams(nvlprocstatuskit::eProcessKernel,
                                                   "PlexaroKernel", this, nullptr, false, false),
        *events);
    CKernelStatusManager* model = m_kit->GetKernelStatusManager();
    for (int32_t id = 0; id < m_handlerCount; ++id) {
        model->AddHandler(id);
        model->SetHandlerName(id, info.names[id]);
        model->SetHandlerType(id, info.types[id]);
    }
    m_endpoint = std::make_unique<CKernelMsgEp>(events, this);
    CApplication::Instance()->GetInterTaskRouter().AddEndpoint(0, 0, m_endpoint.get());
    m_started.Set();
}

void CKrnStsCtrl::Cleanup() {
    if (m_endpoint) {
        CApplication::Instance()->GetInterTaskRouter().RemoveEndpoint(0, 0);
        m_endpoint.reset();
    }
    m_kit.reset();
}

void CKrnStsCtrl::OnStop(uint32_t) {
    Cleanup();
    CTaskAdapter* adapter = m_adapter;
    m_adapter = nullptr;
    if (adapter != nullptr) adapter->GetTaskEnv()->OnTaskComplete(adapter);
}

void CKrnStsCtrl::OnThreadExit() {
    Cleanup();
    m_adapter = nullptr;
}

void CKrnStsCtrl::OnTimer() {
    if (m_kit) m_kit->OnTimer();
}

void CKrnStsCtrl::OnTaskMsgs(itm::TTaskMsgEp<CKernelMsg>* endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CKernelMsg* message = endpoint->Pop();
        if (message == nullptr) break;
        Handle(*message);
        message->Release();
    }
}

void CKrnStsCtrl::Handle(const CKernelMsg& message) {
    CKernelStatusManager* model = m_kit ? m_kit->GetKernelStatusManager() : nullptr;
    if (model == nullptr) return;
    const auto id = static_cast<int32_t>(message.GetId());
    switch (message.GetType()) {
        case CKernelMsg::eProcessRunning:
            model->UpdateHandlerGroupItem(id, CKernelStatusManager::c_itemRunning,
                                          message.GetByte() != 0);
            break;
        case CKernelMsg::eLastPingReply:
            model->UpdateHandlerGroupItem(id, CKernelStatusManager::c_itemLastPing,
                                          message.GetInt64());
            break;
        case CKernelMsg::eRestartCount:
            model->UpdateHandlerGroupItem(id, CKernelStatusManager::c_itemRestartCount,
                                          static_cast<int32_t>(message.GetUInt32()));
            break;
        case CKernelMsg::eScheduledResume:
            model->UpdateHandlerGroupItem(id, CKernelStatusManager::c_itemResumeTime,
                                          std::string(message.GetText()));
            break;
        case CKernelMsg::eScheduledStop:
            model->UpdateHandlerGroupItem(id, CKernelStatusManager::c_itemStopTime,
                                          std::string(message.GetText()));
            break;
        case CKernelMsg::eErrorCount:
            model->UpdateKernelItem(nvlstatus::id_Kernel59,
                                    static_cast<int32_t>(message.GetUInt32()));
            break;
        case CKernelMsg::eWarningCount:
            model->UpdateKernelItem(nvlstatus::id_Kernel58,
                                    static_cast<int32_t>(message.GetUInt32()));
            break;
        case CKernelMsg::eControlLinkConnected:
            // A handler whose control link has just connected learns the present state.
            Post(2, message.GetId(), CKernelMsg::eFaultTolerance, message.GetId(),
                 m_ftolActivated ? 1 : 0);
            break;
        default:
            break;
    }
}

void CKrnStsCtrl::Post(uint32_t group, uint32_t endpoint, uint32_t type, uint32_t id,
                       uint32_t value) {
    CApplication* app = CApplication::Instance();
    CKernelMsg* message = app->GetMsgPool().Get();
    if (type == CKernelMsg::eFaultTolerance) {
        message->SetByte(static_cast<uint8_t>(value));
    } else {
        message->SetUInt32(value);
    }
    message->SetType(type);
    message->SetId(id);
    app->GetInterTaskRouter().Post(group, endpoint, message);
}

void CKrnStsCtrl::OnFTOLActivatedNotify(bool activated) {
    if (m_ftolActivated && !activated) {
        btl::LogFatal(
            "LOGIC ERROR: was notified that FTOL was not activated, however we currently think "
            "that it is.");
    }
    m_ftolActivated = activated;
    Post(2, CKernelMsgRouter::c_allEndpoints, CKernelMsg::eFaultTolerance, 0xFFFFFFFFu,
         m_ftolActivated ? 1 : 0);
}

void CKrnStsCtrl::OnFTOLLastPingNotify(std::int64_t pingTime) {
    btl::LogDbg("IKernelCmdSink::OnFTOLLastPingNotify, tPing = %d", static_cast<int>(pingTime));
}

void CKrnStsCtrl::OnFTOLBecameLiveNotify(std::int64_t becameLiveTime) {
    btl::LogDbg("IKernelCmdSink::OnFTOLBecameLiveNotify, tBecameLive = %d",
                static_cast<int>(becameLiveTime));
}

void CKrnStsCtrl::OnFTOLPartnerNotify(const std::string& partner) {
    btl::LogDbg("IKernelCmdSink::OnFTOLPartnerNotify, strPartner = %s", partner.c_str());
}

void CKrnStsCtrl::RestartHandler(std::int32_t handlerId) {
    Post(1, static_cast<uint32_t>(handlerId), CKernelMsg::eHandlerCommand,
         static_cast<uint32_t>(handlerId), 2);
}

void CKrnStsCtrl::StopHandler(std::int32_t handlerId) {
    Post(1, static_cast<uint32_t>(handlerId), CKernelMsg::eHandlerCommand,
         static_cast<uint32_t>(handlerId), 0);
}

void CKrnStsCtrl::StartHandler(std::int32_t handlerId) {
    Post(1, static_cast<uint32_t>(handlerId), CKernelMsg::eHandlerCommand,
         static_cast<uint32_t>(handlerId), 1);
}

CKrnStsCtrlManager::~CKrnStsCtrlManager() = default;

void CKrnStsCtrlManager::OnConfigLoaded(CConfigManager& subject, uint64_t handlerCount) {
    if (m_task || m_pool == nullptr) return;
    m_task = std::make_unique<CKrnStsCtrl>(static_cast<int32_t>(handlerCount), subject);
    m_task->Submit(*m_pool);
    if (!m_task->WaitStarted(c_startWait_ms)) {
        btl::LogFatal(
            "LOGIC ERROR: startup of Kernel Status & Control task took longer than %d "
            "secs.",
            static_cast<int>(c_startWait_ms / 1000));
    }
}
