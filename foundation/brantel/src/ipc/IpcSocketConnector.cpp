#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLLogging.h"
#include "ipc/SocketErrors.h"
#include "platform/SocketAddress.h"

namespace btl {

BTLIpcSocketConnector::BTLIpcSocketConnector() = default;

BTLIpcSocketConnector::~BTLIpcSocketConnector() {
    DropSocket();
}

void BTLIpcSocketConnector::DropSocket() {
    const int fd = m_socket.exchange(-1);
    if (fd < 0) return;
    m_watch.Unwatch();
    close(fd);
}

bool BTLIpcSocketConnector::Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) {
    DropSocket();
    m_pSink = sink;
    m_address = address;
    m_nEarlyError = 0;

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
    // Completion shows as write readiness (or an error or hang-up).
    if (!m_watch.Watch(fd) || !m_watch.ArmWrite()) {
        const int error = errno;
        LogErr("Failed to set TCP client socket into async mode. Error : %d (%s)", error,
               ipc::ErrorText(error).c_str());
        m_watch.Unwatch();
        close(fd);
        return false;
    }
    m_socket.store(fd);

    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno == EINPROGRESS) return true;
    // A refusal found while connect() ran is the peer's answer, not a local failure: it is
    // reported through the sink like one that comes later. The closed socket shows a hang-up.
    if (errno == ECONNREFUSED) {
        m_nEarlyError = errno;
        return true;
    }
    const int error = errno;
    LogErr("Failed to connect socket to %s. Error : %d (%s)", address.ToString().c_str(), error,
           ipc::ErrorText(error).c_str());
    DropSocket();
    return false;
}

bool BTLIpcSocketConnector::OnObjectSignalled(const IBTLKernelObject* object) {
    const int fd = m_socket.load();
    if (fd < 0) return false;
    const uint32_t ready = m_watch.Ready();
    if (ready == 0) return true;

    int error = m_nEarlyError;
    if (error == 0) {
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
    if (error == 0 && (ready & (BTLFdWatch::kError | BTLFdWatch::kHangUp)) != 0) error = ECONNRESET;
    if (error != 0) {
        DropSocket();
        m_pSink->OnIpcConnectFailure(m_address);
        return false;
    }
    if ((ready & BTLFdWatch::kWritable) == 0) return true;

    m_watch.Unwatch();
    m_socket.store(-1);
    BTLIpcIOSocket* io = new BTLIpcIOSocket;
    io->Attach(fd);
    m_pSink->OnIpcConnectSuccess(m_address, io);
    return false;
}

}  // namespace btl
