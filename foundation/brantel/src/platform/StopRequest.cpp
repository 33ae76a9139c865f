#include "Brantel/BTLStopRequest.h"

#include <signal.h>

#include <cerrno>
#include <cstdint>

#include "Brantel/BTLTick.h"

namespace btl {

int SendStopRequestAt(pid_t pid, uint32_t sentTick, uint32_t allowedMs) {
    sigval value{};
    value.sival_ptr =
        reinterpret_cast<void*>(static_cast<uintptr_t>(EncodeStopRequest(sentTick, allowedMs)));
    return ::sigqueue(pid, SIGRTMIN, value) == 0 ? 0 : errno;
}

int SendStopRequest(pid_t pid, uint32_t allowedMs) {
    return SendStopRequestAt(pid, GetTickCount(), allowedMs);
}

}  // namespace btl
