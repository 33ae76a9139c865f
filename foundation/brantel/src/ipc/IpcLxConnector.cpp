#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "Brantel/BTLIpcLx.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLTick.h"
#include "ipc/SocketErrors.h"
#include "platform/LocalChannelPath.h"

namespace btl {
namespace {

// How long Connect waits for room in a listener's backlog.
constexpr uint32_t c_nBacklogWaitMs = 250;
constexpr auto c_backlogRetryPause = std::chrono::milliseconds(2);

}  // namespace

BTLIpcLxConnector::BTLIpcLxConnector() = default;

BTLIpcLxConnector::~BTLIpcLxConnector() {
    DropSocket();
}

void BTLIpcLxConnector::DropSocket() {
    if (m_socket < 0) return;
    m_watch.Unwatch();
    close(m_socket);
    m_socket = -1;
}

bool BTLIpcLxConnector::Connect(const BTLIpcAddress& address, IBTLIpcConnectorSink* sink) {
    DropSocket();
    m_pSink = sink;
    m_address = address;
    m_nGuidBytes = 0;
    const std::string text = address.ToString();

    const platform::UnixSocketAddress target(
        platform::LxRunFolder(), platform::LxSocketName(address.GetHost(), address.GetPort()));
    if (!target.IsValid()) {
        LogMsg("Failed to find IPC server endpoint for address %s.(Error:%u=%s)", text.c_str(),
               static_cast<unsigned>(target.Error()), ipc::ErrorText(target.Error()).c_str());
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        LogMsg("Failed to connect to IPC server endpoint for address %s.(Error:%u=%s)",
               text.c_str(), static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
        return false;
    }

    // A listener whose backlog is full answers EAGAIN: give it a little time, as a client
    // waits a little for a free pipe instance.
    const uint32_t start = GetTickCount();
    int rc;
    while ((rc = connect(fd, target.Get(), target.Length())) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN && GetTickCount() - start < c_nBacklogWaitMs) {
            std::this_thread::sleep_for(c_backlogRetryPause);
            continue;
        }
        break;
    }
    if (rc != 0) {
        const int error = errno;
        if (error == ENOENT || error == ECONNREFUSED || error == EAGAIN) {
            LogMsg("Failed to find IPC server endpoint for address %s.(Error:%u=%s)", text.c_str(),
                   static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
        } else {
            LogMsg("Failed to connect to IPC server endpoint for address %s.(Error:%u=%s)",
                   text.c_str(), static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
        }
        close(fd);
        return false;
    }

    // Only a server of our own user may receive what this link carries.
    uid_t peer = 0;
    if (!platform::PeerUid(fd, peer) || peer != geteuid()) {
        LogErr("Refused IPC server endpoint for address %s: it does not belong to user %u",
               text.c_str(), static_cast<unsigned>(geteuid()));
        close(fd);
        return false;
    }

    if (!m_watch.Watch(fd)) {
        const int error = errno;
        LogMsg(
            "Failed to initiate reading on IPC server endpoint for address %s.Connection setup "
            "failed.(Error:%u=%s)",
            text.c_str(), static_cast<unsigned>(error), ipc::ErrorText(error).c_str());
        close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

bool BTLIpcLxConnector::OnObjectSignalled(const IBTLKernelObject* object) {
    if (m_socket < 0) return false;
    // Only the GUID is taken here; whatever the server sends after it stays in the socket for
    // the channel.
    ssize_t n;
    do {
        n = recv(m_socket, m_guid.data() + m_nGuidBytes, m_guid.size() - m_nGuidBytes,
                 MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
        const int error = n == 0 ? EPIPE : errno;
        LogMsg(
            "Failed to read from IPC server endpoint for address %s.Connection setup failed. "
            "(Error:%u=%s)",
            m_address.ToString().c_str(), static_cast<unsigned>(error),
            ipc::ErrorText(error).c_str());
        DropSocket();
        m_pSink->OnIpcConnectFailure(m_address);
        return false;
    }
    m_nGuidBytes += static_cast<size_t>(n);
    if (m_nGuidBytes < m_guid.size()) return true;

    m_watch.Unwatch();
    BTLIpcIOLx* io = new BTLIpcIOLx(m_socket, m_address);
    m_socket = -1;
    if (io->Initialize(false, m_guid)) {
        m_pSink->OnIpcConnectSuccess(m_address, io);
    } else {
        delete io;
        m_pSink->OnIpcConnectFailure(m_address);
    }
    return false;
}

}  // namespace btl
