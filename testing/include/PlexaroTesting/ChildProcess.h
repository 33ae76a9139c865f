#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plexaro::testing {

// One child process started by a test: a program, or a function of the test binary itself
// (fork without exec, for tests that need several real processes on the same files or kernel
// objects). The child is killed (SIGKILL) and reaped on destruction if it is still running, so
// a failing test never leaves a process behind.
class ChildProcess {
public:
    // Starts `program` with `args` (argv[0] is the program). Throws std::runtime_error when
    // the process cannot be started. The child's standard output and error are inherited.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    // Forks and runs `body` in the child, which ends with its result (99 when it throws) and
    // never returns into the test framework. Throws std::runtime_error when fork fails.
    explicit ChildProcess(const std::function<int()>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The child's process ID.
    int Pid() const { return pid_; }

    // Waits for the child to end, at most `timeout`. Returns its exit code, or 128 + signal
    // number when a signal ended it; std::nullopt when it is still running at the time-out.
    // Once the child is reaped, every later call returns the same code.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

    // Sends a signal to the child.
    void Signal(int signo);

    // Kills the child and reaps it.
    void Kill();

private:
    int pid_ = -1;
    bool reaped_ = false;
    std::optional<int> code_;
};

}  // namespace plexaro::testing
