#pragma once

// A waitable timer: a kernel object that becomes signalled at its due time and then once per
// period. An auto-reset timer is reset again by the wait it satisfies (an event manager then
// calls its sink once per expiry, expiries it missed meanwhile counting as one); a manual-reset
// one stays signalled until it is set again. Built on a CLOCK_MONOTONIC timerfd.
//
// Failures throw the waitable-timer exceptions of BTLException.h, built right after the
// failing call. The timer is used on the thread of the event manager that waits on it; it must
// be unregistered from that event manager before it is destroyed.

#include <cstdint>

#include "Brantel/BTLKernelObject.h"

namespace btl {

struct SECURITY_ATTRIBUTES;  // never defined: callers pass null

class BTLWaitableTimer : public IBTLKernelObject {
public:
    // Creates the timer, not armed. A name only let Windows processes share a timer; no
    // process here shares one, so it is ignored. Throws BTLWTmrCreateException.
    explicit BTLWaitableTimer(bool manualReset = false, const char* name = nullptr,
                              SECURITY_ATTRIBUTES* attributes = nullptr);
    ~BTLWaitableTimer() override;
    BTLWaitableTimer(const BTLWaitableTimer&) = delete;
    BTLWaitableTimer& operator=(const BTLWaitableTimer&) = delete;

    // Arms the timer and makes it non-signalled. `dueTime` in 100-nanosecond units: negative
    // for a time relative to now, positive for an absolute time (UTC since 1601-01-01); a due
    // time that has passed fires at once. `periodMs` 0 fires once, else every periodMs after
    // the due time. `resume` (leave power saving) has no meaning here. Throws
    // BTLWTmrSetException (EINVAL for a negative period).
    void Set(int64_t dueTime, int32_t periodMs, bool resume);
    // Disarms the timer; a signalled timer stays signalled. Throws BTLWTmrCancelException.
    void Cancel();

    HANDLE GetHandle() const override { return fd_; }
    BTLSignalState ConsumeSignal() const override;

private:
    HANDLE fd_ = kInvalidHandle;
    bool manualReset_ = false;
};

}  // namespace btl
