#pragma once

// The end of another process as a kernel object: a pidfd, readable once the process has
// ended (also before its parent reaps it).

#include <sys/types.h>

#include "Brantel/BTLKernelObject.h"

namespace btl::platform {

class PidWatch : public IBTLKernelObject {
public:
    // Watches `pid`. IsValid() is false (errno set) when the process does not exist (ESRCH)
    // or the system has no pidfds.
    explicit PidWatch(pid_t pid);
    ~PidWatch() override;
    PidWatch(const PidWatch&) = delete;
    PidWatch& operator=(const PidWatch&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    pid_t GetPid() const { return pid_; }
    HANDLE GetHandle() const override { return fd_; }

private:
    pid_t pid_;
    int fd_;
};

}  // namespace btl::platform
