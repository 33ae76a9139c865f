#include "HandlerProc.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLMessageQueue.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLTick.h>
#include <PlexaroConst/NvlConst.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "Application.h"
#include "ConfigManager.h"

namespace {

constexpr uint32_t c_terminateWait_ms = 100;
constexpr uint32_t c_scheduledStopLimit_s = 55;
constexpr uint32_t c_scheduledTerminateWait_ms = 10000;

uint32_t StopTime_ms() {
    static const uint32_t value = nvlconst::GetKernelHandlerStopTime();
    return value;
}

uint32_t StopMessage() {
    static const uint32_t value =
        btl::RegisterWindowMessage(nvlconst::GetKernelHandlerStopMessage().c_str());
    return value;
}

std::string KernelFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : program.parent_path().string();
}

}  // namespace

LocalTime LocalTimeOf(const btl::IClock& clock) {
    const time_t now = clock.GetTime();
    struct tm local {};
    localtime_r(&now, &local);
    return LocalTime{local.tm_mday, local.tm_wday, local.tm_hour, local.tm_min};
}

CHandlerProc::CHandlerProc(const std::string& name, const std::string& handlerClass, int32_t id,
                           CConfigManager& configManager, const btl::IClock& clock,
                           const std::string& programFolder)
    : m_name(name),
      m_class(handlerClass),
      m_programFolder(programFolder.empty() ? KernelFolder() : programFolder),
      m_id(id),
      m_configManager(configManager),
      m_clock(clock) {
    StopTime_ms();
    StopMessage();
    m_schedule = m_configManager.GetScheduledRestart(m_name);
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(m_name));
        key.ReadBool(m_manualStop, "ManualStop");
    } catch (const btl::RegException&) {
        // No key yet: the handler was never stopped by an operator.
    }
    m_day = LocalTimeOf(m_clock).dayOfMonth;
}

CHandlerProc::~CHandlerProc() = default;

void CHandlerProc::Submit(thrdpool::CThreadPool& pool) {
    pool.AddTask(std::make_unique<CTaskAdapterParams>(c_handlerProcTaskId, this));
}

bool CHandlerProc::IsThreadStopping() const {
    return m_task != nullptr && m_task->GetTaskEnv()->IsStopping();
}

btl::BTLEventManager* CHandlerProc::GetEventManager() {
    return m_task->GetTaskEnv()->GetEventManager();
}

void CHandlerProc::OnStart(CTaskAdapter* adapter) {
    m_task = adapter;
    CKernelMsgRouter& router = CApplication::Instance()->GetInterTaskRouter();
    m_endpoint = std::make_unique<CKernelMsgEp>(GetEventManager(), this);
    router.AddEndpoint(1, static_cast<uint32_t>(m_id), m_endpoint.get());

    m_process.SetCommand(m_programFolder + "/" + m_class + "Hand", {std::to_string(m_id), m_name},
                         this);
    const LocalTime now = LocalTimeOf(m_clock);
    const bool outside = !m_schedule.IsInRunWindow(now.dayOfWeek, now.hour, now.minute);
    if (outside) {
        btl::LogMsg("Handler %s not started due to scheduled restart configuration.",
                    m_name.c_str());
    }
    if (m_manualStop) {
        btl::LogMsg(
            "Handler has %s not been started as it was previously manually stopped by "
            "administrator using the Status Tool.",
            m_name.c_str());
    } else if (!outside) {
        m_process.Start();
    }
    m_scheduledStopWait = 0;
    SendScheduleTexts();
    m_restartPending = false;
    m_restartWait = 0;
}

void CHandlerProc::OnStop(uint32_t) {
    if (m_endpoint) {
        CApplication::Instance()->GetInterTaskRouter().RemoveEndpoint(1,
                                                                      static_cast<uint32_t>(m_id));
        m_endpoint.reset();
    }
    if (m_process.IsRunning()) {
        m_process.Stop(StopMessage(), btl::GetTickCount(),
                       thrdpool::AdjustForAcceleratedShutdown(StopTime_ms()));
    }
}

void CHandlerProc::OnThreadExit() {
    if (m_process.IsRunning()) {
        btl::LogWarn("Handler %s did not stop gracefully, terminating.", m_name.c_str());
        m_process.Terminate(c_terminateWait_ms);
    }
    m_process.Kill();
    if (m_endpoint) {
        CApplication::Instance()->GetInterTaskRouter().RemoveEndpoint(1,
                                                                      static_cast<uint32_t>(m_id));
        m_endpoint.reset();
    }
    m_task = nullptr;
}

