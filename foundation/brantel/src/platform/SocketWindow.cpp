#include "platform/SocketWindow.h"

#include "Brantel/BTLIpcSocketWin.h"
#include "platform/ThreadMessageQueue.h"

namespace btl::platform {

SocketWindow::SocketWindow(BTLIpcSocketWinBase* owner)
    : m_pOwner(owner), m_threadId(GetCurrentThreadId()) {
    EnsureMessageQueue();
}

void SocketWindow::Destroy() {
    m_pOwner = nullptr;
    // Queues are first in, first out: every message for this window is dispatched before this.
    if (!PostTargetMessage(m_threadId, this, kFinalTargetMessage, 0, 0)) delete this;
}

void SocketWindow::OnMessage(const MSG& message) {
    if (message.message == kFinalTargetMessage && m_pOwner == nullptr) {
        delete this;
        return;
    }
    if (message.message != kSocketWinMessage || m_pOwner == nullptr) return;
    m_pOwner->OnSocketMessage(message.wParam, message.lParam);
}

}  // namespace btl::platform
