#include "platform/PidWatch.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace btl::platform {

PidWatch::PidWatch(pid_t pid) : pid_(pid) {
    // Through syscall(): the C library of the oldest supported systems has no wrapper.
    fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

PidWatch::~PidWatch() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace btl::platform
