#include "SysMgrStsCtrl.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <ProcStatusKit/SysMgrStatusManager.h>

#include "Ftol4Mgmt.h"

namespace {

enum EStatusMsg : std::uint32_t {
    eFtolReset = 5,
    eFtolActive = 6,
    eFtolPingTimedOut = 7,
    eFtolLastPing = 8,
    eFtolBecameActive = 9,
    eFtolPrimary = 10,
    eFtolComponentFailover = 11,
    eStartKernel = 16,
};

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

CSysMgrStsCtrl::CSysMgrStsCtrl(CSysMgrMsgRouter& router)
    : m_router(router),
      m_processorPeakTime(Now()),
      m_memoryPeakTime(Now()),
      m_logsFolder(nvlconst::GetFileLocationLogs()) {}

CSysMgrStsCtrl::~CSysMgrStsCtrl() = default;

std::uint64_t CSysMgrStsCtrl::GroupOf(std::uint32_t process) {
    switch (process) {
        case CSysMgrMsg::eStatusServer:
            return CSysMgrStatusManager::c_statusServerGroup;
        case CSysMgrMsg::eConfigServer:
            return CSysMgrStatusManager::c_configServerGroup;
        case CSysMgrMsg::eKernel:
            return CSysMgrStatusManager::c_kernelGroup;
        default:
            return 144;
    }
}

void CSysMgrStsCtrl::OnStart(CTaskAdapter* adapter) {
    m_adapter = adapter;
    btl::BTLEventManager* eventManager = adapter->GetTaskEnv()->GetEventManager();
    m_settings.Read();
    m_kit = std::make_unique<nvlprocstatuskit::CProcStatusKit>();
    try {
        m_kit->Initialise(nvlprocstatuskit::CProcStatusKitInitParams(
                              nvlprocstatuskit::eProcessSysMgr, "PlexaroSystemManager", nullptr,
                              this, m_settings.enabled, m_settings.componentFailover),
                          *eventManager);
    } catch (const std::exception& error) {
        btl::LogErr("Unable to start the System Manager status: %s", error.what());
        m_kit.reset();
    }
    if (CSysMgrStatusManager* model = m_kit ? m_kit->GetSysMgrStatusManager() : nullptr) {
        model->EditItem(CSysMgrStatusManager::c_itemFtolEnabled, m_settings.enabled);
        if (m_settings.enabled) {
            model->EditItem(CSysMgrStatusManager::c_itemPartner, m_settings.partner);
            model->EditItem(CSysMgrStatusManager::c_itemLastPing, std::int64_t{0});
            model->EditItem(CSysMgrStatusManager::c_itemPingTimedOut, false);
            model->EditItem(CSysMgrStatusManager::c_itemBecameActive, std::int64_t{0});
            model->EditItem(CSysMgrStatusManager::c_itemPrimary, m_settings.isPrimary);
            model->EditItem(CSysMgrStatusManager::c_itemComponentFailover,
                            m_settings.componentFailover);
        }
    }
    m_endpoint = std::make_unique<CSysMgrMsgEp>(eventManager, this);
    m_router.AddEndpoint(0, 0, m_endpoint.get());
}

void CSysMgrStsCtrl::Cleanup() {
    if (m_endpoint) {
        m_router.RemoveEndpoint(0, 0);
        m_endpoint.reset();
    }
    if (m_kit) {
        m_kit->Shutdown();
        m_kit.reset();
    }
}

void CSysMgrStsCtrl::OnStop(uint32_t) {
    Cleanup();
    CTaskAdapter* adapter = m_adapter;
    m_adapter = nullptr;
    if (adapter != nullptr) adapter->GetTaskEnv()->OnTaskComplete(adapter);
}

void CSysMgrStsCtrl::OnThreadExit() {
    Cleanup();
    m_adapter = nullptr;
}

void CSysMgrStsCtrl::OnTimer() {
    if (!m_kit) return;
    m_kit->OnTimer();
    UpdateSystemFigures();
}

void CSysMgrStsCtrl::UpdateSystemFigures() {
    CSysMgrStatusManager* model = m_kit->GetSysMgrStatusManager();
    if (model == nullptr) return;
    const std::int64_t now = Now();
    model->EditItem(std::uint64_t{76}, now);

    const std::int32_t usage = m_processor.Sample();
    if (usage > m_processorPeak) {
        m_processorPeak = usage;
        m_processorPeakTime = now;
    }
    model->EditItem(std::uint64_t{68}, usage);
    model->EditItem(std::uint64_t{69}, m_processorPeak);
    model->EditItem(std::uint64_t{135}, m_processorPeakTime);

    const std::int32_t memory = MemoryLoadPercent();
    if (memory > m_memoryPeak) {
        m_memoryPeak = memory;
        m_memoryPeakTime = now;
    }
    model->EditItem(std::uint64_t{70}, memory);
    model->EditItem(std::uint64_t{71}, m_memoryPeak);
    model->EditItem(std::uint64_t{136}, m_memoryPeakTime);

    if (m_tick == 0) {
        model->EditItem(std::uint64_t{75}, 100 - DiskUsagePercent(std::string()));
        model->EditItem(std::uint64_t{73}, DiskUsagePercent(m_logsFolder));
    }
    m_tick = (m_tick + 1) % 10;
}

void CSysMgrStsCtrl::OnTaskMsgs(itm::TTaskMsgEp<CSysMgrMsg>* endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CSysMgrMsg* message = endpoint->Pop();
        if (message == nullptr) break;
        Handle(*message);
        message->Release();
    }
}

