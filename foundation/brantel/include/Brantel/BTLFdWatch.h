#pragma once

// Readiness of one descriptor (a socket, a pipe) as a kernel object.
//
// The handle is a private epoll set that watches the descriptor for input, hang-up and errors
// always, and for room to write only between ArmWrite and DisarmWrite: a writer arms it after
// a write would block and disarms it once the room came, so that a writable socket does not
// keep the event manager busy. The owner returns GetHandle() from its own GetHandle and, in
// its OnObjectSignalled, asks Ready() what the descriptor is ready for.
//
// ArmWrite and DisarmWrite may be called from any thread; a change takes effect at once, also
// for an event manager that is waiting.
//
// An event manager may also watch the descriptor itself in its own epoll set (AttachTo), which
// spares every wake-up the nested set: the watch then keeps that registration in step with
// Watch, Unwatch, ArmWrite and DisarmWrite until the manager detaches. The handle keeps
// working meanwhile for anyone else who waits on it.

#include <atomic>
#include <cstdint>
#include <memory>

#include "Brantel/BTLKernelObject.h"

namespace btl {

class BTLFdWatch {
public:
    // What Ready() reports.
    static constexpr uint32_t kReadable = 0x001;     // EPOLLIN
    static constexpr uint32_t kWritable = 0x004;     // EPOLLOUT
    static constexpr uint32_t kError = 0x008;        // EPOLLERR
    static constexpr uint32_t kHangUp = 0x010;       // EPOLLHUP
    static constexpr uint32_t kPeerClosed = 0x2000;  // EPOLLRDHUP

    // Throws BTLEvtCreateException when the epoll set cannot be created.
    BTLFdWatch();
    ~BTLFdWatch();
    BTLFdWatch(const BTLFdWatch&) = delete;
    BTLFdWatch& operator=(const BTLFdWatch&) = delete;

    // Starts watching `fd` (not owned) for input; a descriptor watched before is forgotten.
    // false (errno set) when epoll refuses it.
    bool Watch(int fd);
    // Stops watching (call it before the descriptor is closed).
    void Unwatch();

    bool ArmWrite();
    bool DisarmWrite();
    bool IsWriteArmed() const;

    // What the watched descriptor is ready for now (kReadable, kWritable while armed, kError,
    // kHangUp, kPeerClosed), without waiting; 0 when nothing.
    uint32_t Ready() const;

    HANDLE GetHandle() const { return epollFd_; }

    // The registration of the watched descriptor in an event manager's epoll set. Shared by
    // the watch and the manager, so that either may go first.
    struct LoopLink;
    // Adds the descriptor (while one is watched, and later ones) to `loopEpoll` under the
    // epoll data `data`, with the same interest as the private set. nullptr when an event
    // manager holds the watch already or epoll refuses it (errno set): wait on the handle then.
    std::shared_ptr<LoopLink> AttachTo(int loopEpoll, uint64_t data) const;
    // Takes the descriptor out of the manager's set (it may stay open) and ends the link; the
    // manager calls it when it unregisters the object or goes away. Any thread.
    static void Detach(const std::shared_ptr<LoopLink>& link);

private:
    bool Modify(bool write);
    // Applies `op` for the watched descriptor to the linked manager's set, if any; under
    // the link's lock.
    void UpdateLoop(int op, uint32_t events) const;

    int epollFd_ = -1;
    int fd_ = -1;
    std::atomic<bool> writeArmed_{false};
    std::shared_ptr<LoopLink> link_;
};

// An object whose handle is a BTLFdWatch's: an event manager may watch that descriptor itself.
class IBTLFdWatchOwner {
public:
    virtual const BTLFdWatch& GetFdWatch() const = 0;

protected:
    ~IBTLFdWatchOwner() = default;
};

}  // namespace btl
