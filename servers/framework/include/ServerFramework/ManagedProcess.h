#pragma once

// A supervised child process. CManagedProcess launches the child, asks it to stop (the stop
// request signal with the caller's two values), restarts it, terminates it, and, when the child
// ends, classifies its exit status and tells its owner, who decides on restarts:
//
//   128 or 127 (failed to initialise; 127 is exec's or the loader's missing library)
//                      -> OnProcessStartFailed("Process failed to initialize correctly. ...")
//   237 (abort)        -> OnProcessAborted, no restart
//   173 (fatal)        -> restart count + 1, restarted when OnProcessFatalError says so
//   176 (restart me)   -> OnProcessStopped, always restarted, count unchanged
//   anything else, a death by signal included: by restart mode (after Stop: OnProcessStopped;
//   after Restart: OnProcessStopped and relaunch; unasked: count + 1 and relaunch when
//   OnProcessUnexpectedStop says so)
//
// Exit statuses compare by their low byte, as the operating system passes them on.
//
// Threads: everything runs on the thread of the sink's event manager, which also watches the
// child. That thread must live until shutdown: a child is killed when its creating thread ends.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLKernelObject.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ServerFramework/BTLProcess.h"

class IManagedProcessSink {
public:
    virtual btl::BTLEventManager* GetEventManager() = 0;
    virtual void OnProcessStarted() = 0;
    virtual void OnProcessStartFailed(const char* text) = 0;
    virtual void OnProcessAborted(uint32_t exitCode) = 0;
    // true: restart the child.
    virtual bool OnProcessFatalError(uint32_t exitCode) = 0;
    // true: restart the child.
    virtual bool OnProcessUnexpectedStop(uint32_t exitCode) = 0;
    virtual void OnProcessStopped(uint32_t exitCode) = 0;

protected:
    ~IManagedProcessSink() = default;
};

// "Exit Code = [0x%x]", followed by " (SIGKILL)" and the like when `signal` ended the process.
std::string FormatExitCodeText(uint32_t code, int signal = 0);

class CManagedProcess : public btl::IBTLEventManagerSink {
public:
    enum ERestartMode : uint32_t {
        eNoRestart = 0,
        eRestartOnUnexpectedStop = 1,
        eRestartAfterStop = 2,
    };

    CManagedProcess() = default;
    // Deletes any remaining process object (a running child is killed with a warning). The
    // owner ends supervision (Terminate or Kill) first.
    ~CManagedProcess();
    CManagedProcess(const CManagedProcess&) = delete;
    CManagedProcess& operator=(const CManagedProcess&) = delete;

    // The program and its arguments (argv after the program path); `sink` is not owned.
    void SetCommand(const std::string& path, const std::vector<std::string>& args,
                    IManagedProcessSink* sink);

    // Launches the child when none exists.
    void Start();
    // With a child: stop requested, no restart, and the stop request (param1, param2) is sent.
    // `message` names the request as the child knows it; the signal stands for it here.
    void Stop(uint32_t message, uint32_t param1, uint32_t param2);
    // Without a child: launches at once. With one: stop requested, restart after the stop, and
    // the stop request is sent.
    void Restart(uint32_t message, uint32_t param1, uint32_t param2);
    // Ends the child at once, waiting at most `wait_ms` for it; no sink call follows.
    void Terminate(uint32_t wait_ms);
    // As Terminate with no wait, leaving the restart mode as it is.
    void Kill();

    bool IsRunning() const;
    bool IsStopping() const { return m_stopRequested; }
    int32_t GetRestartCount() const { return m_restartCount; }
    void ResetRestartCount() { m_restartCount = 0; }
    uint32_t GetRestartMode() const { return m_restartMode; }
    // The child's process ID; 0 without a child.
    uint32_t GetProcessId() const { return m_process ? m_process->GetProcessId() : 0; }
    // The signal that ended the last child (0 when it exited), for FormatExitCodeText.
    int GetLastExitSignal() const { return m_lastExitSignal; }

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

private:
    void Launch();
    void EndSupervision(uint32_t wait_ms);

    IManagedProcessSink* m_sink = nullptr;
    std::string m_path;
    std::vector<std::string> m_args;
    std::unique_ptr<btl::BTLProcess> m_process;
    uint32_t m_restartMode = eNoRestart;
    int32_t m_restartCount = 0;
    bool m_stopRequested = false;
    int m_lastExitSignal = 0;
};
