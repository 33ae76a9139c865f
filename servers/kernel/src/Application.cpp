#include "Application.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <ServerFramework/ChildProcs.h>
#include <ServerFramework/ServerMetrics.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "ConfigTask.h"
#include "KernelTables.h"
#include "RegConfig.h"
#include "RegistrySnapshot.h"

CApplication::CApplication()
    : m_routers{{CMsgRouter::ePeer, "Handler Data"},
                {CMsgRouter::eTwoSided, "Status Data"},
                {CMsgRouter::eTwoSided, "Status Control"},
                {CMsgRouter::ePeer, "Handler Feedback"}},
      m_msgPool(64, 128),
      m_interTaskRouter(m_msgPool),
      m_configManager([this] {
          m_handlerManager.OnConfigReloaded();
          PostScheduleReload();
      }),
      m_handlerManager(m_configManager, nullptr),
      m_timer(false, nullptr, nullptr) {}

CApplication::~CApplication() {
    if (m_quitSignals) m_eventManager.UnregisterObject(m_quitSignals.get());
    m_threadPool.reset();
}

CMsgRouter* CApplication::GetMsgRouter(uint32_t index) {
    return index < 4 ? &m_routers[index] : nullptr;
}

void CApplication::Initialise(bool quitOnInterrupt) {
    nvllog::CLoggingProc::Instance()->Start(c_kernelAppName, &m_eventManager, this);
    LogRegistrySnapshot();

    // The Kernel's relative paths (handler programs among them) start from its own folder.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) std::filesystem::current_path(program.parent_path(), error);

    LoadKernelTables(m_poolConfig, CRegConfig::Instance()->GetStrategy());
    CChildProcs::Instance();
    CServerMetrics* metrics = CServerMetrics::Instance();
    if (CRegConfig::Instance()->IsMetricsEnabled()) metrics->Start(c_kernelAppName);
    m_threadPool = std::make_unique<thrdpool::CThreadPool>(m_poolConfig);
    m_handlerManager.SetThreadPool(m_threadPool.get());
    m_stsCtrlManager.SetThreadPool(m_threadPool.get());
    // The status task runs before any handler task exists: it is told first.
    m_configManager.AddObserver(&m_stsCtrlManager);
    m_configManager.AddObserver(&m_handlerManager);
    m_statusAcceptors = std::make_unique<CStatusAcceptors>(*m_threadPool);
    AddConfigTask(*m_threadPool, &m_configManager);

    if (quitOnInterrupt) {
        m_quitSignals =
            std::make_unique<btl::BTLSignalWatch>(std::initializer_list<int>{SIGTERM, SIGINT});
    } else {
        m_quitSignals = std::make_unique<btl::BTLSignalWatch>(std::initializer_list<int>{SIGTERM});
    }
    m_eventManager.RegisterObject(m_quitSignals.get(), this);

    m_timerRegistered = m_eventManager.RegisterObject(&m_timer, this);
    m_timer.Set(-30000000, 1000, false);
}

int CApplication::Run() {
    return m_eventManager.Run();
}

void CApplication::Shutdown() {
    nvllog::CLoggingProc::Instance()->Stop();
    if (m_threadPool) m_threadPool->Shutdown();
    m_timer.Cancel();
    if (m_timerRegistered) m_eventManager.UnregisterObject(&m_timer);
    m_timerRegistered = false;
    CServerMetrics::Instance()->Stop();
}

bool CApplication::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object == &m_timer) {
        nvllog::CLoggingProc::Instance()->Tick();
    } else if (m_quitSignals && object == m_quitSignals.get()) {
        // The quit request: the main loop ends with exit code 0.
        m_eventManager.Stop();
    }
    return true;
}

void CApplication::OnLogEventCount(bool isError, uint32_t count) {
    CKernelMsg* message = m_msgPool.Get();
    message->SetId(0);
    message->SetUInt32(count);
    message->SetType(isError ? CKernelMsg::eErrorCount : CKernelMsg::eWarningCount);
    m_interTaskRouter.Post(0, 0, message);
}

void CApplication::PostScheduleReload() {
    // Every handler supervision task takes its schedule again.
    CKernelMsg* message = m_msgPool.Get();
    message->SetId(0);
    message->SetUInt32(0);
    message->SetType(CKernelMsg::eScheduleChanged);
    m_interTaskRouter.Post(1, CKernelMsgRouter::c_allEndpoints, message);
}
