#include "PostedMessageTarget.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "PlexaroSockets/GCSocket.h"

namespace plexaro::sockets {

PostedMessageTarget::PostedMessageTarget(GCSocket* owner)
    : m_pOwner(owner), m_threadId(btl::GetCurrentThreadId()) {
    btl::EnsureMessageQueue();
}

bool PostedMessageTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!btl::PostTargetMessage(m_threadId, this, message, wParam, lParam)) return false;
    ++m_nPending;
    return true;
}

void PostedMessageTarget::PostLater(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                    uint32_t delay_ms) {
    ++m_nPending;
    try {
        const uint32_t threadId = m_threadId;
        std::thread([this, threadId, message, wParam, lParam, delay_ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            // A thread whose queue is gone dispatches nothing more: the target then stays.
            btl::PostTargetMessage(threadId, this, message, wParam, lParam);
        }).detach();
    } catch (const std::system_error&) {
        --m_nPending;
        Post(message, wParam, lParam);
    }
}

void PostedMessageTarget::Detach() {
    m_pOwner = nullptr;
    if (m_nPending == 0) delete this;
}

void PostedMessageTarget::OnMessage(const btl::MSG& message) {
    if (m_nPending > 0) --m_nPending;
    GCSocket* owner = m_pOwner;
    if (owner == nullptr) {
        if (m_nPending == 0) delete this;
        return;
    }
    // The owner may delete itself (and so detach this target) inside the call: nothing of this
    // object is touched after it.
    if (message.message == kSocketPostedMessage) {
        owner->OnPostedMessage(message.wParam, message.lParam);
    } else if (message.message == kAcceptRetryMessage) {
        owner->OnAcceptRetry(static_cast<SOCKET>(message.wParam));
    }
}

}  // namespace plexaro::sockets
