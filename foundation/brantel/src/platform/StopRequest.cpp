#include "Brantel/BTLStopRequest.h"

#include <signal.h>

#include <cerrno>
#include <cstdint>

#include "Brantel/BTLTick.h"

namespace btl {

static_assert(sizeof(pid_t) == sizeof(int32_t), "process IDs are handed on as 32-bit integers");

int SendStopRequestAt(int32_t pid, uint32_t sentTick, uint32_t allowedMs) {
    sigval value{};
    value.sival_ptr =
        reinterpret_cast<void*>(static_cast<uintptr_t>(EncodeStopRequest(sentTick, allowedMs)));
    return ::sigqueue(static_cast<pid_t>(pid), SIGRTMIN, value) == 0 ? 0 : errno;
}

int SendStopRequest(int32_t pid, uint32_t allowedMs) {
    return SendStopRequestAt(pid, GetTickCount(), allowedMs);
}

}  // namespace btl
