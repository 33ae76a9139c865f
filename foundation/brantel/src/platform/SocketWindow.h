#pragma once

// The hidden window of a window-message socket: a message target on the thread that created
// the socket. A window outlives its socket until the messages already queued for it have been
// dispatched (they are dropped), since a queued message cannot be taken back; the window of a
// thread that never dispatches again stays (a few bytes).

#include <cstdint>
#include <memory>

#include "Brantel/BTLMessageQueue.h"

namespace btl::platform {

// What a window hands its socket notices to: the socket object above, through this.
class ISocketNoticeSink {
public:
    virtual ~ISocketNoticeSink() = default;
    // One notice: the socket it is about (wParam) and its event word (lParam), on the
    // window's thread.
    virtual void OnSocketNotice(uintptr_t socket, intptr_t eventWord) = 0;
};

class SocketWindow final : public IBTLMessageTarget {
public:
    // A window that hands its notices to `sink` (owned), on the calling thread, whose message
    // queue it creates. Throws BTLEvtCreateException when the queue cannot be created.
    explicit SocketWindow(std::unique_ptr<ISocketNoticeSink> sink);
    SocketWindow(const SocketWindow&) = delete;
    SocketWindow& operator=(const SocketWindow&) = delete;

    uint32_t GetThreadId() const { return m_threadId; }

    // Called by the owner as it goes: the sink is released, from now on messages are dropped,
    // and the window deletes itself once every message posted before has been dispatched (at
    // once when its thread has no queue left).
    void Destroy();

    // The window procedure: a socket notice goes to the sink; anything else, or a notice for
    // a window without sink, is dropped.
    void OnMessage(const MSG& message) override;

private:
    ~SocketWindow() = default;

    std::unique_ptr<ISocketNoticeSink> m_pSink;
    uint32_t m_threadId;
};

}  // namespace btl::platform
