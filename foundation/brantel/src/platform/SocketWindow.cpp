#include "platform/SocketWindow.h"

#include <utility>

#include "Brantel/BTLSocketNotice.h"
#include "platform/ThreadMessageQueue.h"

namespace btl::platform {

SocketWindow::SocketWindow(std::unique_ptr<ISocketNoticeSink> sink)
    : m_pSink(std::move(sink)), m_threadId(GetCurrentThreadId()) {
    EnsureMessageQueue();
}

void SocketWindow::Destroy() {
    m_pSink.reset();
    // Queues are first in, first out: every message for this window is dispatched before this.
    if (!PostTargetMessage(m_threadId, this, kFinalTargetMessage, 0, 0)) delete this;
}

void SocketWindow::OnMessage(const MSG& message) {
    if (message.message == kFinalTargetMessage && m_pSink == nullptr) {
        delete this;
        return;
    }
    if (message.message != kSocketWinMessage || m_pSink == nullptr) return;
    m_pSink->OnSocketNotice(message.wParam, message.lParam);
}

}  // namespace btl::platform
