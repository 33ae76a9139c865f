#include "Brantel/BTLIpcSocketBase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/uio.h>

#include <cerrno>

#include "Brantel/BTLIpcWriteBatch.h"

namespace btl {

BTLCriticalSection BTLIpcSocketInitHelper::s_csSerialSingleton;

// ---- BTLIpcSocketBase ----------------------------------------------------------------------

BTLIpcSocketBase::BTLIpcSocketBase() {
    BTLIpcSocketInitHelper::Instance();
}

BTLIpcSocketBase::BTLIpcSocketBase(const BTLIpcSocketBase& other)
    : m_socket(other.m_socket.load()) {}

BTLIpcSocketBase& BTLIpcSocketBase::operator=(const BTLIpcSocketBase& other) {
    m_socket.store(other.m_socket.load());
    return *this;
}

BTLIpcSocketBase::~BTLIpcSocketBase() {
    m_socket.store(-1);
}

bool BTLIpcSocketBase::ReadRemoteIPAddress(std::string& text) const {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = m_socket.load();
    if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        return false;
    }
    char dotted[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted) == nullptr) return false;
    text = dotted;
    return true;
}

// ---- BTLIpcIOStreamSocket ------------------------------------------------------------------

BTLIpcIOStreamSocket::BTLIpcIOStreamSocket() = default;

BTLIpcIOStreamSocket::~BTLIpcIOStreamSocket() {
    Close();
}

bool BTLIpcIOStreamSocket::AttachSocket(int fd) {
    m_socket.store(fd);
    if (m_watch.Watch(fd)) return true;
    const int error = errno;
    Close();
    errno = error;
    return false;
}

IBTLIpcIO::IpcIOResult BTLIpcIOStreamSocket::Read(unsigned char* buffer, uint64_t size,
                                                  uint64_t& count) {
    const ReadSlice slice{buffer, static_cast<size_t>(size)};
    return ReadScatter(&slice, 1, count);
}

IBTLIpcIO::IpcIOResult BTLIpcIOStreamSocket::ReadScatter(const ReadSlice* slices,
                                                         size_t sliceCount, uint64_t& count) {
    count = 0;
    const int fd = m_socket.load(std::memory_order_relaxed);
    if (fd < 0) return eIpcIOClosed;
    if (m_bDrained) {
        m_bDrained = false;
        return eIpcIOWouldBlock;
    }
    constexpr size_t c_nMaxSlices = 64;
    iovec vectors[c_nMaxSlices];
    const size_t used = sliceCount < c_nMaxSlices ? sliceCount : c_nMaxSlices;
    size_t size = 0;
    for (size_t i = 0; i < used; ++i) {
        vectors[i].iov_base = slices[i].data;
        vectors[i].iov_len = slices[i].size;
        size += slices[i].size;
    }
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = used;
    for (;;) {
        const ssize_t n = recvmsg(fd, &message, MSG_DONTWAIT);
        if (n > 0) {
            m_bReadSawInput = true;
            count = static_cast<uint64_t>(n);
            m_bDrained = m_bInCallback && static_cast<size_t>(n) < size;
            return eIpcIOSuccess;
        }
        if (n == 0) {
            if (size == 0) return eIpcIOWouldBlock;
            m_nLostError = EPIPE;  // the peer's orderly close, after everything it sent
            return eIpcIOClosed;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return eIpcIOWouldBlock;
        m_nLostError = errno;
        return eIpcIOClosed;
    }
}

IBTLIpcIO::IpcIOResult BTLIpcIOStreamSocket::Write(const unsigned char* data, uint64_t size,
                                                   uint64_t& count) {
    count = 0;
    std::lock_guard<std::mutex> lock(m_writeLock);
    const int fd = m_socket.load(std::memory_order_relaxed);
    if (fd < 0) return eIpcIOClosed;
    for (;;) {
        const ssize_t n = send(fd, data, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            count = static_cast<uint64_t>(n);
            return eIpcIOSuccess;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Level-triggered: arming while room has already come back signals at once, so no
            // wake-up is lost between the failed send and this call.
            m_watch.ArmWrite();
            return eIpcIOWouldBlock;
        }
        m_bWriteFailed.store(true, std::memory_order_relaxed);
        OnWriteFailed(errno);
        return eIpcIOClosed;
    }
}

IBTLIpcIO::IpcIOResult BTLIpcIOStreamSocket::WriteGather(const Slice* slices, size_t sliceCount,
                                                         uint64_t& count) {
    count = 0;
    constexpr size_t c_nMaxSlices = 64;
    iovec vectors[c_nMaxSlices];
    const size_t used = sliceCount < c_nMaxSlices ? sliceCount : c_nMaxSlices;
    for (size_t i = 0; i < used; ++i) {
        vectors[i].iov_base = const_cast<unsigned char*>(slices[i].data);
        vectors[i].iov_len = slices[i].size;
    }
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = used;
    std::lock_guard<std::mutex> lock(m_writeLock);
    const int fd = m_socket.load(std::memory_order_relaxed);
    if (fd < 0) return eIpcIOClosed;
    for (;;) {
        const ssize_t n = sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            count = static_cast<uint64_t>(n);
            return eIpcIOSuccess;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            m_watch.ArmWrite();
            return eIpcIOWouldBlock;
        }
        m_bWriteFailed.store(true, std::memory_order_relaxed);
        OnWriteFailed(errno);
        return eIpcIOClosed;
    }
}

