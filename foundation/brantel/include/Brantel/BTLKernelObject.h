#pragma once

// Waitable objects and their callbacks.
//
// A kernel object is anything an event manager can wait on. On Linux its handle is a file
// descriptor that becomes readable (or reports an error or hang-up) while the object is
// signalled; the event manager waits on it level-triggered with epoll. Objects whose signal
// is taken away by a satisfied wait (auto-reset events and timers) do that in ConsumeSignal,
// which every waiter calls on the waiting thread once the descriptor was reported ready and
// before anyone is told. Objects whose descriptor stays ready until their owner acts (sockets,
// manual-reset events, ended threads) keep the default.

#include <cstdint>

namespace btl {

// A waitable descriptor. kInvalidHandle means "none".
using HANDLE = int;
inline constexpr HANDLE kInvalidHandle = -1;

// Results of the waits, with the values Windows gives them.
inline constexpr uint32_t kWaitObject0 = 0x00000000;
inline constexpr uint32_t kWaitAbandoned = 0x00000080;
inline constexpr uint32_t kWaitIoCompletion = 0x000000C0;
inline constexpr uint32_t kWaitTimeout = 0x00000102;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFF;

// A time-out that never runs out.
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// What a ready descriptor meant, as its object sees it.
enum class BTLSignalState {
    eSignalled,     // the wait is satisfied; auto-reset kinds have taken their signal
    eNotSignalled,  // another waiter took the signal first: keep waiting
    eAbandoned,     // the wait is satisfied by an owner that died (Windows WAIT_ABANDONED)
};

class IBTLKernelObject {
public:
    virtual ~IBTLKernelObject() = default;

    // The descriptor to wait on; it must stay the same while the object is registered.
    virtual HANDLE GetHandle() const = 0;

    // Called on the waiting thread after GetHandle() was reported ready, before the sink runs.
    // Auto-reset kinds take their signal here (a non-blocking read) and answer eNotSignalled
    // when it was gone already.
    virtual BTLSignalState ConsumeSignal() const { return BTLSignalState::eSignalled; }
};

// The callbacks of an event manager for one registered object, on the event manager's
// thread. true keeps the object registered; false asks the event manager to unregister it.
class IBTLEventManagerSink {
public:
    virtual bool OnObjectSignalled(const IBTLKernelObject* object) = 0;
    virtual bool OnObjectAbandoned(const IBTLKernelObject* object) { return true; }

protected:
    ~IBTLEventManagerSink() = default;
};

// Waits for one object, at most `timeout_ms` (kInfinite: no limit), and consumes its signal as
// an event manager would. Returns kWaitObject0, kWaitAbandoned, kWaitTimeout, or kWaitFailed
// (errno tells why) when the object holds no valid descriptor.
uint32_t WaitForObject(const IBTLKernelObject& object, uint32_t timeout_ms);

}  // namespace btl