void CHandlerProc::OnTimer() {
    if (IsThreadStopping() && !m_process.IsRunning()) {
        m_process.Kill();
        m_task->GetTaskEnv()->OnTaskComplete(m_task);
        return;
    }
    const LocalTime now = LocalTimeOf(m_clock);
    if (now.dayOfMonth != m_day) {
        m_day = now.dayOfMonth;
        m_process.ResetRestartCount();
    }
    ApplySchedule(now);

    const uint32_t stopTime_s = StopTime_ms() / 1000;
    if (m_restartPending) {
        if (!m_process.IsRunning()) {
            if (!m_manualStop) {
                btl::LogInfo("Starting handler %s...", m_name.c_str());
                m_process.ResetRestartCount();
                m_process.Start();
                m_restartPending = false;
                m_restartWait = 0;
            }
        } else if (m_process.IsStopping() && ++m_restartWait >= stopTime_s) {
            btl::LogWarn("Handler %s did not stop gracefully within %d seconds, terminating.",
                         m_name.c_str(), static_cast<int>(stopTime_s));
            m_process.Terminate(c_terminateWait_ms);
        }
    }
    // An operator's stop has the same time limit; the handler then stays stopped.
    if (m_stopPending) {
        if (!m_process.IsRunning() || !m_process.IsStopping()) {
            m_stopPending = false;
        } else if (++m_stopWait >= stopTime_s) {
            btl::LogWarn("Handler %s did not stop gracefully within %d seconds, terminating.",
                         m_name.c_str(), static_cast<int>(stopTime_s));
            m_process.Terminate(c_terminateWait_ms);
            m_stopPending = false;
        }
    }
    SendStatus(m_process.IsRunning());
}

void CHandlerProc::ApplySchedule(const LocalTime& now) {
    if (!m_schedule.m_enabled) return;
    if (m_schedule.IsInRunWindow(now.dayOfWeek, now.hour, now.minute)) {
        if (!m_process.IsRunning() && !m_manualStop) {
            btl::LogInfo("Starting handler %s according to scheduled resume time %s.",
                         m_name.c_str(), m_schedule.m_resumeText.c_str());
            m_process.ResetRestartCount();
            m_process.Start();
        }
        m_scheduledStopWait = 0;
        return;
    }
    if (!m_process.IsRunning()) return;
    if (!m_process.IsStopping()) {
        SaveManualStop(false);
        btl::LogInfo("Stopping handler %s according to scheduled stop time %s.", m_name.c_str(),
                     m_schedule.m_stopText.c_str());
        m_scheduledStopWait = 0;
        RequestStop();
    } else if (++m_scheduledStopWait >= c_scheduledStopLimit_s) {
        btl::LogWarn("Handler %s did not stop gracefully at scheduled stop time %s, terminating.",
                     m_name.c_str(), m_schedule.m_stopText.c_str());
        m_process.Terminate(c_scheduledTerminateWait_ms);
        m_scheduledStopWait = 0;
    }
}

void CHandlerProc::RequestStop() {
    m_process.Stop(StopMessage(), btl::GetTickCount(), StopTime_ms());
}

void CHandlerProc::OnTaskMsgs(itm::TTaskMsgEp<CKernelMsg>* endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CKernelMsg* message = endpoint->Pop();
        if (message == nullptr) break;
        if (message->GetType() == CKernelMsg::eHandlerCommand) {
            HandleCommand(message->GetUInt32());
        } else if (message->GetType() == CKernelMsg::eScheduleChanged) {
            m_schedule = m_configManager.GetScheduledRestart(m_name);
            SendScheduleTexts();
        }
        message->Release();
    }
}

void CHandlerProc::HandleCommand(uint32_t command) {
    switch (command) {
        case 0:
            btl::LogInfo("Received request to stop handler %s.", m_name.c_str());
            SaveManualStop(true);
            m_process.ResetRestartCount();
            if (m_process.IsRunning()) {
                RequestStop();
                m_stopPending = true;
                m_stopWait = 0;
            }
            break;
        case 1:
            btl::LogInfo("Received request to start handler %s.", m_name.c_str());
            SaveManualStop(false);
            m_stopPending = false;
            m_process.ResetRestartCount();
            m_process.Start();
            break;
        case 2:
            btl::LogInfo("Received request to restart handler %s.", m_name.c_str());
            SaveManualStop(false);
            m_stopPending = false;
            if (!m_restartPending) {
                m_restartPending = true;
                m_restartWait = 0;
            } else {
                m_restartWait = StopTime_ms() / 1000;
            }
            m_process.ResetRestartCount();
            m_process.Restart(StopMessage(), btl::GetTickCount(), StopTime_ms());
            break;
        default:
            break;
    }
}

