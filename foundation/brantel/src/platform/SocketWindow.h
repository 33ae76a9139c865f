#pragma once

// The hidden window of a window-message socket: a message target on the thread that created
// the socket. A window outlives its socket until the messages already queued for it have been
// dispatched (they are dropped), since a queued message cannot be taken back; the window of a
// thread that never dispatches again stays (a few bytes).

#include <cstdint>

#include "Brantel/BTLMessageQueue.h"

namespace btl {
class BTLIpcSocketWinBase;
}

namespace btl::platform {

class SocketWindow final : public IBTLMessageTarget {
public:
    // A window for `owner` on the calling thread, whose message queue it creates. Throws
    // BTLEvtCreateException when the queue cannot be created.
    explicit SocketWindow(BTLIpcSocketWinBase* owner);
    SocketWindow(const SocketWindow&) = delete;
    SocketWindow& operator=(const SocketWindow&) = delete;

    uint32_t GetThreadId() const { return m_threadId; }

    // Called by the owner as it goes: from now on messages are dropped, and the window deletes
    // itself once every message posted before has been dispatched (at once when its thread has
    // no queue left).
    void Destroy();

    // The window procedure: a socket notice goes to the owner; anything else, or a notice for
    // a window without owner, is dropped.
    void OnMessage(const MSG& message) override;

private:
    ~SocketWindow() = default;

    BTLIpcSocketWinBase* m_pOwner;
    uint32_t m_threadId;
};

}  // namespace btl::platform
