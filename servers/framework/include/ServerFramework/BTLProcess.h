#pragma once

// A child process and its handle. The handle is a pidfd: readable once the child has ended, so
// an event manager can wait for the end. Reading the exit code reaps the child.
//
// The child runs in a process group of its own, with every signal unblocked and at its default
// action, and gets SIGKILL when the thread that created it ends (so create children only on
// threads that live until shutdown).
//
// Threads: one owner thread; SendStopRequest and Terminate may come from any thread.

#include <Brantel/BTLChildProcess.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLKernelObject.h>

#include <cstdint>
#include <string>
#include <vector>

namespace btl {

class BTLProcess : public IBTLKernelObject {
public:
    // The exit code of a process that is still running.
    static constexpr uint32_t c_stillActive = 259;

    BTLProcess() = default;
    // Close.
    ~BTLProcess() override;
    BTLProcess(const BTLProcess&) = delete;
    BTLProcess& operator=(const BTLProcess&) = delete;

    // Starts `path` with argv {path, args...}, the environment `env` (null: this process's) and
    // the current directory `dir` (null: this process's). Throws BTLProcessBadArgsException for
    // a null path and BTLProcessCreateException (with the system's text for the error) when the
    // program cannot be started, including when exec fails; nothing is left running then.
    void Create(const char* path, const std::vector<std::string>* args, const char* const* env,
                const char* dir);
    // With a running child: warns "BTLProcess::Close called on running process." and kills it.
    // Reaps the child and closes the handle.
    void Close();

    HANDLE GetHandle() const override { return m_child.GetHandle(); }
    uint32_t GetProcessId() const { return m_child.GetProcessId(); }
    bool HasHandle() const { return m_child.IsStarted(); }

    // c_stillActive while the child runs; its exit status once it has ended (for a death by
    // signal, 128 + the signal number, with GetExitSignal telling the signal). false without a
    // handle.
    bool GetExitCode(uint32_t& code) const;
    // The signal that ended the child; 0 while it runs or when it exited.
    int GetExitSignal() const { return m_child.HasEnded() ? m_child.GetExitSignal() : 0; }

    // Ends the child at once (SIGKILL; the exit code cannot be chosen here). false when there
    // is no child or it has ended.
    bool Terminate();
    // Waits at most `timeout_ms` for the child to end; true when it has.
    bool Wait(uint32_t timeout_ms) const;
    // Sends the stop request: SIGRTMIN with the value (param1 << 32) | param2. false (errno
    // set) when it cannot be sent.
    bool SendStopRequest(uint32_t param1, uint32_t param2) const;

private:
    BTLChildProcess m_child;
    bool m_terminated = false;
};

}  // namespace btl
