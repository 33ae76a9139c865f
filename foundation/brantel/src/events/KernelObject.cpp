#include "Brantel/BTLKernelObject.h"

#include "platform/BlockingWaitHook.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace btl {

uint32_t WaitForObject(const IBTLKernelObject& object, uint32_t timeout_ms) {
    const HANDLE fd = object.GetHandle();
    if (fd == kInvalidHandle) {
        errno = EBADF;
        return kWaitFailed;
    }
    // Work held for the end of a turn (batched writes) is done before this thread may sleep.
    if (timeout_ms != 0) platform::BeforeBlockingWait();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int wait = -1;
        if (timeout_ms != kInfinite) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, wait);
        if (n < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        if (n == 1) {
            if (p.revents & POLLNVAL) {
                errno = EBADF;
                return kWaitFailed;
            }
            switch (object.ConsumeSignal()) {
                case BTLSignalState::eSignalled:
                    return kWaitObject0;
                case BTLSignalState::eAbandoned:
                    return kWaitAbandoned;
                case BTLSignalState::eNotSignalled:
                    break;  // someone else took it: wait on
            }
        }
        if (wait == 0) return kWaitTimeout;
    }
}

}  // namespace btl
