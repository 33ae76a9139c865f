#pragma once

// An event: a kernel object that is signalled by Set and non-signalled by Reset. A
// manual-reset event stays signalled until Reset; an auto-reset one is reset again by the wait
// it satisfies (one waiter per Set). Setting a signalled event changes nothing.
//
// Unnamed events are eventfds. A named event can be opened by another process of the same
// user: it is a FIFO in the folder of named objects (see BTLNamedObjects.h), removed again by
// the process that created it when that process closes it. Whoever opens a named event by name
// chooses its reset kind with Open's manualReset flag.
//
// Failures throw the event exceptions of BTLException.h, built right after the failing call.
// The object is used by one thread at a time; Set may come from any thread.

#include <cstdint>
#include <string>

#include "Brantel/BTLKernelObject.h"

namespace btl {

class BTLEvent : public IBTLKernelObject {
public:
    BTLEvent() = default;
    ~BTLEvent() override;
    BTLEvent(const BTLEvent&) = delete;
    BTLEvent& operator=(const BTLEvent&) = delete;

    // Creates the event (opens it when `name` exists already). Throws BTLEvtCreateException.
    void Create(bool manualReset, bool initiallySignalled, const char* name);
    // Opens a named event. `desiredAccess` and `inherit` have no meaning here. Throws
    // BTLEvtOpenException (errno ENOENT when no such event exists).
    void Open(const char* name, uint32_t desiredAccess, bool inherit, bool manualReset = false);

    // Throws BTLEvtSetException / BTLEvtResetException.
    void Set();
    void Reset();

    // Whether the event is signalled now, without taking the signal.
    bool IsSignalled() const;

    HANDLE GetHandle() const override { return fd_; }
    BTLSignalState ConsumeSignal() const override;

private:
    void Close();

    HANDLE fd_ = kInvalidHandle;
    bool manualReset_ = false;
    bool fifo_ = false;
    std::string createdPath_;  // the FIFO this object created and removes again
};

}  // namespace btl
