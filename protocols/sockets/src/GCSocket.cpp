#include "PlexaroSockets/GCSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "PlexaroSockets/CLogThrottle.h"
#include "PostedMessageTarget.h"

namespace {

constexpr uint32_t kMaxSendPiece_bytes = 100;
constexpr int kListenBacklog = 256;
// How long a listener waits before it accepts again after a failure such as running out of
// file descriptors: long enough not to spin on a connection it cannot take, short enough that
// contributors hardly notice.
constexpr uint32_t kAcceptRetryPause_ms = 1000;

std::string LocalHostName() {
    char name[201] = {};
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    return name;
}

int LocalPort(SOCKET socket) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

}  // namespace

GCSocket::GCSocket() : m_pPosted(new plexaro::sockets::PostedMessageTarget(this)) {}

GCSocket::~GCSocket() {
    Close();
    m_pPosted->Detach();
}

bool GCSocket::ResolveAddress(const char* host, const char* port, sockaddr_in& address) {
    address = sockaddr_in{};
    if (port == nullptr) return false;
    if (std::isdigit(static_cast<unsigned char>(port[0]))) {
        const unsigned long number = std::strtoul(port, nullptr, 10);
        if (number > 65535) return false;
        address.sin_port = htons(static_cast<uint16_t>(number));
    } else {
        servent entry{};
        servent* found = nullptr;
        char buffer[1024];
        if (getservbyname_r(port, "tcp", &entry, buffer, sizeof buffer, &found) != 0 ||
            found == nullptr) {
            return false;
        }
        address.sin_port = static_cast<in_port_t>(found->s_port);
    }
    if (host == nullptr) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (std::isdigit(static_cast<unsigned char>(host[0]))) {
        if (inet_pton(AF_INET, host, &address.sin_addr) != 1) return false;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return false;
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
        freeaddrinfo(result);
    }
    address.sin_family = AF_INET;
    return true;
}

bool GCSocket::Connect(const char* host, const char* port) {
    const char* hostText = host != nullptr ? host : "";
    const char* portText = port != nullptr ? port : "";
    const SOCKET fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        btl::LogErr("Failed to create new socket.");
        return false;
    }
    sockaddr_in remote{};
    if (!ResolveAddress(host, port, remote)) {
        btl::LogErr("Failed to open socket, cannot resolve address %s:%s", hostText, portText);
        close(fd);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    btl::FormatString(m_description, "L:%s,%d R:%s,%s", LocalHostName().c_str(), LocalPort(fd),
                      hostText, portText);
    m_socket.store(fd);

    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    } while (rc != 0 && errno == EINTR);
    const int error = rc == 0 ? 0 : errno;
    if (error != 0 && error != EINPROGRESS) {
        btl::LogErr("Failed to connect socket to %s,%s , WSA Error : %d.", hostText, portText,
                    error);
        m_socket.store(INVALID_SOCKET);
        close(fd);
        return false;
    }
    // Watched only once connect has started: a socket that has not begun to connect reads as
    // hung up. FD_CONNECT comes in both cases, so the completion callbacks always run.
    if (!SelectEvents(fd, btl::FD_READ | btl::FD_WRITE | btl::FD_CONNECT | btl::FD_CLOSE)) {
        btl::LogErr("Failed to connect socket to %s,%s , WSA Error : %d.", hostText, portText,
                    errno);
        CloseSocket();
        m_nState = eClosed;
        return false;
    }
    if (error == 0) {
        btl::LogDbg("Successfully Opened socket %s", m_description.c_str());
        m_nState = eConnected;
    } else {
        btl::LogDbg("Opening in progress for socket %s", m_description.c_str());
        m_nState = eConnecting;
    }
    return true;
}

bool GCSocket::Listen(const char* port) {
    const char* portText = port != nullptr ? port : "";
    const SOCKET fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        btl::LogErr("Failed to create new listening socket");
        return false;
    }
    sockaddr_in local{};
    if (!ResolveAddress(nullptr, port, local)) {
        btl::LogErr("Failed to create listening socket on port %s, bad port name/number.",
                    portText);
        close(fd);
        return false;
    }
    // A restarted handler binds again at once, past connections left in TIME_WAIT.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        btl::LogErr("Failed to bind listening socket, WSA Error : %d.", errno);
        close(fd);
        return false;
    }
    btl::FormatString(m_description, "L:%s,%s R:n/a", LocalHostName().c_str(), portText);
    // Only FD_ACCEPT: a listener has no close event of its own, and pending connections must
    // not be mistaken for one.
    if (listen(fd, kListenBacklog) != 0 || !SelectEvents(fd, btl::FD_ACCEPT)) {
        btl::LogErr("Failed to start listening on socket, WSA Error : %d.", errno);
        SelectEvents(fd, 0);
        close(fd);
        return false;
    }
    m_socket.store(fd);
    m_nState = eConnected;
    return true;
}

bool GCSocket::Attach(SOCKET socket) {
    m_socket.store(socket);
    m_nState = eConnected;
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(socket, F_SETFL, flags | O_NONBLOCK);

    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    char peerText[INET_ADDRSTRLEN] = "0.0.0.0";
    int peerPort = 0;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
        peer.sin_family == AF_INET) {
        inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
        peerPort = ntohs(peer.sin_port);
    }
    btl::FormatString(m_description, "L:%s,%d R:%s,%d", LocalHostName().c_str(), LocalPort(socket),
                      peerText, peerPort);
    if (!SelectEvents(socket, btl::FD_READ | btl::FD_WRITE | btl::FD_CLOSE)) {
        btl::LogErr("Failed to watch socket %s, error : %d.", m_description.c_str(), errno);
        Close();
        return false;
    }
    btl::LogDbg("Opened socket %s by its handle %d", m_description.c_str(), socket);
    return true;
}

