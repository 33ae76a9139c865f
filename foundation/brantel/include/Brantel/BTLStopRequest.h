#pragma once

// The stop request a supervisor sends to a program it runs, and the kernel object on which the
// program waits for it.
//
// The request is SIGRTMIN sent with sigqueue; its value carries the sender's tick count when it
// sent the request in the high 32 bits and the milliseconds the program is allowed for stopping
// in the low 32 bits. A plain SIGTERM (an operator's kill, systemd) is also a stop request; it
// carries no values, and the receiver chooses the time it allows itself.
//
// BTLStopRequestSignal blocks both signals for the calling thread (threads it starts later
// inherit the mask) and reads them through a signalfd, so that they arrive as an ordinary
// object of the event loop instead of interrupting the program. Create it on the main thread
// before any other thread starts. Its destructor restores the previous signal mask.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>

#include "Brantel/BTLKernelObject.h"

namespace btl {

struct BTLStopRequest {
    bool fromSupervisor = false;  // SIGRTMIN with values; false for SIGTERM
    uint32_t sentTick = 0;        // sender's GetTickCount when it sent the request
    uint32_t allowedMs = 0;       // milliseconds the program is given
};

constexpr uint64_t EncodeStopRequest(uint32_t sentTick, uint32_t allowedMs) {
    return (static_cast<uint64_t>(sentTick) << 32) | allowedMs;
}

// Sends the stop request to `pid` with the current tick count. Returns 0, or the errno of
// sigqueue.
int SendStopRequest(pid_t pid, uint32_t allowedMs);
// The same with a given sent tick (for a supervisor that measures from an earlier moment).
int SendStopRequestAt(pid_t pid, uint32_t sentTick, uint32_t allowedMs);

class BTLStopRequestSignal : public IBTLKernelObject {
public:
    // Throws BTLEvtCreateException when the signalfd cannot be created.
    BTLStopRequestSignal();
    ~BTLStopRequestSignal() override;
    BTLStopRequestSignal(const BTLStopRequestSignal&) = delete;
    BTLStopRequestSignal& operator=(const BTLStopRequestSignal&) = delete;

    HANDLE GetHandle() const override { return fd_; }
    // Reads the signals that have arrived; eNotSignalled when none had.
    BTLSignalState ConsumeSignal() const override;
    // The oldest request read and not yet taken; false when there is none.
    bool Take(BTLStopRequest& request);

private:
    HANDLE fd_ = kInvalidHandle;
    mutable std::deque<BTLStopRequest> pending_;
    sigset_t previousMask_{};
};

}  // namespace btl
