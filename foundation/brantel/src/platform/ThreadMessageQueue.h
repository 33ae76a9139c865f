#pragma once

// The message queue of one thread: a deque under a mutex, with an eventfd that is readable
// exactly while the deque holds a message, so that the thread's event manager can wait on it
// together with its other descriptors.

#include <deque>
#include <memory>
#include <mutex>

#include "Brantel/BTLMessageQueue.h"

namespace btl::platform {

// The last message a target receives: dispatching it frees the target. A thread that ends
// with such messages still queued delivers them, so that nothing waiting for them leaks.
constexpr uint32_t kFinalTargetMessage = 0x0082;  // WM_NCDESTROY

class ThreadMessageQueue {
public:
    // Throws BTLEvtCreateException when the eventfd cannot be created.
    ThreadMessageQueue();
    ~ThreadMessageQueue();
    ThreadMessageQueue(const ThreadMessageQueue&) = delete;
    ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

    void Post(const MSG& message);
    bool Peek(MSG* message, bool remove);
    bool IsEmpty() const;
    // Readable while a message waits.
    int GetFd() const { return fd_; }

private:
    mutable std::mutex lock_;
    std::deque<MSG> messages_;
    int fd_;
};

// The calling thread's queue, created on first use; it lives until the thread ends (and as
// long as someone holds the pointer).
std::shared_ptr<ThreadMessageQueue> CurrentThreadQueue();

}  // namespace btl::platform
