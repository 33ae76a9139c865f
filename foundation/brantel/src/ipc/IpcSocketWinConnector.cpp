#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLIpcSocketWin.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SocketErrors.h"
#include "platform/SocketAddress.h"

namespace btl {

BTLIpcSocketWinConnector::BTLIpcSocketWinConnector() = default;

BTLIpcSocketWinConnector::~BTLIpcSocketWinConnector() {
    CloseSocket();
}

bool BTLIpcSocketWinConnector::Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) {
    CloseSocket();
    m_pSink = sink;
    m_address = address;

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LogErr("Failed to create new socket.");
        return false;
    }
    sockaddr_in target{};
    if (!platform::ResolveIPv4(address.GetHost(), address.GetPort(), target)) {
        LogErr("Failed to open socket, cannot resolve address %s", address.ToString().c_str());
        close(fd);
        return false;
    }
    m_socket.store(fd);

    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (rc != 0 && errno == EINTR);
    const int error = rc == 0 ? 0 : errno;
    if (error == ECONNREFUSED) {
        // The peer's answer, found while connect ran: told through the sink like a late one.
        PostNotice(fd, FD_CONNECT, error);
        return true;
    }
    if (error != 0 && error != EINPROGRESS) {
        LogErr("Failed to connect socket to %s. Error : %d (%s)", address.ToString().c_str(), error,
               ipc::ErrorText(error).c_str());
        CloseSocket();
        return false;
    }
    // Selected only now: a socket that has not started connecting reads as hung up. A
    // connection made meanwhile still shows, as readiness stays until it is taken.
    if (!SelectEvents(fd, FD_CONNECT | FD_CLOSE)) {
        const int selectError = errno;
        LogErr("Failed to set TCP client socket into async mode. Error : %d (%s)", selectError,
               ipc::ErrorText(selectError).c_str());
        CloseSocket();
        return false;
    }
    return true;
}

void BTLIpcSocketWinConnector::OnSockConnect() {
    const int fd = m_socket.exchange(-1);
    SelectEvents(fd, 0);
    BTLIpcIOSocketWin* io = new BTLIpcIOSocketWin;
    io->Attach(fd);
    m_pSink->OnIpcConnectSuccess(m_address, io);
}

void BTLIpcSocketWinConnector::OnSockClose() {
    CloseSocket();
    m_pSink->OnIpcConnectFailure(m_address);
}

}  // namespace btl
