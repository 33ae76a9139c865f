#include <sys/socket.h>

#include <cerrno>

#include "Brantel/BTLIpcSocketWin.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SocketErrors.h"

namespace btl {

// As for the event-manager channel, the socket keeps the kernel's buffer sizes: fixed
// 4096-byte buffers stall Linux links.
void BTLIpcIOSocketWin::Attach(int socket) {
    m_socket.store(socket);
    if (!SelectEvents(socket, FD_READ | FD_WRITE | FD_CLOSE)) {
        const int error = errno;
        LogErr("Failed to watch TCP socket. Error : %d (%s)", error, ipc::ErrorText(error).c_str());
        CloseSocket();
    }
}

BTLIpcIOSocketWin::~BTLIpcIOSocketWin() {
    Close();
}

IBTLIpcIO::IpcIOResult BTLIpcIOSocketWin::Read(unsigned char* buffer, uint64_t size,
                                               uint64_t& count) {
    count = 0;
    const int fd = m_socket.load();
    if (fd < 0) return eIpcIOClosed;
    ssize_t n;
    do {
        n = recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    // Whatever is left, or the close, is told by the next notice.
    Reenable(fd, FD_READ);
    if (n > 0) {
        count = static_cast<uint64_t>(n);
        return eIpcIOSuccess;
    }
    if (n == 0) return size == 0 ? eIpcIOWouldBlock : eIpcIOClosed;
    return error == EAGAIN || error == EWOULDBLOCK ? eIpcIOWouldBlock : eIpcIOClosed;
}

IBTLIpcIO::IpcIOResult BTLIpcIOSocketWin::Write(const unsigned char* data, uint64_t size,
                                                uint64_t& count) {
    count = 0;
    const int fd = m_socket.load();
    if (fd < 0) return eIpcIOClosed;
    ssize_t n;
    do {
        n = send(fd, data, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) {
        count = static_cast<uint64_t>(n);
        return eIpcIOSuccess;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        Reenable(fd, FD_WRITE);
        return eIpcIOWouldBlock;
    }
    return eIpcIOClosed;
}

void BTLIpcIOSocketWin::Close() {
    CloseSocket();
}

void BTLIpcIOSocketWin::OnSockClose() {
    Close();
    if (m_pSink != nullptr) m_pSink->OnIpcIOClose();
}

void BTLIpcIOSocketWin::OnSockRead() {
    if (m_pSink != nullptr) m_pSink->OnIpcIORead();
}

void BTLIpcIOSocketWin::OnSockWrite() {
    if (m_pSink != nullptr) m_pSink->OnIpcIOWrite();
}

}  // namespace btl
