#include "ServerTasks.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>
#include <PlexaroConst/NvlConst.h>

#include <utility>

uint32_t KernelStopWait_ms() {
    return nvlconst::GetKernelHandlerStopTime() + 5000;
}

SServerDefinition KernelDefinition(const std::string& programFolder) {
    return {"Plexaro Kernel",
            programFolder + "/" + nvlconst::GetKernelExeName(),
            {},
            CSysMgrMsg::eKernel,
            true,
            0,
            KernelStopWait_ms()};
}

SServerDefinition ConfigServerDefinition(const std::string& programFolder) {
    return {"Plexaro Configuration Server",
            programFolder + "/" + nvlconst::GetConfigServerExeName(),
            {"cmd"},
            CSysMgrMsg::eConfigServer,
            true,
            1,
            60000};
}

SServerDefinition StatusServerDefinition(const std::string& programFolder) {
    return {"Plexaro Status Server",
            programFolder + "/" + nvlconst::GetStatusServerExeName(),
            {},
            CSysMgrMsg::eStatusServer,
            false,
            0,
            5000};
}

CServerExeTask::CServerExeTask(SServerDefinition definition, CSysMgrMsgRouter& router)
    : m_definition(std::move(definition)), m_router(router) {}

CServerExeTask::~CServerExeTask() = default;

void CServerExeTask::OnStart(CTaskAdapter* adapter) {
    m_adapter = adapter;
    btl::BTLEventManager* eventManager = adapter->GetTaskEnv()->GetEventManager();
    if (m_definition.commanded) {
        m_endpoint = std::make_unique<CSysMgrMsgEp>(eventManager, this);
        m_router.AddEndpoint(1, m_definition.endpointId, m_endpoint.get());
    }
    IExeMgmtSink* sink = m_definition.processIndex == CSysMgrMsg::eKernel ? this : nullptr;
    m_exe = std::make_unique<CExeMgmt>(m_definition.displayName, adapter, m_router,
                                       m_definition.processIndex, sink);
    m_exe->Start(m_definition.program, m_definition.args);
}

void CServerExeTask::Unregister() {
    if (m_endpoint) {
        m_router.RemoveEndpoint(1, m_definition.endpointId);
        m_endpoint.reset();
    }
}

void CServerExeTask::Finish() {
    m_exe.reset();
    CTaskAdapter* adapter = m_adapter;
    m_adapter = nullptr;
    if (adapter != nullptr) adapter->GetTaskEnv()->OnTaskComplete(adapter);
}

void CServerExeTask::OnStop(uint32_t) {
    m_stopping = true;
    Unregister();
    if (m_exe && m_exe->IsRunning()) {
        // Reported stopped from the timer once the server has ended.
        m_exe->Stop();
        return;
    }
    Finish();
}

void CServerExeTask::OnThreadExit() {
    Unregister();
    if (m_exe && m_exe->IsRunning()) {
        btl::LogWarn("%s did not stop gracefully, terminating.", m_definition.displayName.c_str());
        m_exe->Terminate(100);
    }
    m_exe.reset();
    m_adapter = nullptr;
}

void CServerExeTask::OnTimer() {
    if (!m_exe) return;
    if (m_stopping) {
        if (!m_exe->IsRunning()) Finish();
        return;
    }
    if (m_stopDeadlineSet) {
        if (!m_exe->IsRunning() || m_exe->GetProcess().GetRestartMode() != 0) {
            m_stopDeadlineSet = false;
        } else if (btl::GetTickCount() - m_stopAsked_tick >= m_definition.stopWait_ms) {
            m_stopDeadlineSet = false;
            btl::LogWarn("%s did not stop gracefully, terminating.",
                         m_definition.displayName.c_str());
            m_exe->Terminate(100);
            OnProcessEnded(1);
        }
    }
    m_exe->OnTimer();
}

void CServerExeTask::OnTaskMsgs(itm::TTaskMsgEp<CSysMgrMsg>* endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CSysMgrMsg* message = endpoint->Pop();
        if (message == nullptr) break;
        if (message->GetType() == CSysMgrMsg::eServerCommand) OnCommand(message->GetUInt32());
        message->Release();
    }
}

void CServerExeTask::OnCommand(uint32_t command) {
    if (!m_exe || m_stopping) return;
    const char* name = m_definition.displayName.c_str();
    switch (command) {
        case CSysMgrMsg::eStop:
            if (m_definition.processIndex == CSysMgrMsg::eKernel && !m_exe->IsRunning())
                OnProcessEnded(0);
            btl::LogInfo("Received request to stop %s.", name);
            if (m_exe->IsRunning()) {
                m_stopDeadlineSet = true;
                m_stopAsked_tick = btl::GetTickCount();
            }
            m_exe->Stop();
            break;
        case CSysMgrMsg::eStart:
            btl::LogInfo("Received request to start %s.", name);
            m_exe->GetProcess().ResetRestartCount();
            m_exe->StartAgain();
            break;
        case CSysMgrMsg::eRestart:
            btl::LogInfo("Received request to restart %s.", name);
            m_exe->GetProcess().ResetRestartCount();
            m_exe->Restart();
            break;
        default:
            break;
    }
}

void CServerExeTask::OnProcessEnded(uint32_t) {
    if (m_definition.processIndex != CSysMgrMsg::eKernel) return;
    CSysMgrMsg* message = m_router.GetPool().Get();
    message->SetType(CSysMgrMsg::eKernelStopped);
    message->SetProcess(CSysMgrMsg::eKernel);
    message->SetUInt32(0);
    m_router.Post(2, 0, message);
}
