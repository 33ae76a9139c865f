#pragma once

// Signals as kernel objects: the stand-in for the named events and thread messages by which
// one process asks another to act (quit, dump, stop). The signals are blocked in every thread
// (BlockProcessSignals, called by main before it starts any thread, so that every thread
// inherits the mask) and read through a signalfd, which an event manager waits on like any
// other object.
//
// Threads: a watch belongs to the thread of the event manager that waits on it.

#include <signal.h>

#include <cstdint>
#include <initializer_list>

#include "Brantel/BTLKernelObject.h"

namespace btl {

// Blocks `signals` in the calling thread; threads it starts later inherit the mask. Returns
// false (errno set) when the mask cannot be changed.
bool BlockProcessSignals(std::initializer_list<int> signals);

// Blocks `signals` in the calling thread while the object lives, so that the threads started
// meanwhile inherit the mask, and puts the thread's earlier mask back when it goes. Throws
// BTLEvtCreateException when the mask cannot be changed. Made and destroyed on one thread.
class BTLScopedSignalBlock {
public:
    explicit BTLScopedSignalBlock(std::initializer_list<int> signals);
    ~BTLScopedSignalBlock();
    BTLScopedSignalBlock(const BTLScopedSignalBlock&) = delete;
    BTLScopedSignalBlock& operator=(const BTLScopedSignalBlock&) = delete;

private:
    sigset_t m_previous{};
};

class BTLSignalWatch : public IBTLKernelObject {
public:
    // Watches `signals` (which the caller has blocked). Throws BTLEvtCreateException when the
    // signalfd cannot be made.
    explicit BTLSignalWatch(std::initializer_list<int> signals);
    ~BTLSignalWatch() override;
    BTLSignalWatch(const BTLSignalWatch&) = delete;
    BTLSignalWatch& operator=(const BTLSignalWatch&) = delete;

    HANDLE GetHandle() const override { return m_fd; }
    // Takes one pending signal; eNotSignalled when none was left.
    BTLSignalState ConsumeSignal() const override;

    // The signal taken by the last ConsumeSignal, and the value it was sent with (sigqueue).
    int GetLastSignal() const { return m_lastSignal; }
    uint64_t GetLastValue() const { return m_lastValue; }

private:
    HANDLE m_fd = kInvalidHandle;
    mutable int m_lastSignal = 0;
    mutable uint64_t m_lastValue = 0;
};

}  // namespace btl
