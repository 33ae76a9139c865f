#include "Ftol4Mgmt.h"

#include <Brantel/BTLLogging.h>

#include "ServerTasks.h"

uint32_t DeactivationWait_s() {
    // The partner's Kernel has its stop wait to end; a few seconds more cover the notice.
    return KernelStopWait_ms() / 1000 + 3;
}

CFtol4Mgmt::CFtol4Mgmt(CSysMgrMsgRouter& router) : m_router(router) {}

CFtol4Mgmt::~CFtol4Mgmt() = default;

void CFtol4Mgmt::OnStart(CTaskAdapter* adapter) {
    m_adapter = adapter;
    btl::BTLEventManager* eventManager = adapter->GetTaskEnv()->GetEventManager();
    m_endpoint = std::make_unique<CSysMgrMsgEp>(eventManager, this);
    m_router.AddEndpoint(2, 0, m_endpoint.get());
    m_settings.Read();
    if (m_settings.enabled) {
        m_controller = std::make_unique<CFtol4Controller>(eventManager, m_router, m_settings,
                                                          DeactivationWait_s());
    }
}

void CFtol4Mgmt::DeleteController() {
    if (!m_controller) return;
    m_controller->CloseLink();
    m_controller.reset();
}

void CFtol4Mgmt::OnStop(uint32_t) {
    m_router.RemoveEndpoint(2, 0);
    m_endpoint.reset();
    DeleteController();
    CTaskAdapter* adapter = m_adapter;
    m_adapter = nullptr;
    if (adapter != nullptr) adapter->GetTaskEnv()->OnTaskComplete(adapter);
}

void CFtol4Mgmt::OnThreadExit() {
    m_router.RemoveEndpoint(2, 0);
    m_endpoint.reset();
    DeleteController();
    m_adapter = nullptr;
}

void CFtol4Mgmt::OnTimer() {
    if (m_controller) m_controller->OnTimer();
}

void CFtol4Mgmt::OnTaskMsgs(itm::TTaskMsgEp<CSysMgrMsg>* endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CSysMgrMsg* message = endpoint->Pop();
        if (message == nullptr) break;
        const uint32_t type = message->GetType();
        message->Release();
        if (type == eSettingsChanged) {
            OnSettingsChanged();
        } else if (type == eMakeLive) {
            if (m_controller) m_controller->MakeLive();
        } else if (type == CSysMgrMsg::eKernelStopped) {
            if (m_controller) m_controller->OnKernelStopped();
        }
    }
}

void CFtol4Mgmt::OnSettingsChanged() {
    btl::LogInfo("Received notification that fault tolerance settings changed");
    DeleteController();
    const std::string before = m_settings.ToText();
    m_settings.Read();
    const std::string after = m_settings.ToText();
    btl::LogInfo("Fault tolerance settings changed from [%s] to [%s].", before.c_str(),
                 after.c_str());
    auto post = [this](uint32_t group, uint32_t endpoint, uint32_t type, bool flag,
                       uint32_t value) {
        CSysMgrMsg* message = m_router.GetPool().Get();
        message->SetType(type);
        message->SetProcess(0);
        if (type == CSysMgrMsg::eServerCommand) {
            message->SetUInt32(value);
        } else {
            message->SetBool(flag);
        }
        m_router.Post(group, endpoint, message);
    };
    post(0, 0, 5, m_settings.enabled, 0);
    post(0, 0, 10, m_settings.isPrimary, 0);
    post(0, 0, 11, m_settings.componentFailover, 0);
    if (m_settings.enabled && m_adapter != nullptr) {
        m_controller = std::make_unique<CFtol4Controller>(
            m_adapter->GetTaskEnv()->GetEventManager(), m_router, m_settings, DeactivationWait_s());
    }
    btl::LogInfo("Restarting Plexaro components due to fault tolerance configuration change");
    post(1, 0, CSysMgrMsg::eServerCommand, false, CSysMgrMsg::eRestart);
    post(1, 1, CSysMgrMsg::eServerCommand, false, CSysMgrMsg::eRestart);
}
