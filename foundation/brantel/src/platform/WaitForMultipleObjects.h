#pragma once

// The waiter of an event manager: a level-triggered epoll set of up to 63 descriptors, each
// registered under a 64-bit cookie, plus the home thread's message queue and a wake-up eventfd.
//
// Fair rotation: a wait reports one ready descriptor, the first one found from the start index
// on in registration order, and the start index then moves past it. Descriptors that stay
// ready are therefore served in turn. The message queue is one more member of that rotation
// (placed after the registrations), so that neither messages nor objects can starve the other.
//
// An object whose handle is a BTLFdWatch's may be registered with that watch: its descriptor
// then sits in this epoll set itself (under the handle's number, so the rotation is the same),
// which spares each wake-up the watch's nested set.
//
// Registration changes take effect at once in the epoll set (from any thread); the working
// copy of the registration list that positions ready descriptors in the rotation is rebuilt at
// the next wait, and a change from another thread wakes the home thread for it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Brantel/BTLFdWatch.h"
#include "Brantel/BTLKernelObject.h"

namespace btl::platform {
class ThreadMessageQueue;
}

namespace btl {

class BTLWaitForMultipleObjects {
public:
    static constexpr size_t kMaxHandles = 63;
    // Wait result: input waits in the home thread's message queue.
    static constexpr uint32_t kInputAvailable = 1;

    // Throws BTLEvtCreateException when the epoll set or the wake-up event cannot be created.
    BTLWaitForMultipleObjects();
    virtual ~BTLWaitForMultipleObjects();
    BTLWaitForMultipleObjects(const BTLWaitForMultipleObjects&) = delete;
    BTLWaitForMultipleObjects& operator=(const BTLWaitForMultipleObjects&) = delete;

    // false when the handle is registered already, 63 are registered, or epoll refuses it.
    // With `watch` (whose handle `handle` is) the watched descriptor is waited on directly
    // where the watch allows it, otherwise the handle.
    bool RegisterObject(HANDLE handle, uint64_t cookie, const BTLFdWatch* watch = nullptr);
    // false when the handle is not registered.
    bool UnregisterObject(HANDLE handle);
    bool IsRegisteredObject(HANDLE handle);

    // Waits at most `milliseconds` (kInfinite: no limit); home thread only. Returns
    // kWaitObject0 with `cookie` set for a ready descriptor, kInputAvailable when a message
    // waits (only with `withMessages`), kWaitTimeout, kWaitIoCompletion (woken for a
    // registration change or a signal), or kWaitFailed. `wakeMask` is accepted for the
    // Windows signature and ignored: every message counts.
    uint32_t Wait(uint32_t milliseconds, uint64_t& cookie, bool withMessages, uint32_t wakeMask);

    // The thread of the first Wait; 0 before.
    uint32_t GetHomeThreadId() const { return homeThreadId_.load(); }

private:
    enum WorkingState : int { kCurrent = 0, kRebuild = 1, kRebuildChecked = 2 };

    void BuildWorkingData();
    void WakeHomeThread();
    void SetQueueArmed(bool armed);
    bool FindRegistered(HANDLE handle, uint64_t& cookie);
    // Takes registration `index` out of the epoll set and the lists; under the lock.
    void RemoveAt(size_t index);
    // Serves one member of the ready set; kWaitTimeout when none is left to serve.
    uint32_t PickReady(bool withMessages, uint64_t& cookie);
    // Position of `handle` in the working data; count_ when it is not there.
    uint32_t WorkingIndexOf(HANDLE handle) const;

    std::atomic<uint32_t> homeThreadId_{0};
    std::shared_ptr<platform::ThreadMessageQueue> queue_;
    bool queueArmed_ = false;

    std::mutex lock_;
    std::vector<HANDLE> handles_;
    std::vector<uint64_t> cookies_;
    // Per registration: the watch's link when its descriptor is waited on directly.
    std::vector<std::shared_ptr<BTLFdWatch::LoopLink>> links_;
    std::atomic<int> state_{kRebuild};

    // Working data, home thread only: the registrations as of the last rebuild. The rotation
    // has count_ + 1 places; the last one is the message queue.
    std::array<HANDLE, kMaxHandles> workHandles_{};
    std::array<uint64_t, kMaxHandles> workCookies_{};
    uint32_t start_ = 0;
    uint32_t count_ = 0;
    // Open-addressing table from handle to working position, rebuilt with the working data.
    static constexpr size_t kIndexSlots = 128;
    std::array<HANDLE, kIndexSlots> indexHandles_{};
    std::array<uint8_t, kIndexSlots> indexPositions_{};
    // What the last epoll_wait reported and no turn has served yet (home thread only): the
    // next turns pick from it, in rotation, before the thread waits again.
    std::array<uint64_t, kMaxHandles + 2> ready_{};
    int readyCount_ = 0;

    int epollFd_ = -1;
    int wakeFd_ = -1;
};

}  // namespace btl
