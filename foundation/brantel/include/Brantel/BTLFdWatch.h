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

#include <atomic>
#include <cstdint>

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

private:
    bool Modify(bool write);

    int epollFd_ = -1;
    int fd_ = -1;
    std::atomic<bool> writeArmed_{false};
};

}  // namespace btl
