#pragma once

// The supervision of one handler process: the "Handler Process" task (task ID 3) starts
// "<Kernel folder>/<class>Hand <ID> <name>", restarts it after a crash within 25 restarts a
// day, asks it to stop and enforces the stop time, carries out the start, stop and restart
// commands (CKernelMsg type 7 on inter-task group 1, endpoint = handler ID), keeps an
// operator's stop in the registry ("ManualStop" under the handler's key), applies the run
// schedule, and reports each second to the Kernel status task (group 0) whether the process
// runs and how often it was restarted today.
//
// Threads: constructed on the thread that applies the first configuration; everything else
// runs on the task's pool thread.

#include <Brantel/BTLClock.h>
#include <ServerFramework/KernelMsg.h>
#include <ServerFramework/ManagedProcess.h>
#include <ServerFramework/TaskAdapter.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Schedule.h"

class CConfigManager;

// Local time as the schedule and the daily count see it.
struct LocalTime {
    int dayOfMonth;
    int dayOfWeek;  // 0 Sunday .. 6 Saturday
    int hour;
    int minute;
};
// The local time of `clock`'s wall-clock reading.
LocalTime LocalTimeOf(const btl::IClock& clock);

inline constexpr uint32_t c_handlerProcTaskId = 3;
inline constexpr int32_t c_dailyRestartLimit = 25;

class CHandlerProc : public ITaskAdapterImpl,
                     public IManagedProcessSink,
                     public itm::ITaskMsgEpSink<CKernelMsg> {
public:
    // Loads the manual-stop flag and takes the schedule; the caller then calls Submit. The
    // program lies in `programFolder` (empty: the Kernel's own folder). The run schedule and
    // the daily restart count follow the local time of `clock` (borrowed; it must outlive the
    // task).
    CHandlerProc(const std::string& name, const std::string& handlerClass, int32_t id,
                 CConfigManager& configManager,
                 const btl::IClock& clock = btl::SystemClock(),
                 const std::string& programFolder = {});
    ~CHandlerProc();
    CHandlerProc(const CHandlerProc&) = delete;
    CHandlerProc& operator=(const CHandlerProc&) = delete;

    // Hands the task to the application's thread pool.
    void Submit(thrdpool::CThreadPool& pool);

    void OnStart(CTaskAdapter* adapter) override;
    void OnStop(uint32_t grace_ms) override;
    void OnThreadExit() override;
    void OnTimer() override;

    btl::BTLEventManager* GetEventManager() override;
    void OnProcessStarted() override;
    void OnProcessStartFailed(const char* text) override;
    void OnProcessAborted(uint32_t exitCode) override;
    bool OnProcessFatalError(uint32_t exitCode) override;
    bool OnProcessUnexpectedStop(uint32_t exitCode) override;
    void OnProcessStopped(uint32_t exitCode) override;

    void OnTaskMsgs(itm::TTaskMsgEp<CKernelMsg>* endpoint, uint32_t count) override;

private:
    bool IsThreadStopping() const;
    void HandleCommand(uint32_t command);
    void ApplySchedule(const LocalTime& now);
    void RequestStop();
    void SaveManualStop(bool stopped);
    void SendStatus(bool running);
    void SendScheduleTexts();
    void Send(uint32_t type, const std::function<void(CKernelMsg&)>& fill);

    CTaskAdapter* m_task = nullptr;
    CManagedProcess m_process;
    std::string m_name;
    std::string m_class;
    std::string m_programFolder;
    int32_t m_id;
    CConfigManager& m_configManager;
    const btl::IClock& m_clock;
    CSchedule m_schedule;
    bool m_manualStop = false;
    int m_day = 0;
    uint32_t m_scheduledStopWait = 0;
    bool m_restartPending = false;
    uint32_t m_restartWait = 0;
    // Seconds since an operator's stop was asked of a process that still runs.
    bool m_stopPending = false;
    uint32_t m_stopWait = 0;
    std::unique_ptr<CKernelMsgEp> m_endpoint;
};