void CHandlerProc::SaveManualStop(bool stopped) {
    m_manualStop = stopped;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(m_name), true,
                                true);
        key.WriteBool(stopped ? 1 : 0, "ManualStop");
    } catch (const btl::RegCantWriteException&) {
        btl::LogErr("Failed to write handler %s stopped state to registry.", m_name.c_str());
    } catch (const btl::RegException&) {
    }
}

void CHandlerProc::OnProcessStarted() {
    btl::LogInfo("Successfully started handler %s", m_name.c_str());
    SendStatus(true);
    m_restartPending = false;
    m_restartWait = 0;
}

void CHandlerProc::OnProcessStartFailed(const char* text) {
    btl::LogErr("Failed to start handler %s, please check installation [%s]", m_name.c_str(), text);
    SendStatus(false);
}

void CHandlerProc::OnProcessAborted(uint32_t) {
    btl::LogErr(
        "Handler %s aborted. Please see log file for details. %s will not be restarted. "
        "Contribution from this handler halted.Please contact technical support immediately.",
        m_name.c_str(), m_name.c_str());
    if (!IsThreadStopping()) SendStatus(false);
}

bool CHandlerProc::OnProcessFatalError(uint32_t) {
    if (IsThreadStopping()) {
        btl::LogErr(
            "Handler %s experienced a fatal error whilst shutting down. Please see log file for "
            "details.",
            m_name.c_str());
        return false;
    }
    const bool restart = m_process.GetRestartCount() <= c_dailyRestartLimit;
    if (restart) {
        btl::LogErr(
            "Handler %s experienced a fatal error. Please see log file for details. It will be "
            "restarted shortly.",
            m_name.c_str());
    } else {
        btl::LogErr(
            "Handler %s experienced a fatal error. Please see log file for details. The handler "
            "has exceeded the maximum number of daily restarts (%d). Please manually restart "
            "from the Status Tool.",
            m_name.c_str(), c_dailyRestartLimit);
    }
    SendStatus(false);
    return restart;
}

bool CHandlerProc::OnProcessUnexpectedStop(uint32_t exitCode) {
    const bool restart = m_process.GetRestartCount() <= c_dailyRestartLimit;
    if (restart) {
        btl::LogErr(
            "Handler %s unexpectedly stopped with exit code %u. It will be restarted "
            "shortly.",
            m_name.c_str(), exitCode);
    } else {
        btl::LogErr(
            "Handler %s unexpectedly stopped with exit code %u. The handler has exceeded the "
            "maximum number of daily restarts (%d). Please manually restart from the Status Tool.",
            m_name.c_str(), exitCode, c_dailyRestartLimit);
    }
    SendStatus(false);
    return restart;
}

void CHandlerProc::OnProcessStopped(uint32_t exitCode) {
    btl::LogInfo("Handler %s stopped with exit code %u.", m_name.c_str(), exitCode);
    if (!IsThreadStopping()) SendStatus(false);
}

void CHandlerProc::Send(uint32_t type, const std::function<void(CKernelMsg&)>& fill) {
    CApplication* app = CApplication::Instance();
    CKernelMsg* message = app->GetMsgPool().Get();
    fill(*message);
    message->SetType(type);
    message->SetId(static_cast<uint32_t>(m_id));
    app->GetInterTaskRouter().Post(0, 0, message);
}

void CHandlerProc::SendStatus(bool running) {
    Send(CKernelMsg::eProcessRunning, [&](CKernelMsg& m) { m.SetByte(running ? 1 : 0); });
    const uint32_t count = static_cast<uint32_t>(m_process.GetRestartCount());
    Send(CKernelMsg::eRestartCount, [&](CKernelMsg& m) { m.SetUInt32(count); });
}

void CHandlerProc::SendScheduleTexts() {
    Send(CKernelMsg::eScheduledResume,
         [&](CKernelMsg& m) { m.SetText(m_schedule.m_resumeText.c_str()); });
    Send(CKernelMsg::eScheduledStop,
         [&](CKernelMsg& m) { m.SetText(m_schedule.m_stopText.c_str()); });
}
