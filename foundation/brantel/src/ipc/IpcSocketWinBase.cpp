#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>

#include "Brantel/BTLIpcSocketWin.h"
#include "Brantel/BTLLogging.h"
#include "platform/SocketNotices.h"
#include "platform/SocketWindow.h"

namespace btl {

class BTLIpcSocketWinBase::NoticeSink final : public platform::ISocketNoticeSink {
public:
    explicit NoticeSink(BTLIpcSocketWinBase* owner) : m_pOwner(owner) {}
    void OnSocketNotice(uintptr_t socket, intptr_t eventWord) override {
        m_pOwner->OnSocketMessage(socket, eventWord);
    }

private:
    BTLIpcSocketWinBase* m_pOwner;
};

BTLIpcSocketWinBase::BTLIpcSocketWinBase() {
    try {
        // Starting the notice thread stands for registering the window class: once per
        // process, whichever thread comes first.
        platform::SocketNotices::Instance();
        // The window deletes itself once the messages queued for it are gone (Destroy).
        m_pWindow = new platform::SocketWindow(std::make_unique<NoticeSink>(this));
    } catch (const std::exception&) {
        LogFatal("BTLIpcSocketWinBase::BTLIpcSocketWinBase - Failed to create socket window");
    }
}

BTLIpcSocketWinBase::~BTLIpcSocketWinBase() {
    if (m_pWindow != nullptr) m_pWindow->Destroy();
    m_pWindow = nullptr;
}

void BTLIpcSocketWinBase::OnSocketMessage(uintptr_t socket, intptr_t eventWord) {
    const int fd = m_socket.load();
    // Late notices for a socket already closed (or replaced) are dropped.
    if (fd < 0 || static_cast<uintptr_t>(fd) != socket) return;
    const uint32_t word = static_cast<uint32_t>(eventWord);
    const uint32_t event = word & 0xFFFF;
    const uint32_t error = word >> 16;
    if (error != 0) {
        if (event & (FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE)) OnSockClose();
        return;
    }
    switch (event) {
        case FD_READ:
            OnSockRead();
            break;
        case FD_WRITE:
            OnSockWrite();
            break;
        case FD_ACCEPT:
            OnSockAccept();
            break;
        case FD_CONNECT:
            OnSockConnect();
            break;
        case FD_CLOSE:
            OnSockClose();
            break;
        default:
            break;
    }
}

bool BTLIpcSocketWinBase::SelectEvents(int fd, uint32_t events) {
    if (m_pWindow == nullptr) {
        errno = EBADF;
        return false;
    }
    return platform::SocketNotices::Instance().Select(fd, m_pWindow, events);
}

void BTLIpcSocketWinBase::Reenable(int fd, uint32_t event) {
    platform::SocketNotices::Instance().Reenable(fd, event);
}

void BTLIpcSocketWinBase::PostNotice(int fd, uint32_t event, int error) {
    if (m_pWindow != nullptr) platform::SocketNotices::Post(m_pWindow, fd, event, error);
}

void BTLIpcSocketWinBase::CloseSocket() {
    const int fd = m_socket.exchange(-1);
    if (fd < 0) return;
    SelectEvents(fd, 0);
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

}  // namespace btl