void BTLIpcIOStreamSocket::Close() {
    // What drivers of this channel held for the end of the batch goes out before the close.
    if (HoldsSocket()) BTLIpcWriteBatch::FlushFor(this);
    std::lock_guard<std::mutex> lock(m_writeLock);
    const int fd = m_socket.exchange(-1);
    if (fd < 0) return;
    m_watch.Unwatch();
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

bool BTLIpcIOStreamSocket::IsOpen() {
    return HoldsSocket();
}

bool BTLIpcIOStreamSocket::LinkSeenLost() const {
    if (m_nLostError != 0) return true;
    if (!m_bPeerClosed && !m_bWriteFailed.load(std::memory_order_relaxed)) return false;
    return !PeerDataWaiting(m_socket.load(std::memory_order_relaxed));
}

bool BTLIpcIOStreamSocket::PeerDataWaiting(int fd) {
    unsigned char probe;
    ssize_t n;
    do {
        n = recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

bool BTLIpcIOStreamSocket::ReportLost(int fd, int error) {
    socklen_t length = sizeof error;
    if (error == 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = 0;
    OnLinkLost(error != 0 ? error : EPIPE);
    Close();
    m_pSink->OnIpcIOClose();
    return false;
}

bool BTLIpcIOStreamSocket::AfterCallback() {
    if (HoldsSocket()) return true;
    // The sink closed the channel inside its callback.
    if (ReportsCloseAfterOwnerClose()) {
        OnLinkLost(EPIPE);
        m_pSink->OnIpcIOClose();
    }
    return false;
}

bool BTLIpcIOStreamSocket::OnObjectSignalled(const IBTLKernelObject* object) {
    const int fd = m_socket.load(std::memory_order_relaxed);
    if (fd < 0 || m_pSink == nullptr) return false;
    // Without write interest only input, the peer's close or an error can signal, and reading
    // tells them apart: the readiness is asked for only when room to write may be what came,
    // or when the sink left the last signal unread.
    uint32_t ready = BTLFdWatch::kReadable;
    if (m_watch.IsWriteArmed() || m_bCheckReadiness) {
        ready = m_watch.Ready();
        if (ready == 0) return true;
    }
    m_bCheckReadiness = false;
    // Writes the sink makes in its callbacks go out together once it is done.
    BTLIpcWriteBatch::Scope batch;
    CallbackScope scope(*this);

    if ((ready & (BTLFdWatch::kError | BTLFdWatch::kHangUp | BTLFdWatch::kPeerClosed)) != 0) {
        m_bPeerClosed = true;
        // The peer has gone or the socket failed: what it sent before is read first; the
        // close is reported once nothing is left.
        if (!PeerDataWaiting(fd)) return ReportLost(fd, 0);
        ready = BTLFdWatch::kReadable;
    }

    const bool writable = (ready & BTLFdWatch::kWritable) != 0;
    // Disarm before telling the sink: a write that blocks again from now on re-arms, and the
    // sink's flush in OnIpcIOWrite covers every write that blocked before.
    if (writable) m_watch.DisarmWrite();
    if ((ready & BTLFdWatch::kReadable) != 0) {
        m_pSink->OnIpcIORead();
        if (!HoldsSocket()) return AfterCallback();
        // The sink read up to the peer's close (or an error): nothing is left.
        if (m_nLostError != 0) return ReportLost(fd, m_nLostError);
        // Nothing was read: the sink left the input for later, or the signal was not input
        // (room to write, armed by another thread meanwhile). Look next time.
        if (!m_bReadSawInput) m_bCheckReadiness = true;
    }
    if (writable) {
        m_pSink->OnIpcIOWrite();
        if (!HoldsSocket()) return AfterCallback();
    }
    return true;
}

BTLIpcIOStreamSocket::CallbackScope::CallbackScope(BTLIpcIOStreamSocket& io) : m_io(io) {
    m_io.m_bInCallback = true;
    m_io.m_bDrained = false;
    m_io.m_bReadSawInput = false;
}

BTLIpcIOStreamSocket::CallbackScope::~CallbackScope() {
    m_io.m_bInCallback = false;
    m_io.m_bDrained = false;
}

}  // namespace btl
