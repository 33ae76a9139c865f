#include "ExeMgmt.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>

#include <signal.h>

#include <ctime>

int LocalDayOfMonth() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

CExeMgmt::CExeMgmt(const std::string& displayName, CTaskAdapter* task, CSysMgrMsgRouter& router,
                   uint32_t processIndex, IExeMgmtSink* sink)
    : m_displayName(displayName),
      m_task(task),
      m_router(router),
      m_processIndex(processIndex),
      m_sink(sink),
      m_dayOfMonth(LocalDayOfMonth()) {}

CExeMgmt::~CExeMgmt() {
    m_process.Terminate(100);
}

void CExeMgmt::Start(const std::string& path, const std::vector<std::string>& args) {
    m_process.SetCommand(path, args, this);
    m_process.Start();
}

// A server's quit request is SIGTERM; the supervised process records the stop (or restart) so
// that the exit that follows is read as asked for.
void CExeMgmt::SendQuit() {
    const uint32_t pid = m_process.GetProcessId();
    if (pid != 0) kill(static_cast<pid_t>(pid), SIGTERM);
}

void CExeMgmt::Stop() {
    if (!m_process.IsRunning()) return;
    m_process.Stop(0, 0, 0);
    SendQuit();
}

void CExeMgmt::Restart() {
    const bool running = m_process.IsRunning();
    m_process.Restart(0, 0, 0);
    if (running) SendQuit();
}

void CExeMgmt::StartAgain() {
    m_process.Start();
}

void CExeMgmt::Terminate(uint32_t wait_ms) {
    m_process.Terminate(wait_ms);
}

bool CExeMgmt::IsTaskStopping() const {
    return m_task->GetTaskEnv()->IsStopping();
}

btl::BTLEventManager* CExeMgmt::GetEventManager() {
    return m_task->GetTaskEnv()->GetEventManager();
}

void CExeMgmt::Post(uint32_t type, CSysMgrMsg* message) {
    message->SetType(type);
    message->SetProcess(m_processIndex);
    m_router.Post(0, 0, message);
}

void CExeMgmt::Publish() {
    const bool running = m_process.IsRunning();
    CSysMgrMsg* message = m_router.GetPool().Get();
    message->SetBool(running);
    Post(CSysMgrMsg::eProcessRunning, message);

    message = m_router.GetPool().Get();
    message->SetUInt32(static_cast<uint32_t>(m_process.GetRestartCount()));
    Post(CSysMgrMsg::eRestartCount, message);

    const uint32_t now = btl::GetTickCount();
    if (running && now - m_lastTimeTick > 5000) {
        m_lastTimeTick = now;
        message = m_router.GetPool().Get();
        message->SetTime(static_cast<int64_t>(std::time(nullptr)));
        Post(CSysMgrMsg::eProcessTime, message);
    }
}

void CExeMgmt::OnTimer() {
    const int day = LocalDayOfMonth();
    if (day != m_dayOfMonth) {
        m_dayOfMonth = day;
        m_process.ResetRestartCount();
    }
    Publish();
}

void CExeMgmt::OnProcessStarted() {
    btl::LogInfo("Successfully started %s", m_displayName.c_str());
    Publish();
}

void CExeMgmt::OnProcessStartFailed(const char* text) {
    btl::LogErr("Failed to start %s, please check installation [%s]", m_displayName.c_str(),
                text != nullptr ? text : "");
    Publish();
}

void CExeMgmt::OnProcessAborted(uint32_t exitCode) {
    btl::LogErr(
        "System failure. %s aborted. Please see log file for details. %s will not be restarted. "
        "Service will be severely impacted. Please contact technical support immediately.",
        m_displayName.c_str(), m_displayName.c_str());
    if (IsTaskStopping()) return;
    if (m_sink != nullptr) m_sink->OnProcessEnded(exitCode);
    Publish();
}

bool CExeMgmt::OnProcessFatalError(uint32_t exitCode) {
    if (m_sink != nullptr) m_sink->OnProcessEnded(exitCode);
    if (IsTaskStopping()) {
        btl::LogErr(
            "%s experienced a fatal error whilst shutting down. Please see log file for details.",
            m_displayName.c_str());
        return false;
    }
    bool restart;
    if (m_process.GetRestartCount() > c_maxDailyRestarts) {
        btl::LogErr(
            "%s experienced a fatal error. Please see log file for details. The process has "
            "exceeded the maximum number of daily restarts (%d). Please manually restart from the "
            "Status Tool.",
            m_displayName.c_str(), c_maxDailyRestarts);
        restart = false;
    } else {
        btl::LogErr(
            "%s experienced a fatal error. Please see log file for details. It will be restarted "
            "shortly.",
            m_displayName.c_str());
        restart = true;
    }
    Publish();
    return restart;
}

bool CExeMgmt::OnProcessUnexpectedStop(uint32_t exitCode) {
    if (m_sink != nullptr) m_sink->OnProcessEnded(exitCode);
    bool restart;
    if (m_process.GetRestartCount() > c_maxDailyRestarts) {
        btl::LogErr(
            "%s unexpectedly stopped with exit code %u. The process has exceeded the maximum "
            "number of daily restarts (%d). Please manually restart from the Status Tool.",
            m_displayName.c_str(), exitCode, c_maxDailyRestarts);
        restart = false;
    } else {
        btl::LogErr("%s unexpectedly stopped with exit code %u. It will be restarted shortly.",
                    m_displayName.c_str(), exitCode);
        restart = true;
    }
    Publish();
    return restart;
}

void CExeMgmt::OnProcessStopped(uint32_t exitCode) {
    if (m_sink != nullptr) m_sink->OnProcessEnded(exitCode);
    btl::LogInfo("%s stopped with exit code %u.", m_displayName.c_str(), exitCode);
    if (!IsTaskStopping()) Publish();
}