void CSysMgrStsCtrl::Handle(const CSysMgrMsg& message) {
    CSysMgrStatusManager* model = m_kit ? m_kit->GetSysMgrStatusManager() : nullptr;
    const std::uint32_t type = message.GetType();
    if (type == eStartKernel) {
        StartKernel();
        return;
    }
    if (model == nullptr) return;
    const bool kernel = message.GetProcess() == CSysMgrMsg::eKernel;
    const std::uint64_t group = GroupOf(message.GetProcess());
    switch (type) {
        case CSysMgrMsg::eProcessRunning:
            model->UpdateProcessGroupItem(group, kernel ? 10000003 : 61, message.GetBool());
            break;
        case CSysMgrMsg::eRestartCount:
            model->UpdateProcessGroupItem(group, kernel ? 10000002 : 60,
                                          static_cast<std::int32_t>(message.GetUInt32()));
            break;
        case CSysMgrMsg::eProcessTime:
            model->UpdateProcessGroupItem(group, kernel ? 10000006 : 64, message.GetTime());
            break;
        case CSysMgrMsg::eErrorCount:
            model->EditItem(std::uint64_t{59}, static_cast<std::int32_t>(message.GetUInt32()));
            break;
        case CSysMgrMsg::eWarningCount:
            model->EditItem(std::uint64_t{58}, static_cast<std::int32_t>(message.GetUInt32()));
            break;
        case eFtolReset: {
            CFtolRegConfig settings;
            settings.Read();
            model->ResetFTOLGroup(message.GetBool(), settings.componentFailover);
            if (message.GetBool()) {
                model->EditItem(CSysMgrStatusManager::c_itemPartner, settings.partner);
            }
            break;
        }
        case eFtolActive:
            model->EditItem(CSysMgrStatusManager::c_itemActive, message.GetBool());
            break;
        case eFtolPingTimedOut:
            model->EditItem(CSysMgrStatusManager::c_itemPingTimedOut, message.GetBool());
            break;
        case eFtolLastPing:
            model->EditItem(CSysMgrStatusManager::c_itemLastPing, message.GetTime());
            break;
        case eFtolBecameActive:
            model->EditItem(CSysMgrStatusManager::c_itemBecameActive, message.GetTime());
            break;
        case eFtolPrimary:
            model->EditItem(CSysMgrStatusManager::c_itemPrimary, message.GetBool());
            break;
        case eFtolComponentFailover:
            model->EditItem(CSysMgrStatusManager::c_itemComponentFailover, message.GetBool());
            break;
        default:
            break;
    }
}

void CSysMgrStsCtrl::Post(std::uint32_t group, std::uint32_t endpoint, std::uint32_t type,
                          std::uint32_t value) {
    CSysMgrMsg* message = m_router.GetPool().Get();
    message->SetType(type);
    message->SetProcess(0);
    message->SetUInt32(value);
    m_router.Post(group, endpoint, message);
}

void CSysMgrStsCtrl::StartKernel() {
    Post(1, 0, CSysMgrMsg::eServerCommand, CSysMgrMsg::eStart);
}

void CSysMgrStsCtrl::StopKernel() {
    Post(1, 0, CSysMgrMsg::eServerCommand, CSysMgrMsg::eStop);
}

void CSysMgrStsCtrl::RestartKernel() {
    Post(1, 0, CSysMgrMsg::eServerCommand, CSysMgrMsg::eRestart);
}

void CSysMgrStsCtrl::MakeLive() {
    btl::LogInfo(
        "Received request to activate this fault tolerant partner from Status Tool (Make Live)");
    Post(2, 0, CFtol4Mgmt::eMakeLive, 0);
}

void CSysMgrStsCtrl::FtolSettingsChanged() {
    Post(2, 0, CFtol4Mgmt::eSettingsChanged, 0);
}

void CSysMgrStsCtrl::ResetProcessorPeak() {
    m_processorPeak = 0;
    m_processorPeakTime = Now();
}

void CSysMgrStsCtrl::ResetMemoryPeak() {
    m_memoryPeak = 0;
    m_memoryPeakTime = Now();
}