void GCSocket::Close() {
    if (m_socket.load() != INVALID_SOCKET) CloseSocket();
    m_nState = eClosed;
}

void GCSocket::CloseAndNotify() {
    // Notices already queued for the closed socket are dropped on arrival: they name a socket
    // this object no longer holds.
    Close();
    OnClose();
}

bool GCSocket::SendRaw(const void* data, uint32_t length, uint32_t& sent) {
    if (m_nState == eClosed) return false;
    if (m_nState == eConnecting) {
        sent = 0;
        return true;
    }
    const SOCKET fd = m_socket.load();
    const char* bytes = static_cast<const char*>(data);
    uint32_t done = 0;
    while (done < length) {
        const uint32_t piece = std::min(kMaxSendPiece_bytes, length - done);
        const ssize_t n = send(fd, bytes + done, piece, MSG_NOSIGNAL);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            sent = done;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                Reenable(fd, btl::FD_WRITE);
                return true;
            }
            return false;
        }
        done += static_cast<uint32_t>(n);
    }
    sent = length;
    return true;
}

bool GCSocket::Receive(void* buffer, uint32_t size, uint32_t& received) {
    if (m_nState != eConnected) return false;
    const SOCKET fd = m_socket.load();
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
    const size_t want = std::min<size_t>(static_cast<size_t>(waiting), size);
    ssize_t n;
    do {
        n = recv(fd, buffer, want, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // As with Windows Sockets, the read asks for the next FD_READ. Inside the read event it is
    // asked for once the event is handled, so that messages posted while handling it come
    // before the notices that follow (the peer's close among them).
    if (m_bInReadEvent) {
        m_bReadTaken = true;
    } else {
        Reenable(fd, btl::FD_READ);
    }
    if (n < 0) {
        received = 0;
        return false;
    }
    received = static_cast<uint32_t>(n);
    return true;
}

void GCSocket::ResumeReadNotices() {
    const SOCKET fd = m_socket.load();
    if (fd != INVALID_SOCKET && m_nState == eConnected) Reenable(fd, btl::FD_READ);
}

bool GCSocket::PostMessage(uintptr_t wParam, intptr_t lParam) {
    return m_pPosted->Post(kSocketPostedMessage, wParam, lParam);
}

void GCSocket::OnSocketMessage(uintptr_t socket, intptr_t eventWord) {
    OnSocketEvent(static_cast<SOCKET>(socket), eventWord);
}

void GCSocket::OnSocketEvent(SOCKET socket, intptr_t eventWord) {
    const SOCKET fd = m_socket.load();
    if (fd == INVALID_SOCKET || m_nState == eClosed || socket != fd) return;
    const uint32_t word = static_cast<uint32_t>(eventWord);
    const uint32_t event = word & 0xFFFF;
    const uint32_t error = word >> 16;
    constexpr uint32_t kClosingEvents =
        btl::FD_READ | btl::FD_WRITE | btl::FD_ACCEPT | btl::FD_CONNECT | btl::FD_CLOSE;
    if (error != 0) {
        if (event & kClosingEvents) CloseAndNotify();
        return;
    }
    switch (event) {
        case btl::FD_READ: {
            m_bInReadEvent = true;
            m_bReadTaken = false;
            OnReceive();
            m_bInReadEvent = false;
            // The object may have closed or replaced its socket meanwhile.
            if (m_bReadTaken && m_socket.load() == fd) Reenable(fd, btl::FD_READ);
            break;
        }
        case btl::FD_WRITE:
            OnSend();
            break;
        case btl::FD_ACCEPT:
            AcceptStep();
            break;
        case btl::FD_CONNECT:
            ConnectCompleted();
            break;
        case btl::FD_CLOSE:
            CloseAndNotify();
            break;
        default:
            break;
    }
}

void GCSocket::AcceptStep() {
    const SOCKET fd = m_socket.load();
    const SOCKET client = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) {
        const int error = errno;
        // Nothing waiting, or a client that gave up before it was accepted: the next one is
        // told by the next notice.
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED) {
            Reenable(fd, btl::FD_ACCEPT);
            return;
        }
        // Running out of descriptors or memory passes: the listener pauses rather than closing
        // for good, and does not spin on the connection it cannot take meanwhile.
        if (!m_pAcceptThrottle)
            m_pAcceptThrottle = std::make_unique<CLogThrottle>("failed accepts");
        if (m_pAcceptThrottle->Allow()) {
            btl::LogErr("Failed to accept new connection, closing socket. WSA Error : %d.", error);
        }
        m_pPosted->PostLater(plexaro::sockets::kAcceptRetryMessage, static_cast<uintptr_t>(fd), 0,
                             kAcceptRetryPause_ms);
        return;
    }
    Reenable(fd, btl::FD_ACCEPT);
    OnAcceptSocket(client);
    OnAccept(client);
}

void GCSocket::OnAcceptRetry(SOCKET socket) {
    if (m_socket.load() == socket && m_nState == eConnected) Reenable(socket, btl::FD_ACCEPT);
}

void GCSocket::ConnectCompleted() {
    m_nState = eConnected;
    OnConnectSocket(m_socket.load());
    OnConnect();
    OnSend();
}

int32_t GCSocket::FindFreePort(int32_t first, int32_t last) {
    const SOCKET fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        btl::LogErr("Failed to create new socket");
        return 0;
    }
    int32_t found = 0;
    for (int32_t port = std::max(first, 1); port <= last && port <= 65535; ++port) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
            found = port;
            break;
        }
    }
    close(fd);
    return found;
}
