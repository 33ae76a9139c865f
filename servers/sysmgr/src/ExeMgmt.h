#pragma once

// One supervised server process of the System Manager: starts it, logs what happens to it,
// decides on restarts (at most 25 a local day) and publishes its state to the status task.
//
// Threads: created, used and destroyed on the pool thread of its owning task; the process is
// watched by that thread's event manager.

#include <ServerFramework/ManagedProcess.h>
#include <ServerFramework/TaskAdapter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SysMgrMsg.h"

class IExeMgmtSink {
public:
    virtual void OnProcessEnded(uint32_t exitCode) = 0;

protected:
    ~IExeMgmtSink() = default;
};

class CExeMgmt : public IManagedProcessSink {
public:
    static constexpr int32_t c_maxDailyRestarts = 25;

    // `task` and `sink` (may be null) are not owned and outlive this object.
    CExeMgmt(const std::string& displayName, CTaskAdapter* task, CSysMgrMsgRouter& router,
             uint32_t processIndex, IExeMgmtSink* sink);
    ~CExeMgmt();
    CExeMgmt(const CExeMgmt&) = delete;
    CExeMgmt& operator=(const CExeMgmt&) = delete;

    void Start(const std::string& path, const std::vector<std::string>& args);
    // Asks the running server to quit (SIGTERM) and clears the restart mode.
    void Stop();
    // Asks the running server to quit and starts it again once it has ended; starts it at once
    // when none runs.
    void Restart();
    // Starts the server when none runs.
    void StartAgain();
    // Kills the server at once, waiting up to `wait_ms` for it; no event follows.
    void Terminate(uint32_t wait_ms);

    bool IsRunning() const { return m_process.IsRunning(); }
    uint32_t GetProcessId() const { return m_process.GetProcessId(); }
    const std::string& GetDisplayName() const { return m_displayName; }
    CManagedProcess& GetProcess() { return m_process; }

    // The one-second step: new-day reset of the restart count, then publish.
    void OnTimer();
    void Publish();

    btl::BTLEventManager* GetEventManager() override;
    void OnProcessStarted() override;
    void OnProcessStartFailed(const char* text) override;
    void OnProcessAborted(uint32_t exitCode) override;
    bool OnProcessFatalError(uint32_t exitCode) override;
    bool OnProcessUnexpectedStop(uint32_t exitCode) override;
    void OnProcessStopped(uint32_t exitCode) override;

private:
    bool IsTaskStopping() const;
    void Post(uint32_t type, CSysMgrMsg* message);
    void SendQuit();

    CManagedProcess m_process;
    std::string m_displayName;
    CTaskAdapter* m_task;
    CSysMgrMsgRouter& m_router;
    uint32_t m_processIndex;
    IExeMgmtSink* m_sink;
    int m_dayOfMonth;
    uint32_t m_lastTimeTick = 0;
};

// Local day of month now.
int LocalDayOfMonth();
