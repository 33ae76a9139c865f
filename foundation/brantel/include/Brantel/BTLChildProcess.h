#pragma once

// A child process, started by fork and exec and owned by this object. Its handle is a pidfd:
// readable once the child has ended, so an event manager can wait for the end. Collecting the
// exit status (Reap) releases the child's process table entry.
//
// The child starts with every signal unblocked and at its default action; the options say
// whether it leads a process group of its own and whether it dies with the thread that
// created it.
//
// Threads: one owner thread; Kill may come from any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Brantel/BTLKernelObject.h"

namespace btl {

struct BTLChildProcessOptions {
    // The environment (null: this process's) and the current directory (null: this
    // process's).
    const char* const* env = nullptr;
    const char* dir = nullptr;
    // The child leads a process group of its own, so that one signal reaches it and the
    // processes it starts.
    bool ownProcessGroup = false;
    // The child gets SIGKILL when the thread that created it ends (so create such children
    // only on threads that live until shutdown).
    bool killWhenCreatorEnds = false;
};

class BTLChildProcess : public IBTLKernelObject {
public:
    BTLChildProcess() = default;
    // Runs Close.
    ~BTLChildProcess() override;
    BTLChildProcess(const BTLChildProcess&) = delete;
    BTLChildProcess& operator=(const BTLChildProcess&) = delete;

    // Starts `path` with argv {path, args...}, after closing any earlier child. Throws
    // BTLProcessCreateException (with the system's text for the error) when the program
    // cannot be started, a failed exec included; nothing is left running then.
    void Start(const char* path, const std::vector<std::string>& args,
               const BTLChildProcessOptions& options);
    // Kills a child that still runs, collects its status and closes the handle.
    void Close();

    HANDLE GetHandle() const override { return m_pidfd; }
    bool IsStarted() const { return m_pidfd >= 0; }
    // The child's process ID; 0 without a child.
    uint32_t GetProcessId() const { return m_pid > 0 ? static_cast<uint32_t>(m_pid) : 0; }

    // Collects the exit status once the child has ended; with `block` it waits for the end.
    // True once the status has been collected. A status that someone else collected first is
    // lost and reads as exit code 0.
    bool Reap(bool block) const;
    bool HasEnded() const { return m_reaped; }
    // After Reap: the exit code, or 128 + the signal number for a death by signal (with
    // GetExitSignal telling the signal, 0 otherwise).
    uint32_t GetExitCode() const { return m_exitCode; }
    int GetExitSignal() const { return m_exitSignal; }

    // Waits at most `timeout_ms` (kInfinite: no limit) for the child to end, without
    // collecting its status; true when it has ended (or there is no child).
    bool WaitForEnd(uint32_t timeout_ms) const;
    // Ends the child at once (SIGKILL). false (errno set) when the signal cannot be sent.
    bool Kill() const;

private:
    int32_t m_pid = -1;
    int m_pidfd = kInvalidHandle;
    mutable bool m_reaped = false;
    mutable uint32_t m_exitCode = 0;
    mutable int m_exitSignal = 0;
};

}  // namespace btl
