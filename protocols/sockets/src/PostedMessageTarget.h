#pragma once

// The target of the messages a GCSocket posts to itself: 0x43A for its derived classes, and the
// socket's own delayed retry of an accept. It outlives the socket until every message posted
// to it has been dispatched, since a queued message cannot be taken back; those that arrive
// after the socket has gone are dropped.

#include <cstdint>

#include "Brantel/BTLMessageQueue.h"

class GCSocket;

namespace plexaro::sockets {

// Message of the delayed accept retry, wParam the listening socket.
inline constexpr uint32_t kAcceptRetryMessage = btl::WM_USER + 59;

class PostedMessageTarget final : public btl::IBTLMessageTarget {
public:
    // A target on the calling thread, which must have a message queue.
    explicit PostedMessageTarget(GCSocket* owner);
    PostedMessageTarget(const PostedMessageTarget&) = delete;
    PostedMessageTarget& operator=(const PostedMessageTarget&) = delete;

    // Owner's thread only. false when the thread's queue is gone.
    bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Owner's thread only: posts the message after `delay_ms` from a short-lived thread of its
    // own (which needs no file descriptor), or at once when no thread can be started.
    void PostLater(uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t delay_ms);

    // The owner goes: later messages are dropped, and the target deletes itself once the last
    // one posted has been dispatched.
    void Detach();

    void OnMessage(const btl::MSG& message) override;

private:
    ~PostedMessageTarget() = default;

    GCSocket* m_pOwner;
    uint32_t m_threadId;
    // Messages posted and not yet dispatched; touched on the owner's thread only.
    uint32_t m_nPending = 0;
};

}  // namespace plexaro::sockets
