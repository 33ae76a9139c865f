#pragma once

// A child process that runs a function of the test binary itself (fork without exec), for
// tests that need several real processes working on the same files. The child ends with the
// function's result (99 when it throws) and never returns into the test framework. A child
// still running when the object goes away is killed and reaped.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace plexaro::testing {

class ForkedChild {
public:
    explicit ForkedChild(const std::function<int()>& body) {
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            int rc = 99;
            try {
                rc = body();
            } catch (...) {
            }
            ::_exit(rc);
        }
    }
    ~ForkedChild() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    pid_t Pid() const { return pid_; }

    // The exit code (128 + signal number when a signal ended it), or nothing at the time-out.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!reaped_) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return code_;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int code_ = -1;
};

}  // namespace plexaro::testing
