#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "Brantel/BTLIpcSocket.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLTick.h"
#include "ipc/SocketErrors.h"
#include "platform/SocketAddress.h"

namespace btl {
namespace {

// How long Listen keeps trying a port that another socket holds, and how often.
constexpr uint32_t c_nBindRetryLimitMs = 5000;
constexpr auto c_bindRetryPause = std::chrono::milliseconds(100);

}  // namespace

BTLIpcSocketAcceptor::BTLIpcSocketAcceptor(uint32_t backlog) : m_nBacklog(backlog) {}

BTLIpcSocketAcceptor::~BTLIpcSocketAcceptor() {
    Close();
}

bool BTLIpcSocketAcceptor::Listen(const BTLIpcAddress& address, IBTLIpcAcceptorSink* sink) {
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

    const uint32_t start = GetTickCount();
    while (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        if (error == EADDRINUSE && GetTickCount() - start <= c_nBindRetryLimitMs) {
            std::this_thread::sleep_for(c_bindRetryPause);
            continue;
        }
        if (error == EADDRINUSE) {
            LogErr(
                "Failed to bind TCP listening socket to %s. Please check that configured port "
                "is not already in use. Error : %d (%s)",
                text.c_str(), error, ipc::ErrorText(error).c_str());
        } else {
            LogErr("Failed to bind TCP listening socket to %s. Error : %d (%s)", text.c_str(),
                   error, ipc::ErrorText(error).c_str());
        }
        close(fd);
        return false;
    }
    if (listen(fd, static_cast<int>(m_nBacklog)) != 0) {
        const int error = errno;
        LogErr("Failed to start listening on TCP server socket %s. Error : %d (%s)", text.c_str(),
               error, ipc::ErrorText(error).c_str());
        close(fd);
        return false;
    }
    if (!m_watch.Watch(fd)) {
        const int error = errno;
        LogErr("Failed to set TCP listening socket %s into async mode. Error : %d (%s)",
               text.c_str(), error, ipc::ErrorText(error).c_str());
        close(fd);
        return false;
    }
    m_socket.store(fd);
    return true;
}

void BTLIpcSocketAcceptor::Close() {
    const int fd = m_socket.exchange(-1);
    if (fd < 0) return;
    m_watch.Unwatch();
    close(fd);
}

uint16_t BTLIpcSocketAcceptor::GetBoundPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const int fd = m_socket.load();
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

bool BTLIpcSocketAcceptor::OnObjectSignalled(const IBTLKernelObject* object) {
    const int fd = m_socket.load();
    if (fd < 0) return true;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int client =
        accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) {
        const int error = errno;
        // Nothing waiting, or a client that gave up before it was accepted: nothing to say.
        if (error != EAGAIN && error != EWOULDBLOCK && error != ECONNABORTED && error != EINTR) {
            LogWarn("Failed to accept new client on listening socket. Error : %d (%s)", error,
                    ipc::ErrorText(error).c_str());
        }
        return true;
    }
    BTLIpcIOSocket* io = new BTLIpcIOSocket;
    io->Attach(client);
    m_pSink->OnIpcAccept(io);
    return true;
}

}  // namespace btl
