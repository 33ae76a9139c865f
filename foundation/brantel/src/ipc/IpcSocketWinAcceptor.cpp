#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLIpcSocketWin.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SocketErrors.h"
#include "platform/SocketAddress.h"

namespace btl {

BTLIpcSocketWinAcceptor::BTLIpcSocketWinAcceptor(uint32_t backlog) : m_nBacklog(backlog) {}

BTLIpcSocketWinAcceptor::~BTLIpcSocketWinAcceptor() {
    Close();
}

bool BTLIpcSocketWinAcceptor::Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) {
    Close();
    m_pSink = sink;
    const std::string text = address.ToString();

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        LogErr("Failed to create TCP listening socket. Error : %d (%s)", error,
               ipc::ErrorText(error).c_str());
        return false;
    }
    sockaddr_in local{};
    if (!platform::ResolveIPv4(address.GetHost(), address.GetPort(), local)) {
        LogErr("Failed to resolve IP address : %s", text.c_str());
        close(fd);
        return false;
    }
    // A restarted server binds again at once, past the connections its predecessor left in
    // TIME_WAIT; a port that another socket listens on stays refused.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        LogErr("Failed to bind TCP listening socket to %s. Error : %d (%s)", text.c_str(), error,
               ipc::ErrorText(error).c_str());
        close(fd);
        return false;
    }
    if (listen(fd, static_cast<int>(m_nBacklog)) != 0) {
        const int error = errno;
        LogErr("Failed to start listening on TCP server socket. Error : %d (%s)", error,
               ipc::ErrorText(error).c_str());
        close(fd);
        return false;
    }
    if (!SelectEvents(fd, FD_ACCEPT)) {
        const int error = errno;
        LogErr("Failed to set TCP listening socket into async mode. Error : %d (%s)", error,
               ipc::ErrorText(error).c_str());
        close(fd);
        return false;
    }
    m_socket.store(fd);
    return true;
}

void BTLIpcSocketWinAcceptor::Close() {
    CloseSocket();
}

uint16_t BTLIpcSocketWinAcceptor::GetBoundPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const int fd = m_socket.load();
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

void BTLIpcSocketWinAcceptor::OnSockAccept() {
    const int fd = m_socket.load();
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int client =
        accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Another client waiting is told by the next notice.
    Reenable(fd, FD_ACCEPT);
    if (client < 0) {
        const int error = errno;
        // Nothing waiting, or a client that gave up before it was accepted: nothing to say.
        if (error != EAGAIN && error != EWOULDBLOCK && error != ECONNABORTED && error != EINTR) {
            LogWarn("Failed to accept new client on listening socket. Error : %d (%s)", error,
                    ipc::ErrorText(error).c_str());
        }
        return;
    }
    BTLIpcIOSocketWin* io = new BTLIpcIOSocketWin;
    io->Attach(client);
    m_pSink->OnIpcAccept(io);
}

}  // namespace btl
