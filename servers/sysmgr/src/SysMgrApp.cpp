#include "SysMgrApp.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLProcessUtils.h>
#include <PlexaroConst/NvlConst.h>
#include <ServerFramework/ChildProcs.h>

#include <cstdlib>
#include <filesystem>

#include "Ftol4Mgmt.h"
#include "ServerTasks.h"
#include "StatsArchiver.h"
#include "SysMgrLocalCtrl.h"
#include "SysMgrStsCtrl.h"

namespace {

enum ETaskId : uint32_t {
    eKernelTask = 0,
    eConfigTask = 1,
    eStatusServerTask = 2,
    eFtolTask = 3,
    eStsCtrlTask = 4,
    eLocalCtrlTask = 5,
    eStatsArchiverTask = 6,
};

}  // namespace

CSysMgrApp::CSysMgrApp() : m_msgPool(64, 128), m_router(m_msgPool), m_timer(false, nullptr) {}

CSysMgrApp::~CSysMgrApp() {
    if (m_stopRegistered && m_stopEvent != nullptr) m_eventManager.UnregisterObject(m_stopEvent);
    m_threadPool.reset();
    m_serverTasks.clear();
    m_statsArchiver.reset();
    m_ftolMgmt.reset();
    m_localCtrl.reset();
    m_stsCtrl.reset();
}

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : program.parent_path().string();
}

std::string RunFolder() {
    const char* run = std::getenv("PLEXARO_RUN");
    if (run != nullptr && run[0] != '\0') return run;
    std::string folder = btl::GetInstallRootPath();
    if (folder == "/") folder.clear();
    return folder + "/run";
}

void CSysMgrApp::AddTask(uint32_t taskId, ITaskAdapterImpl* impl) {
    m_threadPool->AddTask(std::make_unique<CTaskAdapterParams>(taskId, impl));
}

void CSysMgrApp::Initialise(btl::BTLEvent* stopEvent) {
    nvllog::CLoggingProc::Instance()->Start("PlexaroSystemManager", &m_eventManager, this);
    btl::LogInfo("%s", VersionInformation().c_str());
    btl::LogInfo("%s", SystemInformation().c_str());

    m_stopEvent = stopEvent;
    m_stopRegistered = m_eventManager.RegisterObject(m_stopEvent, this);
    CChildProcs::Instance();

    const thrdpool::ThreadRow threads[] = {
        {0, "Kernel", thrdpool::c_threadPerTask, KernelStopWait_ms()},
        {1, "ConfigServer", thrdpool::c_threadPerTask, 60000},
        {2, "StatusServer", thrdpool::c_threadPerTask, 5000},
        {3, "FTOL Partner", thrdpool::c_threadPerTask, 5000},
        {4, "StatusControl", thrdpool::c_threadPerTask, 5000},
        {5, "LocalControl", thrdpool::c_threadPerTask, 5000},
        {6, "StatsArchiver", thrdpool::c_threadPerTask, 5000},
    };
    const thrdpool::TaskRow tasks[] = {
        {0, "Kernel Exe", 0},     {1, "Config Exe", 1},    {2, "StsSvr Exe", 2},
        {3, "FTOL Partner", 3},   {4, "StsCtl Server", 4}, {5, "LocCtl Server", 5},
        {6, "Stats Archiver", 6},
    };
    m_poolConfig.Load(threads, std::size(threads), tasks, std::size(tasks));
    m_threadPool = std::make_unique<thrdpool::CThreadPool>(m_poolConfig);

    m_localCtrl = std::make_unique<CSysMgrLocalCtrl>(m_router);
    AddTask(eLocalCtrlTask, m_localCtrl.get());
    // Status first: the server tasks report their processes from their first second on.
    m_stsCtrl = std::make_unique<CSysMgrStsCtrl>(m_router);
    AddTask(eStsCtrlTask, m_stsCtrl.get());

    const std::string folder = ProgramFolder();
    m_serverTasks.push_back(std::make_unique<CServerExeTask>(KernelDefinition(folder), m_router));
    AddTask(eKernelTask, m_serverTasks.back().get());
    m_serverTasks.push_back(
        std::make_unique<CServerExeTask>(StatusServerDefinition(folder), m_router));
    AddTask(eStatusServerTask, m_serverTasks.back().get());
    m_serverTasks.push_back(
        std::make_unique<CServerExeTask>(ConfigServerDefinition(folder), m_router));
    AddTask(eConfigTask, m_serverTasks.back().get());
    m_statsArchiver = std::make_unique<CSysMgrStatsArchiver>();
    AddTask(eStatsArchiverTask, m_statsArchiver.get());
    m_ftolMgmt = std::make_unique<CFtol4Mgmt>(m_router);
    AddTask(eFtolTask, m_ftolMgmt.get());

    m_timerRegistered = m_eventManager.RegisterObject(&m_timer, this);
    m_timer.Set(-30000000, 1000, false);
}

int CSysMgrApp::Run() {
    return m_eventManager.Run();
}

void CSysMgrApp::Shutdown() {
    nvllog::CLoggingProc::Instance()->Stop();
    if (m_threadPool) m_threadPool->Shutdown();
    m_timer.Cancel();
    if (m_timerRegistered) m_eventManager.UnregisterObject(&m_timer);
    m_timerRegistered = false;
    if (!HasAbandonedThreads()) CChildProcs::DestroyInstance();
}

bool CSysMgrApp::HasAbandonedThreads() const {
    return m_threadPool && m_threadPool->HasAbandonedThreads();
}

bool CSysMgrApp::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object == &m_timer) {
        nvllog::CLoggingProc::Instance()->Tick();
        return true;
    }
    if (object == m_stopEvent) {
        m_stopRegistered = false;
        m_eventManager.Stop();
        return false;
    }
    return true;
}

void CSysMgrApp::OnLogEventCount(bool isError, uint32_t count) {
    CSysMgrMsg* message = m_msgPool.Get();
    message->SetType(isError ? CSysMgrMsg::eErrorCount : CSysMgrMsg::eWarningCount);
    message->SetProcess(0);
    message->SetUInt32(count);
    m_router.Post(0, 0, message);
}
